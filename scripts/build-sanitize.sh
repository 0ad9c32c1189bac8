#!/usr/bin/env bash
# Sets up and builds the named targets with clang, AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer's coverage into build-sanitize/ (for sanitize.sh and fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDFBATCH_WERROR=ON \
  -DPDFBATCH_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-sanitize -j "$(nproc)" --target "$@"
