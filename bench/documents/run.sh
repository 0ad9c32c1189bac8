#!/usr/bin/env bash
# Word and HTML conversion of a real multi-page text document: Convert.dll against MuPDF's own
# writers (mutool convert -F docx / -F html, the same engine), our .docx and .xlsx writers
# against our RTF and BIFF8 ones, text fidelity (the share of the words of `mutool draw -F txt`
# that appear, in order, in our output's text), the page structure of reports, a newsletter,
# statements, a form and sheets of labels in the reflowing modes (structure.py), and whether
# LibreOffice opens every output. Installs the tools the label sheets are made with (TeX,
# Chromium) when they are missing: they are for the benchmarks only.
# Usage: bench/documents/run.sh [BIN_DIR] [KEEP_DIR]   (default: build/bin; the folder of Convert.dll)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common.sh"
need=()
command -v pdflatex >/dev/null || need+=(texlive-latex-base)
command -v chromium >/dev/null || need+=(chromium)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

"$py" "$here/make_document.py" "$work/text.html"
mutool convert -o "$work/text.pdf" "$work/text.html" 2>/dev/null
pages=$(mutool info "$work/text.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
mutool draw -q -F txt -o "$work/reference.txt" "$work/text.pdf" 2>/dev/null

# Best of five runs: "wall cpu" in seconds.
best() { "$py" "$here/timing.py" 5 "$@"; }
echo "document: $pages pages, $(wc -w < "$work/reference.txt") words; load: $(uptime | sed 's/.*load average: //')"
t_word=$(best "$convert" WORD "$work/text.pdf" "$work/out.doc" -1 -1 Flowing "${rest[@]}")
t_docx=$(best mutool convert -F docx -o "$work/mu.docx" "$work/text.pdf")
t_html=$(best "$convert" HTML "$work/text.pdf" "$work/out.html" -1 -1 Flowing "${rest[@]}")
t_muhtml=$(best mutool convert -F html -o "$work/mu.html" "$work/text.pdf")
t_cont=$(best "$convert" WORD "$work/text.pdf" "$work/cont.doc" -1 -1 Continuous "${rest[@]}")
t_exact=$(best "$convert" WORD "$work/text.pdf" "$work/exact.doc" -1 -1 Exact "${rest[@]}")
t_xls=$(best "$convert" EXCEL "$work/text.pdf" "$work/out.xls" -1 -1 Flowing "${rest[@]}")
t_wordx=$(best "$convert" WORD "$work/text.pdf" "$work/out.docx" -1 -1 Flowing "${rest[@]}" WordFileFormat=docx)
t_contx=$(best "$convert" WORD "$work/text.pdf" "$work/cont.docx" -1 -1 Continuous "${rest[@]}" WordFileFormat=docx)
t_exactx=$(best "$convert" WORD "$work/text.pdf" "$work/exact.docx" -1 -1 Exact "${rest[@]}" WordFileFormat=docx)
t_xlsx=$(best "$convert" EXCEL "$work/text.pdf" "$work/out.xlsx" -1 -1 Flowing "${rest[@]}" ExcelFileFormat=xlsx)

row() { # label "wall cpu" ["wall cpu" of MuPDF]
  if [ -n "${3:-}" ]; then
    echo "$1|$2|$3" | awk -F'|' '{split($2,a," "); split($3,b," ");
      printf "%-26s %7.2f %7.2f   %7.2f %7.2f   %6.2f %6.2f\n", $1, a[1], a[2], b[1], b[2], a[1]/b[1], a[2]/b[2]}'
  else
    echo "$1|$2" | awk -F'|' '{split($2,a," "); printf "%-26s %7.2f %7.2f\n", $1, a[1], a[2]}'
  fi
}
printf '%-26s %15s   %15s   %13s\n' "" "ours wall/cpu s" "MuPDF wall/cpu" "ratio w/cpu"
row "WORD Flowing vs -F docx" "$t_word" "$t_docx"
row "HTML vs -F html" "$t_html" "$t_muhtml"
row "WORD Continuous" "$t_cont"
row "WORD Exact" "$t_exact"
row "EXCEL" "$t_xls"
echo "goal: ratio at most 1.5"
echo

# A real manual (Debian's libtasn1-doc, 36 pages) against MuPDF's plain text writer, CPU.
manual=${PDFBATCH_MANUAL:-/usr/share/doc/libtasn1-doc/libtasn1.pdf}
if [ -f "$manual" ]; then
  t_text=$(best mutool convert -F text -o "$work/manual.txt" "$manual")
  echo "$(basename "$manual"): CPU s against mutool convert -F text ($(echo "$t_text" | cut -d' ' -f2) s)"
  for m in "WORD manual.doc Flowing" "WORD manual-exact.doc Exact" "HTML manual.html Flowing" "EXCEL manual.xls Flowing"; do
    set -- $m
    t=$(best "$convert" "$1" "$manual" "$work/$2" -1 -1 "$3" "${rest[@]}")
    echo "$t|$t_text" | awk -F'|' -v l="$1 $3" '{split($1,a," "); split($2,b," "); printf "  %-16s %6.3f  %5.2fx\n", l, a[2], a[2]/b[2]}'
  done
  echo "goal: Flowing and HTML at most 1.0x, Exact at most 1.5x"
else
  echo "no $manual (apt install libtasn1-doc, or set PDFBATCH_MANUAL): the manual's timing is left out"
fi
echo
printf '%-26s %15s   %15s   %13s\n' "" ".docx/.xlsx s" ".doc/.xls s" "ratio w/cpu"
row "WORD Flowing" "$t_wordx" "$t_word"
row "WORD Continuous" "$t_contx" "$t_cont"
row "WORD Exact" "$t_exactx" "$t_exact"
row "EXCEL" "$t_xlsx" "$t_xls"
echo "goal: ratio at most 1.2"
echo
echo "text fidelity (words of mutool draw -F txt found in order; goal at least 99%):"
printf '  %-20s %s\n' "WORD Flowing" "$("$py" "$here/fidelity.py" "$work/reference.txt" "$work/out.doc")"
printf '  %-20s %s\n' "HTML" "$("$py" "$here/fidelity.py" "$work/reference.txt" "$work/out.html")"
printf '  %-20s %s\n' "WORD Continuous" "$("$py" "$here/fidelity.py" "$work/reference.txt" "$work/cont.doc")"
printf '  %-20s %s\n' "WORD Flowing .docx" "$("$py" "$here/fidelity.py" "$work/reference.txt" "$work/out.docx")"
printf '  %-20s %s\n' "WORD Continuous .docx" "$("$py" "$here/fidelity.py" "$work/reference.txt" "$work/cont.docx")"

echo
echo "page structure in the reflowing modes (words in the order a reader takes them):"
"$py" "$here/structure.py" "$convert" "$work/structure"

echo
# Every output opens in LibreOffice: printed to PDF, each must give a file with pages.
opened=0 total=0
for f in out.doc cont.doc exact.doc out.xls out.docx cont.docx exact.docx out.xlsx; do
  total=$((total + 1))
  dir="$work/office-${f//./-}"
  soffice -env:UserInstallation=file://"$work/profile" --headless --convert-to pdf --outdir "$dir" \
    "$work/$f" >/dev/null 2>&1 || true
  if [ -s "$dir/${f%.*}.pdf" ]; then opened=$((opened + 1)); else echo "  LibreOffice did not open $f"; fi
done
echo "opened by LibreOffice: $opened of $total outputs"

echo
echo "layout of \"Exact\" (our .doc printed by LibreOffice against the PDF, dark-pixel F1 at 50 dpi):"
"$py" "$here/layout.py" "$convert"

echo
echo "font classes of \"Exact\" printed by LibreOffice with only the common fonts (goal: at least 98%):"
"$py" "$here/font_classes.py" "$convert"
