#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over every native source file of the test build,
# in parallel, and prints each finding once as "file:line:col: error: message [check]".
# Generated files (the embedded page assets) live under build/ and are not checked.
# Usage: scripts/check-clang-tidy.sh [BUILD_DIR]   (default build/test)
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${1:-build/test}"

if [ ! -f "$build/compile_commands.json" ]; then
  echo "$build/compile_commands.json is missing: build first (scripts/build.sh test)" >&2
  exit 2
fi

# The database is written for GCC; clang-tidy parses it with Clang, which may not know every
# GCC warning flag. Colours are off so the findings read the same in a log and a terminal.
output="$(run-clang-tidy -j "${KESTROLUNE_TIDY_JOBS:-$(nproc)}" -quiet -p "$build" \
  -extra-arg=-Wno-unknown-warning-option -extra-arg=-fno-color-diagnostics \
  -header-filter="^$root/native/" "^$root/native/" 2>&1)"
status=$?

# A header included by several files is reported once per file, and the files finish in
# any order: keep each finding once, sorted, with paths relative to the checkout.
findings="$(printf '%s\n' "$output" | sed 's/\x1b\[[0-9;]*m//g' |
  grep -E '^/[^ ]+:[0-9]+:[0-9]+: (error|warning): ' |
  sed -E "s|^$root/||; s|/\./|/|g" |
  python3 -c 'import os, sys
for line in sys.stdin:
    path, rest = line.split(":", 1)
    print(os.path.normpath(path) + ":" + rest, end="")' | sort -t: -k1,1 -k2,2n -k3,3n -u)"

if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "clang-tidy: $(printf '%s\n' "$findings" | wc -l) finding(s)"
  exit 1
fi
if [ $status -ne 0 ]; then
  printf '%s\n' "$output" | sed 's/\x1b\[[0-9;]*m//g' | tail -50
  echo "clang-tidy failed without a finding (see above)"
  exit 1
fi
echo "clang-tidy: no findings"
