#!/usr/bin/env bash
# Sets up and builds a development build of the client (build-dev/) whose REST and realtime addresses are
# the local backend's, starts that backend with its demo data (tools/dev_backend), then the client in a
# window (needs a display: X11, or Xvfb). Closing the client stops the backend. The QR code on the sign-in
# page confirms itself after a few seconds. QVL_DEV_PORT moves the backend (REST on it, realtime on +1,
# object storage on +2); extra arguments go to the backend (e.g. --code 123456; --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
port=${QVL_DEV_PORT:-18080}
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/setup.sh
cmake -S . -B build-dev -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQVL_BUILD_BENCH=OFF \
  -DQVL_ENV=dev -DQVL_DEV_BASE_URL="http://127.0.0.1:$port" -DQVL_DEV_WS_URL="ws://127.0.0.1:$((port + 1))/ws"
cmake --build build-dev --parallel "$jobs" --target qvl_linux qvl_dev_backend

# Another program (an older backend, another client's) on one of the ports would answer in its place.
for p in "$port" "$((port + 1))" "$((port + 2))"; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
    echo "port $p on 127.0.0.1 is already in use (another development backend?): stop it, or move the backend with QVL_DEV_PORT=N" >&2
    exit 1
  fi
done

# The demo data, sessions included, live on in build-dev/dev_backend_data.json (delete it to start afresh).
./build-dev/bin/qvl_dev_backend --port "$port" --data build-dev/dev_backend_data.json --quiet "$@" </dev/null &
backend=$!
trap 'kill "$backend" 2>/dev/null || true; wait "$backend" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  curl -s -o /dev/null -m 1 "http://127.0.0.1:$port/__dev/state" && break
  kill -0 "$backend" 2>/dev/null || { echo "the development backend did not start" >&2; exit 1; }
  sleep 0.1
done
./build-dev/bin/qvl_linux
