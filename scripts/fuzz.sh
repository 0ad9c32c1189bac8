#!/usr/bin/env bash
# Fuzzes the PDF input path (tests/fuzz/fuzz_convert.cpp) with libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer (clang, build-sanitize/). Seeds: the hostile files of the
# robustness corpus and small real PDF files with their broken copies. What libFuzzer learns is
# kept in build-sanitize/fuzz-corpus for the next run; inputs that fail land in
# build-sanitize/fuzz-findings/ (replay one: build-sanitize/tests/fuzz_convert FILE).
#
# usage: scripts/fuzz.sh [SECONDS] [JOBS]
#   SECONDS  how long to fuzz (default 1800)
#   JOBS     fuzzing processes at once (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
jobs=${2:-1}
./scripts/setup.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFBATCH_WERROR=ON \
  -DPDFBATCH_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-sanitize -j "$(nproc)" --target fuzz_convert

cd build-sanitize
if [ ! -d fuzz-seeds ]; then
  python3 ../bench/robustness/make_corpus.py fuzz-seeds.tmp 40 >/dev/null
  # Small inputs mutate fast; the hostile files stay whatever their size.
  find fuzz-seeds.tmp -type f ! -name 'made-*' -size +100k -delete
  mv fuzz-seeds.tmp fuzz-seeds
fi
mkdir -p fuzz-corpus fuzz-findings
# Fork mode, so that the run goes on after a finding. An input whose page ignores its 4 s budget
# ends its process (exit code 3) as the converter does and is kept as a finding too: replay the
# findings with the driver build (build/tests/fuzz_convert FILE...), which tells those apart.
tests/fuzz_convert fuzz-corpus fuzz-seeds -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
  -ignore_ooms=1 -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -max_len=262144 \
  -close_fd_mask=3 -print_final_stats=1 -artifact_prefix=fuzz-findings/
