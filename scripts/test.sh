#!/usr/bin/env bash
# Sets up, builds and runs every test (ctest). Tests run hermetically, offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
# The fuzz targets are built and run briefly (longer runs: scripts/fuzz.sh 300).
bash scripts/fuzz.sh "${QVL_FUZZ_SECONDS:-5}" > build-fuzz.log 2>&1 || { tail -50 build-fuzz.log; exit 1; }
echo "fuzz targets: built and run clean (log in build-fuzz.log)"
cd build
ctest --output-on-failure --parallel "$jobs" --timeout 600
