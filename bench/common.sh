# Sourced by the converter benchmarks after `here` is set: Convert.dll from the folder given
# (argument 1, else PDFBATCH_BIN_DIR, else build/bin), Debian's python (which has xlrd, openpyxl
# and python-docx), a work folder (argument 2 keeps it, else a temporary one), and `rest`: the
# product's defaults for the converter's positions 7 to 23.
bin=${1:-${PDFBATCH_BIN_DIR:-$here/../../build/bin}}
convert="$bin/Convert.dll"
[ -x "$convert" ] || { echo "$(basename "$0"): no Convert.dll in $bin" >&2; exit 1; }
py=/usr/bin/python3; [ -x "$py" ] || py=python3
if [ -n "${2:-}" ]; then work=$2; mkdir -p "$work"; else work=$(mktemp -d); trap 'rm -rf "$work"' EXIT; fi
rest=(0 0 WithFormatting NotSingleSheet 1 PreserveImages NotIncludeImagesInHTML 100 text PNG 120
      "Colored 24-bit, Truecolor" "(None)" 800 120 "Colored 24-bit, Truecolor" "(None)")
