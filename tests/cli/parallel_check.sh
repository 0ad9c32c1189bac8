#!/usr/bin/env bash
# The README's GNU Parallel form run on this machine, with two local "hosts" of two job slots
# each standing in for two machines: every file converted once, and Parallel's exit status and
# job log counting the one file that fails. Usage: parallel_check.sh PROGRAM_FOLDER
set -euo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "parallel check: $*" >&2; exit 1; }

export HOME="$work/home"
mkdir -p "$HOME" "$work/in/a/b" "$work/in/c"
names=(one two three four five six)
for i in "${!names[@]}"; do
  case $((i % 3)) in 0) dir=$work/in;; 1) dir=$work/in/a/b;; 2) dir=$work/in/c;; esac
  printf '%%Font F1 Helvetica\nBT /F1 12 Tf 72 720 Td (Page of %s) Tj ET\n' "${names[$i]}" \
    | mutool create -o "$dir/${names[$i]}.pdf" /dev/stdin
done
printf 'not a PDF at all\n' > "$work/in/c/broken.pdf"

status=0
find "$work/in" -iname '*.pdf' -print0 \
  | parallel -0 --will-cite --sshlogin 2/:,2/: --joblog "$work/jobs" \
      "$bin/pdfbatch" --convert word --jobs 1 --quiet --output "$work/out" {} \
      2>"$work/err" || status=$?

[ "$status" = 1 ] || { cat "$work/err" >&2; fail "parallel ended with $status, expected 1 (one failed file)"; }
[ "$(awk 'NR > 1 { n++ } END { print n }' "$work/jobs")" = 7 ] || fail "not every file was run once"
[ "$(awk 'NR > 1 { s += $7 } END { print s }' "$work/jobs")" = 1 ] || fail "exit codes do not sum to 1"
grep -q "failed .*broken.pdf" "$work/err" || fail "the failure was not reported"
for n in "${names[@]}"; do
  grep -q "Page of $n" "$work/out/$n.doc" || fail "$n.doc missing or wrong"
done
[ "$(ls "$work/out" | wc -l)" = 6 ] || fail "unexpected files in the output folder: $(ls "$work/out")"
echo "parallel check: passed"
