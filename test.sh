#!/usr/bin/env bash
# Installs what the program and its tests need, builds everything and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build -G Ninja -DKDX_TESTS=ON -DKDX_BENCH=ON >/dev/null
cmake --build build

# The database servers the tests run against, stopped again however the run ends.
servers=$(mktemp -d -t kdx-servers.XXXXXX)
rmdir "$servers"
trap 'scripts/servers.sh stop "$servers"' EXIT
trap 'exit 130' INT TERM
scripts/servers.sh start "$servers"
# shellcheck source=/dev/null
. "$servers/env"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300

# A bounded fuzz run of the exchange-file reader: clang, libFuzzer and the sanitizers in a build tree of its own.
# A crash, hang (10 s per input) or leak ends the script with an error.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKDX_FUZZ=ON -DKDX_SANITIZE=ON -DKDX_TESTS=ON -DKDX_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_applyfile
mkdir -p build-fuzz/corpus
build-fuzz/tests/fuzz/fuzz_applyfile -runs=500000 -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict=tests/fuzz/applyfile.dict -artifact_prefix=build-fuzz/ build-fuzz/corpus tests/app/record/data
