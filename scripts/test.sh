#!/usr/bin/env bash
# Installs what is missing, builds everything in its test flavour and the application in its
# release flavour (what the run command builds), runs every suite (GoogleTest through CTest,
# the page's checks, Vitest, end-to-end, one of which starts the release build) and ends with
# "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

bash scripts/install-deps.sh || { echo "0 passed, 1 failed"; exit 1; }
bash scripts/build.sh test release || { echo "0 passed, 1 failed"; exit 1; }

results="$root/test-results"
rm -rf "$results"
mkdir -p "$results"
status=0

# MIDI suites talk to JACK servers of their own; clear what a killed run may have left locked.
bash scripts/clear-stale-jack.sh

# Native suites. Some need an X display (key injection, the web view): one Xvfb for all.
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/test --output-on-failure --timeout 300 -j "$(nproc)" \
  --output-junit "$results/ctest.xml" || status=1

# Type check of every page workspace.
node scripts/check-as-junit.mjs "$results/typecheck.xml" "tsc -b" npx tsc -b || status=1

# Page linter (typescript-eslint, layer rules, no import cycles), unused files, exports and
# dependencies, and the page's formatting; the commands are the package.json scripts.
node scripts/check-as-junit.mjs "$results/eslint.xml" "eslint" npm run --silent lint || status=1
node scripts/check-as-junit.mjs "$results/knip.xml" "knip" npm run --silent knip || status=1
node scripts/check-as-junit.mjs "$results/prettier.xml" "prettier" npm run --silent format:check || status=1

# Native format (native/.clang-format), then static analysis (.clang-tidy) over the test
# build's compile database.
node scripts/check-as-junit.mjs "$results/clang-format.xml" "clang-format" bash scripts/check-clang-format.sh || status=1
node scripts/check-as-junit.mjs "$results/clang-tidy.xml" "clang-tidy" bash scripts/check-clang-tidy.sh build/test || status=1

# Page suites.
npx vitest run --reporter=default --reporter=junit --outputFile.junit="$results/vitest.xml" || status=1

# End-to-end suites: the real binary under Xvfb, and the page in Chromium.
if ls e2e/tests/*.test.ts >/dev/null 2>&1; then
  KESTROLUNE_BUILD_DIR="$root/build/test" KESTROLUNE_RELEASE_BUILD_DIR="$root/build/release" xvfb-run -a -s "-screen 0 1280x1024x24" \
    npx vitest run --config e2e/vitest.config.ts --reporter=default --reporter=junit \
    --outputFile.junit="$results/e2e.xml" || status=1
fi

node scripts/summarize-results.mjs "$results" || status=1
exit $status
