#!/usr/bin/env bash
# Scanned pages: real text PDFs (LaTeX documents and letters from the system's documentation,
# tables written by LibreOffice, pdflatex and Chromium) drawn into images and put back into
# image-only PDFs, as a clean 300 dpi scan and as a worn 200 dpi one (turned about a degree,
# blurred, speckled, unevenly lit). Measures the share of each page's words that Convert.dll
# recognises (any order, against the PDF's own text), their order (against our conversion of
# the original text PDF), scanned tables' cell recall (bench/tables' cases and scoring), the
# same pages through the `tesseract` command and ocrmypdf, CPU per page against `tesseract`,
# and the speed-up of two threads on a 10-page scan.
# Usage: bench/ocr/run.sh [BIN_DIR] [KEEP_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common.sh"
export OMP_THREAD_LIMIT=1 # for the tesseract command too: one page, one core, like ours
# Accuracy, not the page budget: on a busy machine a page could otherwise be abandoned unread.
export PDFBATCH_PAGE_SECONDS=600
rest[5]=NotPreserveImages # the words alone
cpu() { # user+sys seconds of a command, its output dropped
  /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  awk '{printf "%.2f", $1 + $2}' "$work/time.txt"
}
html_text() { "$py" -c 'import html,re,sys; t=open(sys.argv[1],encoding="utf-8").read(); t=re.sub(r"(?s)<style.*?</style>|<title>.*?</title>","",t); print(html.unescape(re.sub(r"<[^>]+>"," ",t)))' "$1"; }

# --- The text pages: name, file, page ---
docs=/usr/share/doc/texlive-doc
pages=(
  "btxdoc-1 $docs/bibtex/base/btxdoc.pdf 1"
  "btxdoc-3 $docs/bibtex/base/btxdoc.pdf 3"
  "btxhak-2 $docs/bibtex/base/btxhak.pdf 2"
  "letter-01 $docs/latex/koma-script/examples/letter-example-01-en.pdf 1"
  "letter-10 $docs/latex/koma-script/examples/letter-example-10-en.pdf 1"
  "ifplatform-1 $docs/latex/ifplatform/ifplatform.pdf 1"
  "scrguide-20 $docs/latex/koma-script/scrguide-en.pdf 20"
  "scrguide-40 $docs/latex/koma-script/scrguide-en.pdf 40"
  "scrguide-60 $docs/latex/koma-script/scrguide-en.pdf 60"
  "scrguide-80 $docs/latex/koma-script/scrguide-en.pdf 80"
)
printf "%-14s %6s %6s %6s %6s %6s %6s | %6s %6s %6s\n" page ours-c order tess-c ocrmy-c ours-w tess-w \
  cpu-our cpu-tes before
for entry in "${pages[@]}"; do
  read -r name file page <<<"$entry"
  d="$work/$name"; mkdir -p "$d"
  mutool clean -g "$file" "$d/all.pdf" >/dev/null 2>&1 || cp "$file" "$d/all.pdf"
  mutool merge -o "$d/text.pdf" "$d/all.pdf" "$page" >/dev/null 2>&1
  pdftotext -enc UTF-8 "$d/text.pdf" "$d/truth.txt"
  "$convert" HTML "$d/text.pdf" "$d/text.html" -1 -1 Flowing "${rest[@]}" >/dev/null 2>&1
  html_text "$d/text.html" > "$d/reference.txt"
  # Clean: 300 dpi grey. Worn: 200 dpi, a degree turned, blurred, darker to one side, specks.
  pdftoppm -r 300 -gray -singlefile "$d/text.pdf" "$d/clean"
  convert "$d/clean.pgm" -quality 90 "$d/clean.jpg"
  pdftoppm -r 200 -gray -singlefile "$d/text.pdf" "$d/w"
  convert "$d/w.pgm" -background white -rotate 1.1 -blur 0x0.7 \
    \( +clone -sparse-color Barycentric '0,0 white %[fx:w],%[fx:h] gray72' \) -compose multiply -composite \
    -attenuate 0.25 +noise Impulse -quality 85 "$d/worn.jpg"
  "$py" "$here/scan_pdf.py" "$d/clean.pdf" 300 "$d/clean.jpg"
  "$py" "$here/scan_pdf.py" "$d/worn.pdf" 200 "$d/worn.jpg"
  for look in clean worn; do
    PDFBATCH_THREADS=1 "$convert" HTML "$d/$look.pdf" "$d/$look.html" -1 -1 Flowing "${rest[@]}" >/dev/null 2>&1
    html_text "$d/$look.html" > "$d/$look-ours.txt"
    tesseract "$d/$look.jpg" "$d/$look-tess" --dpi $([ $look = clean ] && echo 300 || echo 200) >/dev/null 2>&1
  done
  ours_cpu=$(PDFBATCH_THREADS=1 cpu "$convert" HTML "$d/clean.pdf" "$d/cpu.html" -1 -1 Flowing "${rest[@]}")
  tess_cpu=$(cpu tesseract "$d/clean.jpg" "$d/cpu-tess" --dpi 300)
  ocrmypdf -q --force-ocr -l eng --jobs 1 "$d/clean.pdf" "$d/ocrmypdf.pdf" >/dev/null 2>&1 &&
    pdftotext -enc UTF-8 "$d/ocrmypdf.pdf" "$d/ocrmypdf.txt" || : > "$d/ocrmypdf.txt"
  # Before: what the scan gave without recognition.
  "$convert" HTML "$d/clean.pdf" "$d/before.html" -1 -1 Flowing "${rest[@]}" RecognizeText=0 >/dev/null 2>&1
  html_text "$d/before.html" > "$d/before.txt"
  sc() { "$py" "$here/score.py" "$d/truth.txt" "$@"; }
  read -r oc oo <<<"$(sc "$d/clean-ours.txt" "$d/reference.txt")"
  read -r tc _ <<<"$(sc "$d/clean-tess.txt")"
  read -r mc _ <<<"$(sc "$d/ocrmypdf.txt")"
  read -r ow _ <<<"$(sc "$d/worn-ours.txt" "$d/reference.txt")"
  read -r tw _ <<<"$(sc "$d/worn-tess.txt")"
  read -r bc _ <<<"$(sc "$d/before.txt")"
  printf "%-14s %6s %6s %6s %6s %6s %6s | %6s %6s %6s\n" "$name" "$oc" "$oo" "$tc" "$mc" "$ow" "$tw" "$ours_cpu" "$tess_cpu" "$bc"
done | tee "$work/pages.txt"
"$py" - "$work/pages.txt" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip() and not l.startswith("page")]
col = lambda i: [float(r[i]) for r in rows]
print("mean: words clean %.3f (tesseract %.3f, ocrmypdf %.3f), worn %.3f (tesseract %.3f), order %.3f, "
      "cpu %.2f s/page vs tesseract %.2f s/page (%.2fx), before %.3f" % (
      statistics.mean(col(1)), statistics.mean(col(3)), statistics.mean(col(4)), statistics.mean(col(5)),
      statistics.mean(col(6)), statistics.mean(col(2)), statistics.mean(col(8)), statistics.mean(col(9)),
      statistics.mean(col(8)) / statistics.mean(col(9)), statistics.mean(col(10))))
PY

# --- Two threads on a 10-page scan ---
jpgs=(); for entry in "${pages[@]}"; do read -r name _ <<<"$entry"; jpgs+=("$work/$name/clean.jpg"); done
"$py" "$here/scan_pdf.py" "$work/ten.pdf" 300 "${jpgs[@]}"
wall() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
one=$(PDFBATCH_THREADS=1 wall "$convert" WORD "$work/ten.pdf" "$work/ten1.doc" -1 -1 Flowing "${rest[@]}")
two=$(PDFBATCH_THREADS=2 wall "$convert" WORD "$work/ten.pdf" "$work/ten2.doc" -1 -1 Flowing "${rest[@]}")
echo "10-page scan, WORD: 1 thread $one s, 2 threads $two s, speed-up $(echo "scale=2; $one / $two" | bc)"

# --- Scanned tables: bench/tables' cases, each page scanned clean at 300 dpi ---
tables="$work/tables"; mkdir -p "$tables/scans"
if [ ! -s "$tables/cases.json" ]; then
  "$py" "$here/../tables/make_tables.py" "$tables"
  "$here/../tables/make_pdfs.sh" "$tables"
fi
cp "$tables/cases.json" "$tables/scans/"
for pdf in "$tables"/*.pdf; do
  name=$(basename "$pdf" .pdf)
  [ "$name" = long ] && continue
  rm -f "$tables/scans/$name"-*.pgm
  pdftoppm -r 300 -gray "$pdf" "$tables/scans/$name"
  imgs=()
  for p in "$tables/scans/$name"-*.pgm; do convert "$p" -quality 90 "${p%.pgm}.jpg"; imgs+=("${p%.pgm}.jpg"); done
  "$py" "$here/scan_pdf.py" "$tables/scans/$name.pdf" 300 "${imgs[@]}"
  "$convert" EXCEL "$tables/scans/$name.pdf" "$tables/scans/$name.xls" -1 -1 Flowing "${rest[@]}" >/dev/null 2>&1 ||
    echo "$name: exit $?"
done
echo "Scanned tables (cell recall, alignment):"
"$py" "$here/../tables/score.py" "$tables/scans"
