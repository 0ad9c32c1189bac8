#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Idempotent and quiet when everything is already there; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git
  # front end
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-tools-dev-tools
  libgl-dev libxkbcommon-dev qt6-qpa-plugins libqt6svg6 qt6-image-formats-plugins
  # converter
  libmupdf-dev libtiff-dev libjpeg-dev libgif-dev libpng-dev zlib1g-dev
  libharfbuzz-dev libfreetype-dev libjbig2dec0-dev libopenjp2-7-dev libgumbo-dev libmujs-dev
  libfribidi-dev libunistring-dev
  # scanned pages (recognition) and the Office Open XML writers
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-osd
  libxlsxwriter-dev libzip-dev
  # the PDF input path under sanitizers and a fuzzer
  clang libclang-rt-14-dev clang-tidy clang-format
  # tests: the readers our documents are checked in, and a real desktop (X server, window
  # manager) for what only a framed window shows
  python3 python3-xlrd python3-docx python3-openpyxl libreoffice-writer-nogui libreoffice-calc-nogui fonts-liberation
  fonts-dejavu-core time xvfb twm libxcb1-dev dbus dbus-daemon xdg-utils
  # running without a display, and the benchmarks' reference tools
  xauth mupdf-tools poppler-utils ghostscript imagemagick ocrmypdf
  # the install package and its checks; spreading conversions over machines
  dpkg-dev file gzip desktop-file-utils appstream parallel
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "setup: run as root or install sudo" >&2; exit 1; }
  SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
