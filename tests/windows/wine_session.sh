#!/usr/bin/env bash
# One wine session for the Windows tests: a prefix inside the build tree, one persistent wineserver and
# one Xvfb display (large enough for a 1920x1080 window) shared by every test of the run.
#
#   wine_session.sh setup   <dir>              start the display and the server; boot the prefix once
#   wine_session.sh run     <dir> <seconds> <program.exe> [arguments...]
#   wine_session.sh cleanup <dir>              stop the server and the display
set -euo pipefail

command=$1
dir=$2
shift 2

export WINEPREFIX="$dir/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No prompts to install mono or gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="

stop() {
  if [ -d "$WINEPREFIX" ]; then
    timeout 30 wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" >/dev/null 2>&1 || true
    rm -f "$dir/xvfb.pid"
  fi
  rm -f "$dir/display"
}

case "$command" in
setup)
  mkdir -p "$dir"
  # A session that an interrupted run left behind.
  stop
  : >"$dir/display"
  setsid Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 </dev/null &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 1 300); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  if ! [ -s "$dir/display" ]; then
    echo "Xvfb did not start" >&2
    stop
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$dir/display")"
  mkdir -p "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1 </dev/null
  if ! [ -f "$WINEPREFIX/system.reg" ]; then
    # The first boot of a new prefix takes a while.
    timeout -k 10 240 wineboot -i >/dev/null 2>&1 </dev/null
  fi
  echo "wine session ready on $DISPLAY"
  ;;
run)
  seconds=$1
  shift
  if ! [ -s "$dir/display" ]; then
    echo "no wine session in $dir (the setup test did not run)" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$dir/display")"
  cd "$(dirname "$1")"
  # The program's output goes through files: wine's own helper processes (the desktop, services) that
  # the program may start inherit its output and outlive it, and would hold a pipe open. Its standard
  # output is shown as it is; wine's error channel goes with standard error, shown when the run fails,
  # so that a failure always says what failed, even one that ends before the program writes anything.
  out=$(mktemp "$dir/run.XXXXXX")
  err=$(mktemp "$dir/err.XXXXXX")
  started=$(date +%s%N)
  status=0
  WINEDEBUG=-all,err+all timeout -k 10 "$seconds" wine "$@" </dev/null >"$out" 2>"$err" || status=$?
  elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
  cat "$out"
  what=
  if [ "$status" -eq 124 ]; then
    what="no end within $seconds s"
  elif [ "$status" -gt 128 ] && [ "$status" -lt 255 ]; then
    what="wine $(basename "$1") was killed by signal $((status - 128)) after $elapsed ms"
  elif [ "$status" -ne 0 ]; then
    what="wine $(basename "$1") ended with status $status after $elapsed ms"
  elif ! [ -s "$out" ]; then
    # Every test program ends with a summary line: a run without any output did not really run (its
    # wine server went away under it, for one, which ends the program with status 0).
    what="wine $(basename "$1") ended with status 0 after $elapsed ms without any output"
    status=1
  fi
  if [ -n "$what" ]; then
    echo "FAIL: $what"
    if [ -s "$err" ]; then
      echo "---- standard error (with wine's errors):"
      cat "$err"
    else
      echo "---- nothing on standard error"
    fi
    if ! kill -0 "$(cat "$dir/xvfb.pid" 2>/dev/null || echo 0)" 2>/dev/null; then
      echo "---- the session's display (Xvfb) is gone"
    fi
  fi
  rm -f "$out" "$err"
  exit "$status"
  ;;
cleanup)
  stop
  ;;
*)
  echo "unknown command $command" >&2
  exit 2
  ;;
esac
