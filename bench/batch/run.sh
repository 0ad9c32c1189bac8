#!/bin/sh
# Batch overhead benchmark: prints the run's time against a shell loop and their ratio.
# Usage: bench/batch/run.sh [build-dir] [rows] [progress lines per file]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
rows=${2:-500}
cmake --build "$build" --target bench_batch >/dev/null
exec "$build/bin/bench_batch" "$rows" "${3:-0}"
