#!/usr/bin/env bash
# Sets up, builds and starts the program (on a virtual display when the machine has none).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual X display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ./build/bin/pdfbatch
fi
exec ./build/bin/pdfbatch
