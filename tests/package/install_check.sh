#!/usr/bin/env bash
# Builds the .deb from the build tree, installs it on this machine with dpkg, converts a sample
# with the installed /usr/bin/pdfbatch (no display), validates the desktop file and the
# AppStream metainfo as installed, and removes the package again, also when a check fails.
# Needs root. Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
id=org.pdfbatch.PdfBatch
work=$(mktemp -d)
installed=0

fail() { echo "package check: $*" >&2; exit 1; }
cleanup() {
  if [ "$installed" = 1 ]; then
    dpkg -r pdfbatch >/dev/null || echo "package check: could not remove the package" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

[ "$(id -u)" = 0 ] || fail "must run as root (it installs a package)"
if dpkg-query -W -f='${Status}' pdfbatch 2>/dev/null | grep -q "install ok installed"; then
  fail "a pdfbatch package is installed already; this check would replace and remove it"
fi

# Another installation may hold the dpkg lock for a while: wait for it, do not fail on it.
dpkg_locked() {
  local out
  for _ in $(seq 1 120); do
    if out=$("$@" 2>&1); then return 0; fi
    grep -q "lock" <<<"$out" || { echo "$out" >&2; return 1; }
    sleep 2
  done
  echo "$out" >&2
  return 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >/dev/null
deb=$(ls "$work"/pkg/pdfbatch_*.deb)
dpkg-deb -f "$deb" Depends | grep -q "libqt6core6" || fail "no library dependencies in $deb"
dpkg-deb -f "$deb" Depends | grep -q "libtesseract5" || fail "no dependency on the recognition library in $deb"
dpkg-deb -f "$deb" Recommends | grep -q "tesseract-ocr-eng" || fail "English recognition data not recommended in $deb"

installed=1
dpkg_locked dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"

[ -L /usr/bin/pdfbatch ] || fail "/usr/bin/pdfbatch is not a link"
[ "$(readlink -f /usr/bin/pdfbatch)" = /usr/lib/pdfbatch/pdfbatch ] || fail "/usr/bin/pdfbatch points elsewhere"
for f in pdfbatch Convert.dll TextRecognition.so XlsxWriter.so PDF.dll icon.ico done.wav README.md; do
  [ -f "/usr/lib/pdfbatch/$f" ] || fail "missing /usr/lib/pdfbatch/$f"
done
for size in 16 24 32 48 64 128 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || fail "missing ${size}px icon"
done
[ -f "/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "missing SVG icon"
zcat /usr/share/man/man1/pdfbatch.1.gz | grep -q -- 'convert' || fail "man page missing or empty"

desktop-file-validate "/usr/share/applications/$id.desktop" || fail "desktop file invalid"
grep -qx 'Exec=pdfbatch %F' "/usr/share/applications/$id.desktop" && grep -qx 'MimeType=application/pdf;' \
  "/usr/share/applications/$id.desktop" || fail "the desktop file does not open PDF files with the program"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" >/dev/null \
  || { appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" >&2; fail "metainfo invalid"; }
grep -q "<release version=\"$(dpkg-deb -f "$deb" Version)\"" "/usr/share/metainfo/$id.metainfo.xml" \
  || fail "metainfo names no release of this version"

# The installed command, through the link, with no display and a home of its own.
mkdir -p "$work/in/sub" "$work/home"
printf '%%Font F1 Helvetica\nBT /F1 12 Tf 72 720 Td (Installed words) Tj ET\n' \
  | mutool create -o "$work/in/sub/sample.pdf" /dev/stdin
status=0
env -i PATH=/usr/bin:/bin HOME="$work/home" /usr/bin/pdfbatch --convert word --output "$work/out" "$work/in" \
  2>"$work/err" || status=$?
[ "$status" = 0 ] || { cat "$work/err" >&2; fail "pdfbatch --convert word ended with $status"; }
head -c 5 "$work/out/sample.doc" | grep -q '{\\rtf' || fail "output is not an RTF document"
grep -q "Installed words" "$work/out/sample.doc" || fail "output lacks the sample's text"
[ -z "$(ls -A "$work/home")" ] || fail "the command wrote into the home folder"

# A scanned page: the installed converter finds its recognition module.
mkdir -p "$work/scan"
convert -size 1275x1650 xc:white -font DejaVu-Sans -pointsize 40 -annotate +120+300 'Installed scanned words' \
  "$work/scan.png"
printf '%%%%MediaBox 0 0 612 792\n%%%%Image Im1 %s\nq 612 0 0 792 0 0 cm /Im1 Do Q\n' "$work/scan.png" \
  | mutool create -o "$work/scan/scan.pdf" /dev/stdin
env -i PATH=/usr/bin:/bin HOME="$work/home" /usr/bin/pdfbatch --convert html --output "$work/out" "$work/scan" \
  2>"$work/err" || { cat "$work/err" >&2; fail "pdfbatch --convert html of a scan failed"; }
grep -q "Installed scanned words" "$work/out/scan.html" || { cat "$work/err" >&2; fail "the scan was not recognised"; }

dpkg_locked dpkg -r pdfbatch >/dev/null || fail "dpkg -r failed"
installed=0
[ ! -e /usr/bin/pdfbatch ] && [ ! -e /usr/lib/pdfbatch ] || fail "files left after removal"
echo "package check: passed ($(basename "$deb"))"
