#!/usr/bin/env bash
# Fails when a tracked native C/C++ file differs from what clang-format (.clang-format) makes
# of it; each difference is printed as "file:line:col: error: code should be clang-formatted".
# To fix: clang-format -i FILE...
set -uo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- 'native/*.cpp' 'native/*.hpp' 'native/*.h' 'native/*.c' 'native/*.cc')
if [ ${#files[@]} -eq 0 ]; then
  echo "no native files found"
  exit 1
fi
clang-format --dry-run --Werror "${files[@]}"
status=$?
[ $status -eq 0 ] && echo "clang-format: ${#files[@]} files formatted"
exit $status
