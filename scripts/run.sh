#!/usr/bin/env bash
# Sets up, builds and runs the client in a real window (needs a display: X11, or Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec ./build/bin/qvl_linux "$@"
