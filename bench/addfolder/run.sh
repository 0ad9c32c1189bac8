#!/usr/bin/env bash
# Builds and runs the Add Folder benchmark: 100,000 PDF files through the real folder search
# into the real list, against `find` on the same tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target bench_addfolder -j2 >/dev/null
"$BUILD/bench/bench_addfolder" "${1:-100000}"
