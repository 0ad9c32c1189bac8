#!/usr/bin/env bash
# Configures and builds everything into build/ (programs land in build/bin/). Extra arguments
# go to CMake (the test command passes -DPDFBATCH_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPDFBATCH_WERROR=OFF "$@" >/dev/null
cmake --build build -j "$(nproc)"
