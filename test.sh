#!/usr/bin/env bash
# Installs what the program and its tests need, builds everything and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build -G Ninja -DKDX_TESTS=ON -DKDX_BENCH=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
