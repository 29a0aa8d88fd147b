#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build-fuzz/) and runs each for N seconds (default 20) from its seeds
# in fuzz/corpus/<name>/ (or <name> without "_fuzz"). New inputs go to build-fuzz/corpus/<name>/; a crash
# leaves its input in build-fuzz/artifacts/ and makes the script fail.
#   scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQVL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
mkdir -p build-fuzz/artifacts
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  seeds=()
  for d in "fuzz/corpus/$t" "fuzz/corpus/${t%_fuzz}"; do [ -d "$d" ] && seeds+=("$d"); done
  echo "== $t: ${seconds}s"
  # Qt's own allocations outlive the process on purpose; leaks are not what these targets look for.
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t-" "build-fuzz/corpus/$t" "${seeds[@]}"
done
