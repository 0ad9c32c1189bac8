#!/usr/bin/env bash
# Robustness run: Convert.dll in every mode over a corpus of real PDF files (the system's
# packaged documentation), the same files broken on purpose (cut, bit-flipped, wrong
# cross-reference offsets, bogus page count) and small hostile files (odd image kinds, nested
# forms, bombs). Every run gets 45 s; the script reports crashes, runs that did not end by
# themselves, runs over the memory cap, the slowest runs and the peak memory.
#
# usage: bench/robustness/run.sh [BIN_DIR] [REAL_FILES] [BUDGET_SECONDS]
#   BIN_DIR         the program folder (default: build/bin)
#   REAL_FILES      how many real PDF files to take (default 1000; broken copies come on top)
#   BUDGET_SECONDS  start no new file after this many seconds (default 0: no limit)
# Environment: PER_RUN_SECONDS (45), PDFBATCH_MEMORY_MB (1024, the cap given to the converter),
# PDFBATCH_THREADS (1), CORPUS_DIR (reuse a corpus instead of building one).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/bin}
real_files=${2:-1000}
budget=${3:-0}
per_run=${PER_RUN_SECONDS:-45}
export PDFBATCH_MEMORY_MB=${PDFBATCH_MEMORY_MB:-1024}
export PDFBATCH_THREADS=${PDFBATCH_THREADS:-1}
convert="$bin/Convert.dll"
[ -x "$convert" ] || { echo "no $convert (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=${CORPUS_DIR:-$work/corpus}
if [ ! -d "$corpus" ]; then
  echo "building the corpus ..." >&2
  python3 "$here/make_corpus.py" "$corpus" "$real_files" >/dev/null || exit 2
fi
results=$work/results.txt
: >"$results"

modes=("IMAGE" "MultipageTIFF" "WORD Flowing" "WORD Continuous" "WORD Exact" "EXCEL" "HTML")
start=$SECONDS
files=0
for f in "$corpus"/*; do
  if [ "$budget" -gt 0 ] && [ $((SECONDS - start)) -ge "$budget" ]; then
    echo "time budget reached after $files files" >&2
    break
  fi
  files=$((files + 1))
  for m in "${modes[@]}"; do
    mode=${m%% *}
    render=Continuous
    [ "$mode" = WORD ] && render=${m#* }
    out=$work/out
    rm -rf "$out"
    /usr/bin/time -f "%e %M" -o "$work/time" \
      timeout -k 5 "$per_run" "$convert" "$mode" "$f" "$out/r.out" -1 -1 "$render" 0 0 \
      WithFormatting NotSingleSheet 1 PreserveImages NotIncludeImagesInHTML 90 title \
      PNG 72 "Colored 24-bit, Truecolor" "(None)" 800 72 "Grayscale 24-bit" LZW \
      >/dev/null 2>"$work/err"
    rc=$?
    read -r secs kb < <(tail -n 1 "$work/time")
    echo "$rc ${secs:-0} ${kb:-0} $m|$(basename "$f")" >>"$results"
    if [ -d "$out" ] && find "$out" -name '.*.part-*' | grep -q .; then
      echo "staged files left: $m $(basename "$f")" >>"$work/leftovers"
    fi
  done
done
elapsed=$((SECONDS - start))

python3 - "$results" "$PDFBATCH_MEMORY_MB" "$files" "$elapsed" "$per_run" "$work/leftovers" <<'PY'
import collections, os, sys
path, cap_mb, files, elapsed, per_run, leftovers = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
runs = []
for line in open(path):
    rc, secs, kb, rest = line.rstrip("\n").split(" ", 3)
    mode, name = rest.split("|", 1)
    runs.append((int(rc), float(secs), int(kb), mode, name))
print(f"files: {files}, runs: {len(runs)}, wall time: {elapsed} s, cap: {cap_mb} MB, {per_run} s a run")
by_mode = collections.defaultdict(collections.Counter)
for rc, _, _, mode, _ in runs:
    by_mode[mode][rc] += 1
print("\nexit codes by mode:")
for mode in sorted(by_mode):
    print(f"  {mode:16} " + ", ".join(f"{rc}: {n}" for rc, n in sorted(by_mode[mode].items())))
timeouts = [r for r in runs if r[0] in (124, 137)]
crashes = [r for r in runs if r[0] >= 128 and r[0] != 137 or r[0] not in (0, 1, 2, 3, 4, 5, 124, 137)]
over = [r for r in runs if r[2] > cap_mb * 1024]
print(f"\ncrashes: {len(crashes)}")
for r in crashes:
    print(f"  exit {r[0]}  {r[3]}  {r[4]}")
print(f"runs that did not end by themselves (killed at {per_run} s): {len(timeouts)}")
for r in timeouts:
    print(f"  {r[3]}  {r[4]}")
print(f"runs over the memory cap ({cap_mb} MB resident): {len(over)}")
for r in over:
    print(f"  {r[2] // 1024} MB  {r[3]}  {r[4]}")
if os.path.exists(leftovers):
    print("staged files left behind:")
    print(open(leftovers).read(), end="")
print("\nslowest runs:")
for r in sorted(runs, key=lambda r: -r[1])[:10]:
    print(f"  {r[1]:6.1f} s  exit {r[0]}  {r[2] // 1024:5d} MB  {r[3]}  {r[4]}")
print("\nlargest peak resident memory:")
for r in sorted(runs, key=lambda r: -r[2])[:5]:
    print(f"  {r[2] // 1024:5d} MB  {r[1]:6.1f} s  exit {r[0]}  {r[3]}  {r[4]}")
PY
