#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh -DPDFBATCH_WERROR=ON -DPDFBATCH_ASSERTIONS=ON
cd build
ctest --output-on-failure -j "$(nproc)"
