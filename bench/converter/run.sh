#!/usr/bin/env bash
# Converter benchmark: Convert.dll against the reference renderers on a real text document
# and an image-heavy one. Prints the best of N runs of each and the ratios to the goals.
#   bench/converter/run.sh [BUILD_DIR] [RUNS]
# BUILD_DIR must hold bin/Convert.dll and bench/conv_bench_make_image_pdf (default: build).
# Measure on a quiet machine: the figures are wall-clock times.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
runs="${2:-3}"
convert="$build/bin/Convert.dll"
makeimages="$build/bench/conv_bench_make_image_pdf"
for tool in "$convert" "$makeimages"; do
  [ -x "$tool" ] || { echo "missing $tool (build the targets convert and conv_bench_make_image_pdf)" >&2; exit 1; }
done
for tool in mutool pdftoppm gs; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Inputs. Text: the licence texts shipped with Debian, typeset by MuPDF's HTML engine (about
# 56 pages of running text with headings). Images: 20 pages, each with two 1500x1000
# photographic JPEGs and a caption.
{
  echo '<html><body>'
  for f in GPL-3 Apache-2.0 LGPL-2.1 MPL-2.0 GFDL-1.3 Artistic; do
    echo "<h1>$f</h1><p>"
    sed 's/&/\&amp;/g; s/</\&lt;/g; s/^$/<\/p><p>/' "/usr/share/common-licenses/$f"
    echo "</p>"
  done
  echo '</body></html>'
} > "$work/text.html"
mutool convert -F pdf -o "$work/text.pdf" "$work/text.html" 2>/dev/null
"$makeimages" "$work/images.pdf" 20

pages() { mutool info "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }

# Best wall-clock time of $runs runs, in seconds; the output folder is emptied before each.
best() {
  local out="$1"; shift
  local bestt=""
  for _ in $(seq "$runs"); do
    rm -rf "$out"; mkdir -p "$out"
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t1=$(date +%s.%N)
    bestt=$(echo "$t0 $t1 ${bestt:-1e9}" | awk '{d=$2-$1; print (d<$3)?d:$3}')
  done
  echo "$bestt"
}

conv_args() { # mode input output format compression
  echo "$1" "$2" "$3" -1 -1 Continuous 0 0 WithFormatting NotSingleSheet 1 PreserveImages \
    NotIncludeImagesInHTML 100 bench "$4" 120
}

echo "Converter benchmark: best of $runs runs, $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-5s %-26s %9s %9s %7s %6s\n' input pages comparison ours theirs ratio goal
for doc in text images; do
  in="$work/$doc.pdf"
  n=$(pages "$in")
  o="$work/out"
  ours_png=$(best "$o" "$convert" IMAGE "$in" "$o/p.IMAGE" -1 -1 Continuous 0 0 WithFormatting \
    NotSingleSheet 1 PreserveImages NotIncludeImagesInHTML 100 bench PNG 120 \
    "Colored 24-bit, Truecolor" "(None)" 800 120 "Colored 24-bit, Truecolor" "(None)")
  mutool_png=$(best "$o" mutool draw -q -r 120 -o "$o/p-%d.png" "$in")
  poppler_png=$(best "$o" pdftoppm -r 120 -png "$in" "$o/p")
  ours_g4=$(best "$o" "$convert" MultipageTIFF "$in" "$o/p.tif" -1 -1 Continuous 0 0 WithFormatting \
    NotSingleSheet 1 PreserveImages NotIncludeImagesInHTML 100 bench PNG 120 \
    "Colored 24-bit, Truecolor" "(None)" 800 120 "Monochrome (Black and White)" CCITT4)
  gs_g4=$(best "$o" gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r120 -o "$o/p.tif" "$in")
  row() { printf '%-8s %-5s %-26s %8.2fs %8.2fs %7.2f %6s\n' "$doc" "$n" "$1" "$2" "$3" \
    "$(echo "$2 $3" | awk '{print $1/$2}')" "$4"; }
  row "PNG 120 dpi vs mutool draw" "$ours_png" "$mutool_png" "<=0.70"
  row "PNG 120 dpi vs pdftoppm" "$ours_png" "$poppler_png" "<=0.20"
  row "TIFF G4 120 dpi vs gs" "$ours_g4" "$gs_g4" "<=0.50"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
