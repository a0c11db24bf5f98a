#!/usr/bin/env bash
# Builds the page and the native host. Usage: scripts/build.sh [release|test]...
# release: the application alone, what scripts/run.sh starts (no test programs).
# test: WebDriver automation and the test-only hooks, with every test program.
# Several flavours build the page once; each flavour has its own folder under build/.
set -euo pipefail
cd "$(dirname "$0")/.."
flavours=("$@")
[ ${#flavours[@]} -gt 0 ] || flavours=(release)
for flavour in "${flavours[@]}"; do
  case "$flavour" in
    release | test) ;;
    *) echo "unknown build flavour: $flavour" >&2; exit 2 ;;
  esac
done

# ccache shares compiled objects between checkouts of the same tree (paths below the
# checkout are hashed relative to it) and between the flavours: a file whose compile flags
# do not depend on the flavour is compiled once.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# The update server and its public key come from the environment when set; otherwise the
# build's defaults (no real host) hold again, whatever an earlier build set.
updater=()
for setting in KESTROLUNE_UPDATE_HOST KESTROLUNE_UPDATE_PUBKEY; do
  if [ -n "${!setting:-}" ]; then updater+=("-D$setting=${!setting}"); else updater+=(-U "$setting"); fi
done

npm run build --silent
for flavour in "${flavours[@]}"; do
  case "$flavour" in
    release) options=(-DKESTROLUNE_TEST_BUILD=OFF -DKESTROLUNE_BUILD_TESTS=OFF) ;;
    test) options=(-DKESTROLUNE_TEST_BUILD=ON -DKESTROLUNE_BUILD_TESTS=ON) ;;
  esac
  cmake -S . -B "build/$flavour" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" "${updater[@]}" "${launcher[@]}"
  cmake --build "build/$flavour" --parallel "${KESTROLUNE_JOBS:-$(nproc)}"
done
