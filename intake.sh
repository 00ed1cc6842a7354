#!/usr/bin/env bash
# Installs what the intake desk needs, builds it and starts it. Arguments go to the program (the launcher's eight).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DKDX_TESTS=OFF -DKDX_BENCH=OFF >/dev/null
cmake --build build --target kdx-intake
exec build/intakeapp/kdx-intake "$@"
