#!/usr/bin/env bash
# Builds the page and the native host. Usage: scripts/build.sh [release|test]
# The test flavour turns on WebDriver automation and the test-only hooks.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour="${1:-release}"
case "$flavour" in
  release) test_build=OFF ;;
  test) test_build=ON ;;
  *) echo "unknown build flavour: $flavour" >&2; exit 2 ;;
esac

# ccache shares compiled objects between checkouts of the same tree (paths below the
# checkout are hashed relative to it).
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

npm run build --silent
cmake -S . -B "build/$flavour" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROLUNE_TEST_BUILD=$test_build "${launcher[@]}"
cmake --build "build/$flavour" --parallel "${KESTROLUNE_JOBS:-$(nproc)}"
