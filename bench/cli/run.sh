#!/usr/bin/env bash
# pdfbatch --convert against a shell loop: 200 small PDFs to WORD, the loop starting the converter
# once per file with the command's own arguments, the command with --jobs 1 and --jobs 2.
# Prints the best of RUNS wall-clock times and the two ratios.
# Usage: bench/cli/run.sh [build-dir] [runs] [files]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-3}
files=${3:-200}
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home   # default settings, and the user's own stay untouched
mkdir -p "$HOME" "$work/in"

# A small document: two pages of text.
{
  echo '%%Font F1 Helvetica'
  for line in $(seq 1 40); do
    echo "BT /F1 11 Tf 72 $((760 - line * 16)) Td (Line $line of a small document converted in a batch benchmark.) Tj ET"
  done
} > "$work/page.txt"
mutool create -o "$work/small.pdf" "$work/page.txt" "$work/page.txt"
for i in $(seq -w 1 "$files"); do cp "$work/small.pdf" "$work/in/doc$i.pdf"; done

# The converter's 23 values for WORD with the default settings, as the command passes them.
loop() {
  local out=$1 f name
  mkdir -p "$out"
  for f in "$work"/in/*.pdf; do
    name=${f##*/}; name=${name%.pdf}   # no extra process per file
    "$bin/Convert.dll" WORD "$f" "$out/$name.doc" -1 -1 Continuous 0 0 WithFormatting NotSingleSheet 1 \
      PreserveImages NotIncludeImagesInHTML 100 "$name" JPG 120 "Colored 24-bit, Truecolor" "(None)" 800 \
      120 "Colored 24-bit, Truecolor" "(None)" </dev/null >/dev/null 2>&1
  done
}
run_jobs1() { "$bin/pdfbatch" --convert word --quiet --jobs 1 --output "$1" "$work/in"; }
run_jobs2() { "$bin/pdfbatch" --convert word --quiet --jobs 2 --output "$1" "$work/in"; }

now() { date +%s.%N; }
best() {   # the best of $runs runs of the function $1, writing into a fresh folder
  local b="" t0 t1 t r n
  for r in $(seq 1 "$runs"); do
    rm -rf "$work/out"
    t0=$(now); "$1" "$work/out"; t1=$(now)
    n=$(ls "$work/out" | wc -l)
    [ "$n" = "$files" ] || { echo "bench: $1 wrote $n of $files files" >&2; exit 1; }
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
    if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
  done
  printf '%.2f' "$b"
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
loop_t=$(best loop)
jobs1_t=$(best run_jobs1)
jobs2_t=$(best run_jobs2)
ratio1=$(awk -v a="$jobs1_t" -v b="$loop_t" 'BEGIN { print a / b }')
speedup2=$(awk -v a="$loop_t" -v b="$jobs2_t" 'BEGIN { print a / b }')

echo "$files two-page PDFs to WORD, best of $runs runs, $(nproc) cores," \
  "load average $load_before before and $(cut -d' ' -f1 /proc/loadavg) after (other work on the machine disturbs the figures)"
printf '| %-32s | %8s | %-28s | %-8s |\n' "run" "seconds" "figure" "goal"
printf '| %-32s | %8s | %-28s | %-8s |\n' "shell loop, one converter a file" "$loop_t" "" ""
printf '| %-32s | %8s | %-28s | %-8s |\n' "pdfbatch --convert --jobs 1" "$jobs1_t" "$(printf '%.2f x the loop' "$ratio1")" "<= 1.10"
printf '| %-32s | %8s | %-28s | %-8s |\n' "pdfbatch --convert --jobs 2" "$jobs2_t" "$(printf '%.2f x faster than the loop' "$speedup2")" ">= 1.80"
