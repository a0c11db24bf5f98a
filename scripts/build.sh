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

npm run build --silent
cmake -S . -B "build/$flavour" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROLUNE_TEST_BUILD=$test_build
cmake --build "build/$flavour" --parallel "${KESTROLUNE_JOBS:-$(nproc)}"
