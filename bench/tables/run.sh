#!/usr/bin/env bash
# Table benchmark: tables written by LibreOffice Writer and Calc, pdflatex and Chromium, turned
# into Excel workbooks (.xls and .xlsx) by Convert.dll and read back with xlrd and openpyxl; cell
# recall and row/column alignment per case and their median; then the time of EXCEL in both
# formats on a table document of about a hundred pages, and whether LibreOffice opens each file.
# Installs the tools it needs (TeX, Chromium) when they are missing: they are for this
# benchmark only.
# Usage: bench/tables/run.sh [BIN_DIR] [KEEP_DIR]   (BIN_DIR: the folder of Convert.dll)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common.sh"
need=()
command -v pdflatex >/dev/null && kpsewhich booktabs.sty >/dev/null || need+=(texlive-latex-base texlive-latex-recommended)
command -v chromium >/dev/null || need+=(chromium)
command -v soffice >/dev/null || need+=(libreoffice-writer-nogui libreoffice-calc-nogui)
"$py" -c 'import xlrd' 2>/dev/null || need+=(python3-xlrd)
"$py" -c 'import openpyxl' 2>/dev/null || need+=(python3-openpyxl)
command -v mutool >/dev/null || need+=(mupdf-tools)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

if [ ! -s "$work/long.pdf" ]; then
  "$py" "$here/make_tables.py" "$work"
  "$here/make_pdfs.sh" "$work"
fi
for pdf in "$work"/*.pdf; do
  name=$(basename "$pdf" .pdf)
  [ "$name" = long ] && continue
  "$convert" EXCEL "$pdf" "$work/$name.xls" -1 -1 Flowing "${rest[@]}" >/dev/null 2>&1 || echo "$name: exit $?"
  "$convert" EXCEL "$pdf" "$work/$name.xlsx" -1 -1 Flowing "${rest[@]}" ExcelFileFormat=xlsx >/dev/null 2>&1 \
    || echo "$name.xlsx: exit $?"
done
echo ".xls (xlrd):"
"$py" "$here/score.py" "$work"
echo
echo ".xlsx (openpyxl):"
"$py" "$here/score.py" "$work" xlsx
echo
pages=$(mutool info "$work/long.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
t=$("$py" "$here/../documents/timing.py" 5 "$convert" EXCEL "$work/long.pdf" "$work/long.xls" -1 -1 Flowing "${rest[@]}")
tx=$("$py" "$here/../documents/timing.py" 5 "$convert" EXCEL "$work/long.pdf" "$work/long.xlsx" -1 -1 Flowing "${rest[@]}" \
  ExcelFileFormat=xlsx)
echo "EXCEL on a $pages-page ruled table: wall $(echo "$t" | cut -d' ' -f1) s, cpu $(echo "$t" | cut -d' ' -f2) s (best of 5)"
echo "  as .xlsx: wall $(echo "$tx" | cut -d' ' -f1) s, cpu $(echo "$tx" | cut -d' ' -f2) s;" \
  "ratio $(echo "$t $tx" | awk '{printf "%.2f wall, %.2f cpu", $3/$1, $4/$2}') (goal at most 1.2)"
# Every workbook opens in LibreOffice: converted to CSV, each must give a file.
opened=0 total=0
for ext in xls xlsx; do
  mkdir -p "$work/office-$ext"
  soffice -env:UserInstallation=file://"$work/profile" --headless --convert-to csv \
    --outdir "$work/office-$ext" "$work"/*."$ext" >/dev/null 2>&1 || true
  for f in "$work"/*."$ext"; do
    total=$((total + 1))
    [ -s "$work/office-$ext/$(basename "$f" ".$ext").csv" ] && opened=$((opened + 1))
  done
done
echo "opened by LibreOffice: $opened of $total workbooks"
