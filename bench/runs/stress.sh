#!/usr/bin/env bash
# Runs that meet in one folder: 4 `pdfbatch --convert word` commands (--jobs 2) and the window's
# engine (bench_window_run) convert 200 PDF files whose names collide (doc01.pdf .. doc40.pdf in
# five folders) into one output folder that already holds files of the user's, and each worker
# is interrupted (SIGINT) at random moments and started again on what it has not converted yet,
# as a user would. Then it counts: inputs with exactly one output holding their own text, inputs
# with none or more, the user's files changed, staged files and run records left.
# Usage: bench/runs/stress.sh [build-dir] [rounds-with-interrupts]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
rounds=${2:-3}
bin=$build/bin
window=$bin/bench_window_run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME" "$work/out"

# 200 inputs, each with its own words.
for g in 0 1 2 3 4; do
  mkdir -p "$work/in/g$g"
  for i in $(seq -w 1 40); do
    printf '%%%%Font F1 Helvetica\nBT /F1 12 Tf 72 720 Td (Input g%s-%s of the stress run) Tj ET\n' "$g" "$i" \
      | mutool create -o "$work/in/g$g/doc$i.pdf" /dev/stdin
  done
done
# The user's own files in the output folder, some under names the runs would pick.
for i in 03 17 29; do printf 'the user'"'"'s doc%s\n' "$i" > "$work/out/doc$i.doc"; done
printf 'diary\n' > "$work/out/.diary.part-2024ab"
head -c 100000 /dev/urandom > "$work/out/.video.mkv.part-000002"
ln -s /nonexistent/doc05.doc "$work/out/doc05.doc"
mkdir "$work/out/doc07.doc"
user_state() { (cd "$work/out" && for f in doc03.doc doc17.doc doc29.doc .diary.part-2024ab .video.mkv.part-000002; do
  sha256sum "$f"; done; readlink doc05.doc; [ -d doc07.doc ] && echo "doc07.doc is a folder") }
before=$(user_state)

# The outputs holding an input's words (the user's symlink and folder are skipped, not errors).
holding() { grep -l -a -s -d skip "Input $1 of the stress run" "$work"/out/*.doc || true; }
converted() { holding "$1" | head -1; }
remaining() {
  local g=$1 f i
  for f in "$work/in/g$g"/doc*.pdf; do
    i=$(basename "$f" .pdf); i=${i#doc}
    [ -n "$(converted "g$g-$i")" ] || echo "$f"
  done
}

worker() {
  local g=$1 round=0 files
  while :; do
    mapfile -t files < <(remaining "$g")
    [ ${#files[@]} -gt 0 ] || return 0
    round=$((round + 1))
    if [ "$g" = 4 ]; then
      "$window" "$bin" "$work/out" "${files[@]}" >/dev/null 2>&1 &
    else
      "$bin/pdfbatch" --convert word --jobs 2 --quiet --output "$work/out" "${files[@]}" 2>/dev/null &
    fi
    local pid=$!
    if [ "$round" -le "$rounds" ]; then
      sleep "0.$((RANDOM % 10))$((RANDOM % 10))"
      kill -INT "$pid" 2>/dev/null && echo "$g" >> "$work/interrupts"
    fi
    wait "$pid" || true
  done
}

start=$(date +%s.%N)
for g in 0 1 2 3 4; do worker "$g" & done
wait
elapsed=$(echo "$(date +%s.%N) - $start" | bc)

one=0 none=0 more=0
for g in 0 1 2 3 4; do
  for i in $(seq -w 1 40); do
    n=$(holding "g$g-$i" | wc -l)
    case $n in 1) one=$((one + 1)) ;; 0) none=$((none + 1)) ;; *) more=$((more + 1)) ;; esac
  done
done
after=$(user_state)
changed=$([ "$before" = "$after" ] && echo 0 || echo 1)
staged=$(find "$work/out" -name '.pdfbatch-*' | wc -l)
outputs=$(find "$work/out" -maxdepth 1 -name '*.doc' -type f | wc -l)
echo "inputs: 200; with exactly one output: $one; with none: $none; with more than one: $more"
echo "output files: $outputs (200 expected besides the user's 3)"
echo "user's files changed: $changed; staged files or run records left: $staged"
echo "interrupts: $(wc -l < "$work/interrupts" 2>/dev/null || echo 0); time: ${elapsed} s"
[ "$one" = 200 ] && [ "$changed" = 0 ] && [ "$staged" = 0 ]
