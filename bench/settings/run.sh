#!/bin/sh
# Settings file read and write times for a large file (default 100 MB of comment lines).
# Usage: bench/settings/run.sh [build-dir] [megabytes]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
cmake --build "$build" --target bench_settings >/dev/null
exec "$build/bin/bench_settings" "${2:-100}"
