#!/usr/bin/env bash
# Turns the cases of make_tables.py into PDF with the tools that wrote them: LibreOffice Writer
# and Calc, pdflatex, Chromium headless; pages listed with a rotation are turned with mutool.
# Usage: make_pdfs.sh DIR   (DIR holds cases.json and the sources)
set -euo pipefail
dir=$1
cd "$dir"
export HOME="$dir/home"
mkdir -p "$HOME"
profile="$dir/chromium-profile"
py=/usr/bin/python3; [ -x "$py" ] || py=python3
"$py" - <<'PY' > jobs.txt
import json
for c in json.load(open("cases.json")):
    print(c["tool"], c["source"], c["rotate"])
print("writer long.html 0")
PY
while read -r tool source rotate; do
  base=${source%.*}
  case $tool in
    writer) soffice --headless --infilter="HTML (StarWriter)" --convert-to pdf:writer_pdf_Export "$source" >/dev/null 2>&1 ;;
    calc) soffice --headless --convert-to pdf "$source" >/dev/null 2>&1 ;;
    latex) pdflatex -interaction=batchmode "$source" >/dev/null 2>&1 || true ;;
    chromium) rm -rf "$profile"; mkdir -p "$profile"
      chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$profile" \
        --no-pdf-header-footer --print-to-pdf="$dir/$base.pdf" "file://$dir/$source" >/dev/null 2>&1 ;;
  esac
  [ -s "$base.pdf" ] || { echo "make_pdfs.sh: $tool made no PDF of $source" >&2; exit 1; }
  if [ "$rotate" != 0 ]; then
    cat > rotate.js <<JS
var doc = new PDFDocument("$base.pdf");
for (var i = 0; i < doc.countPages(); ++i) doc.findPage(i).put("Rotate", $rotate);
doc.save("$base-turned.pdf");
JS
    mutool run rotate.js && mv "$base-turned.pdf" "$base.pdf"
  fi
done < jobs.txt
