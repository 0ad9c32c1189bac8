#!/usr/bin/env bash
# Sets up, builds and packs the program into a .deb (build/package/pdfbatch_<version>_<arch>.deb).
# Install it with: apt install ./build/package/pdfbatch_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh -DPDFBATCH_ASSERTIONS=OFF
cd build
cpack -G DEB >/dev/null
ls "$PWD"/package/pdfbatch_*.deb
