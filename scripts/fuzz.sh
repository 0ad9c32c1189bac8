#!/usr/bin/env bash
# Fuzzes the PDF input path (tests/fuzz/fuzz_convert.cpp) with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer (clang, build-sanitize/). Seeds: the hostile files of the
# robustness corpus and small real PDF files with their broken copies. What libFuzzer learns is
# kept in build-sanitize/fuzz-corpus for the next run; inputs that fail land in
# build-sanitize/fuzz-findings/ (replay one: build-sanitize/tests/fuzz_convert FILE).
#
# usage: scripts/fuzz.sh [SECONDS]
#   SECONDS  how long to fuzz (default 1800), on one core
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
./scripts/build-sanitize.sh fuzz_convert

cd build-sanitize
if [ ! -d fuzz-seeds ]; then
  python3 ../bench/robustness/make_corpus.py fuzz-seeds.tmp 40 >/dev/null
  # Small inputs mutate fast. The bombs and the 2^40 forms only spend the page budget (CTest and
  # scripts/sanitize.sh run them).
  find fuzz-seeds.tmp -type f \( -size +100k -o -name 'made-*bomb*' -o -name 'made-comment-4g*' \
    -o -name 'made-forms-deep*' \) -delete
  mv fuzz-seeds.tmp fuzz-seeds
fi
mkdir -p fuzz-corpus fuzz-findings
# An input whose page ignores its budget ends the process (exit code 3, "error: ..."), as the
# converter does; libFuzzer then starts again on what it has learnt, until the time is up. Any
# other end is a finding: libFuzzer saved its input in fuzz-findings/ and the loop stops.
end=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$end" ]; do
  rc=0
  tests/fuzz_convert fuzz-corpus fuzz-seeds -max_total_time=$((end - SECONDS)) -timeout=60 \
    -rss_limit_mb=4096 -max_len=262144 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix=fuzz-findings/ 2> >(grep -v '^warning: ' >&2) || rc=$?
  [ "$rc" -eq 0 ] && break
  [ "$rc" -eq 3 ] || exit "$rc"
done
