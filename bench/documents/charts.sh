#!/usr/bin/env bash
# Pages of vector charts (make_charts.py): every Word layout and HTML against drawing the same
# page at the figures' resolution (`mutool draw -r 150`), best CPU time of three runs, with the
# number of pictures written. A page's drawings should cost no more than drawing the page.
# Usage: bench/documents/charts.sh [BIN_DIR]   (default: build/bin; the folder of Convert.dll)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-${PDFBATCH_BIN_DIR:-$here/../../build/bin}}
convert="$bin/Convert.dll"
[ -x "$convert" ] || { echo "charts.sh: no Convert.dll in $bin" >&2; exit 1; }
py=/usr/bin/python3; [ -x "$py" ] || py=python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu() { "$py" "$here/timing.py" 3 "$@" | awk '{print $2}'; }
rest=(0 0 WithFormatting NotSingleSheet 1 PreserveImages NotIncludeImagesInHTML 100 text PNG 120
      "Colored 24-bit, Truecolor" "(None)" 800 120 "Colored 24-bit, Truecolor" "(None)")
echo "load: $(uptime | sed 's/.*load average: //')"
printf '%-28s %8s %8s %8s %8s %8s %10s %9s\n' "page" "Flowing" "Contin." "Exact" "HTML" "EXCEL" "draw 150" "pictures"
# paths, charts: 12 large charts, 150 and 300 small ones (many figures), and
# more paths than the figure finder takes apart (one picture).
for spec in "5000 12" "5000 150" "5000 300" "8000 12"; do
  set -- $spec
  pdf="$work/charts-$1-$2.pdf"
  drawn=$("$py" "$here/make_charts.py" "$pdf" "$1" "$2")
  t_flow=$(cpu "$convert" WORD "$pdf" "$work/f.doc" -1 -1 Flowing "${rest[@]}")
  t_cont=$(cpu "$convert" WORD "$pdf" "$work/c.doc" -1 -1 Continuous "${rest[@]}")
  t_exact=$(cpu "$convert" WORD "$pdf" "$work/e.doc" -1 -1 Exact "${rest[@]}")
  t_html=$(cpu "$convert" HTML "$pdf" "$work/h.html" -1 -1 Flowing "${rest[@]}")
  t_xls=$(cpu "$convert" EXCEL "$pdf" "$work/x.xls" -1 -1 Flowing "${rest[@]}")
  t_draw=$(cpu mutool draw -q -r 150 -o "$work/page.png" "$pdf")
  pictures=$(grep -c pngblip "$work/f.doc" || true)
  printf '%-28s %8.2f %8.2f %8.2f %8.2f %8.2f %10.2f %9s\n' "$drawn paths, $2 charts" \
    "$t_flow" "$t_cont" "$t_exact" "$t_html" "$t_xls" "$t_draw" "$pictures"
done
echo "CPU seconds; goal: no mode above the page drawn at 150 dpi"
