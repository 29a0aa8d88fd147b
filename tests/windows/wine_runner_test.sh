#!/usr/bin/env bash
# Protects the wine runner's report: a run that fails, or ends without a word, always says what failed,
# with wine's exit status and its standard error. A stand-in "wine" on PATH plays the failures.
set -euo pipefail
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/session" "$work/bin" "$work/program"
echo 99 >"$work/session/display"
touch "$work/program/probe.exe"
cat >"$work/bin/wine" <<'EOF'
#!/bin/sh
case "$2" in
  missing-dll) echo "0024:err:module:import_dll Library engine.dll not found" >&2; exit 53 ;;
  silent) exit 0 ;;
  crash) kill -SEGV $$ ;;
  pass) echo "case: passed (0 failed checks)" ;;
esac
EOF
chmod +x "$work/bin/wine"

# case, expected status, a fragment the report must hold
while read -r name expected fragment; do
  status=0
  out=$(PATH="$work/bin:$PATH" bash "$runner" run "$work/session" 20 "$work/program/probe.exe" "$name" 2>&1) || status=$?
  if [ "$status" != "$expected" ]; then
    echo "FAIL $name: status $status, expected $expected"; echo "$out"; exit 1
  fi
  case "$out" in
    *"$fragment"*) ;;
    *) echo "FAIL $name: the report lacks \"$fragment\":"; echo "$out"; exit 1 ;;
  esac
done <<'CASES'
missing-dll 53 FAIL: wine probe.exe ended with status 53 after
missing-dll 53 Library engine.dll not found
silent 1 FAIL: wine probe.exe ended with status 0 after
crash 139 FAIL: wine probe.exe was killed by signal 11
pass 0 case: passed (0 failed checks)
CASES
echo "wine runner: passed"
