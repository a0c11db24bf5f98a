#!/usr/bin/env bash
# Fails when a tracked native C/C++ file (native/ and the benchmarks' native peers in
# bench/native/) differs from what clang-format makes of it with native/.clang-format; each
# difference is printed as "file:line:col: error: code should be clang-formatted".
# To fix: clang-format -i FILE...
set -uo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- 'native/*.cpp' 'native/*.hpp' 'native/*.h' 'native/*.c' 'native/*.cc' \
  'bench/native/*.cpp' 'bench/native/*.hpp' 'bench/native/*.h' 'bench/native/*.c' 'bench/native/*.cc')
if [ ${#files[@]} -eq 0 ]; then
  echo "no native files found"
  exit 1
fi
# Named explicitly: bench/native lies outside native/, where clang-format would not find it.
clang-format --style=file:native/.clang-format --dry-run --Werror "${files[@]}"
status=$?
[ $status -eq 0 ] && echo "clang-format: ${#files[@]} files formatted"
exit $status
