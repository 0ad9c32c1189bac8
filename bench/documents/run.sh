#!/usr/bin/env bash
# Word and HTML conversion of a real multi-page text document: Convert.dll against MuPDF's own
# writers (mutool convert -F docx / -F html, the same engine), and text fidelity (the share of
# the words of `mutool draw -F txt` that appear, in order, in our output's text).
# Usage: bench/documents/run.sh [BIN_DIR]   (default: build/bin; the folder of Convert.dll)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-${PDFBATCH_BIN_DIR:-$here/../../build/bin}}
convert="$bin/Convert.dll"
[ -x "$convert" ] || { echo "run.sh: no Convert.dll in $bin" >&2; exit 1; }
py=/usr/bin/python3; [ -x "$py" ] || py=python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$py" "$here/make_document.py" "$work/text.html"
mutool convert -o "$work/text.pdf" "$work/text.html" 2>/dev/null
pages=$(mutool info "$work/text.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
mutool draw -q -F txt -o "$work/reference.txt" "$work/text.pdf" 2>/dev/null

# Best of three wall-clock runs, in seconds.
best() {
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    best=$(echo "$t0 $t1 $best" | awk '{d=$2-$1; if ($3=="" || d<$3) print d; else print $3}')
  done
  echo "$best"
}
run_ours() { # mode output wordmode
  "$convert" "$1" "$work/text.pdf" "$2" -1 -1 "$3" 0 0 WithFormatting NotSingleSheet 1 \
    PreserveImages NotIncludeImagesInHTML 100 text PNG 120 "Colored 24-bit, Truecolor" "(None)" 800 \
    120 "Colored 24-bit, Truecolor" "(None)"
}

echo "document: $pages pages, $(wc -w < "$work/reference.txt") words; load: $(uptime | sed 's/.*load average: //')"
t_word=$(best run_ours WORD "$work/out.doc" Flowing)
t_docx=$(best mutool convert -F docx -o "$work/mu.docx" "$work/text.pdf")
t_html=$(best run_ours HTML "$work/out.html" Flowing)
t_muhtml=$(best mutool convert -F html -o "$work/mu.html" "$work/text.pdf")
t_cont=$(best run_ours WORD "$work/cont.doc" Continuous)
t_exact=$(best run_ours WORD "$work/exact.doc" Exact)
t_xls=$(best run_ours EXCEL "$work/out.xls" Flowing)

printf '%-34s %8s %8s %8s\n' "" "ours s" "MuPDF s" "ratio"
printf '%-34s %8.2f %8.2f %8.2f\n' "WORD Flowing vs -F docx" "$t_word" "$t_docx" "$(echo "$t_word $t_docx" | awk '{print $1/$2}')"
printf '%-34s %8.2f %8.2f %8.2f\n' "HTML vs -F html" "$t_html" "$t_muhtml" "$(echo "$t_html $t_muhtml" | awk '{print $1/$2}')"
printf '%-34s %8.2f\n' "WORD Continuous" "$t_cont"
printf '%-34s %8.2f\n' "WORD Exact" "$t_exact"
printf '%-34s %8.2f\n' "EXCEL" "$t_xls"
echo "goal: ratio at most 1.5"
echo
echo "text fidelity (words of mutool draw -F txt found in order; goal at least 99%):"
printf '  %-20s %s\n' "WORD Flowing" "$("$py" "$here/fidelity.py" "$work/reference.txt" "$work/out.doc")"
printf '  %-20s %s\n' "HTML" "$("$py" "$here/fidelity.py" "$work/reference.txt" "$work/out.html")"
printf '  %-20s %s\n' "WORD Continuous" "$("$py" "$here/fidelity.py" "$work/reference.txt" "$work/cont.doc")"
