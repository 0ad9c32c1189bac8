#!/usr/bin/env bash
# The converter under AddressSanitizer and UndefinedBehaviorSanitizer (clang, build-sanitize/):
# the converter tests, the fuzz target over the hostile files of the robustness corpus, and
# every mode over that corpus (bench/robustness/run.sh). Any report fails the run and is printed.
#
# usage: scripts/sanitize.sh [REAL_FILES]
#   REAL_FILES  real PDF files of the system's documentation to add to the corpus, with broken
#               copies of them (default 0: the hostile files only)
set -euo pipefail
cd "$(dirname "$0")/.."
real_files=${1:-0}
./scripts/build-sanitize.sh convert fuzz_convert tests/converter/all tests/contract/all

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# Reports go to files, so that what the tests read on stderr stays the converter's own lines.
# MuPDF is built without frame pointers: unwind by the debug information to see through it.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:log_path=$reports/asan"
export UBSAN_OPTIONS="abort_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
# Instrumented code runs a few times slower: Qt Test gives each test function 30 minutes.
export QTEST_FUNCTION_TIMEOUT=1800000
failed=0

echo "== converter tests" >&2
(cd build-sanitize && ctest -L converter --output-on-failure -j "$(nproc)") || failed=1

echo "== fuzz target over the hostile files" >&2
corpus=build-sanitize/robustness-corpus
rm -rf "$corpus"
python3 bench/robustness/make_corpus.py "$corpus" "$real_files" >/dev/null
seeds=$(mktemp -d)
trap 'rm -rf "$reports" "$seeds"' EXIT
cp build-sanitize/robustness-corpus/made-* "$seeds"/
build-sanitize/tests/fuzz_convert -runs=0 -close_fd_mask=2 "$seeds" || failed=1

echo "== every mode over the robustness corpus" >&2
CORPUS_DIR=$corpus bench/robustness/run.sh build-sanitize/bin | tee "$reports/robustness.txt"
grep -q '^crashes: 0$' "$reports/robustness.txt" || failed=1

if compgen -G "$reports/[au]*san*" >/dev/null; then
  echo "== sanitizer reports" >&2
  cat "$reports"/[au]*san*
  failed=1
fi
[ "$failed" -eq 0 ] && echo "sanitizers: nothing found" >&2
exit "$failed"
