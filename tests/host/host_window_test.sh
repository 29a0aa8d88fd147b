#!/usr/bin/env bash
# The Linux host under a real window manager (openbox): the window opens once, where and as it was closed.
# A window closed maximised opens maximised and stays so; a window closed at a place of its own is first
# mapped at that place and does not move; at a display scale of 150 % and 200 % on a 1920x1080 screen the
# first window, frame and title bar included, lies on the screen and its minimum size fits the screen.
set -euo pipefail
host=$1
tool=$2
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/client.log" ] && cat "$work/client.log"; exit 1; }
command -v openbox >/dev/null || fail "openbox is not installed (scripts/setup.sh)"

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is up once it has taken the root window's redirection (its check window names it).
for _ in $(seq 300); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"

new_home() {
  export HOME="$work/home$1" XDG_DATA_HOME="$work/home$1/.local/share" XDG_CONFIG_HOME="$work/home$1/.config" \
         XDG_CACHE_HOME="$work/home$1/.cache" XDG_RUNTIME_DIR="$work/runtime$1"
  mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}
store() { cat "$HOME/Documents/qvl_store.json" 2>/dev/null || true; }
start_client() {
  "$host" >"$work/client.log" 2>&1 &
  client_pid=$!
}
stop_client() {
  "$tool" close "Quorvel PC" || fail "no window to close"
  local rc=0
  for _ in $(seq 300); do kill -0 "$client_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$client_pid" 2>/dev/null && fail "the client still runs 30 s after its window was closed"
  wait "$client_pid" || rc=$?
  client_pid=""
  [ "$rc" -eq 0 ] || fail "exit code $rc after closing the window"
}
geometry() { "$tool" find "Quorvel PC" 30000 | cut -f2; }
# The places the window takes from its first mapping on, for the given milliseconds.
watch_places() { "$tool" watch "Quorvel PC" 60000 "$1"; }

# The client listens to window events only once its start-up has shown and focused the window, and hears of
# a move in its own time: move until its debounced save says it has seen the move.
move_until_saved() {
  geometry >/dev/null || fail "no window"
  for _ in $(seq 30); do
    "$tool" move "Quorvel PC" 30 40 1090 750
    sleep 0.2
    "$tool" move "Quorvel PC" 60 70 1100 760
    for _ in $(seq 20); do store | grep -q '"1100.0"' && break 2; sleep 0.1; done
  done
  store | grep -q '"1100.0"' || fail "the moved window was not saved: $(store)"
}

# 1. Closed maximised: the next start maps it maximised, and it stays maximised.
new_home 1
start_client
move_until_saved
for _ in $(seq 30); do
  "$tool" maximize "Quorvel PC"
  for _ in $(seq 20); do [ "$("$tool" state "Quorvel PC")" = "maximized" ] && break 2; sleep 0.1; done
done
[ "$("$tool" state "Quorvel PC")" = "maximized" ] || fail "the window manager did not maximise the window"
# Once the window manager has laid the maximised window out.
for _ in $(seq 50); do
  [ "$(geometry | cut -d' ' -f3)" = "1920" ] && break
  sleep 0.1
done
maximized_place=$(geometry)
stop_client
store | grep -q '"win_maximized": *1' || fail "the maximised window was not saved at its close: $(store)"
start_client
places=$(watch_places 3000)
[ "$(echo "$places" | head -1)" = "$maximized_place" ] ||
  fail "first mapped at $(echo "$places" | head -1), not maximised at $maximized_place (places: $places)"
[ "$(echo "$places" | sort -u | wc -l)" -eq 1 ] || fail "the maximised window moved: $places"
[ "$("$tool" state "Quorvel PC")" = "maximized" ] || fail "not maximised after the start"
grep -q '最大化=true' "$work/client.log" || fail "the restore did not log the maximised state"
stop_client

# 2. Closed at a place of its own: the next start maps it there first, and it does not move.
new_home 2
start_client
move_until_saved
saved_place=$(geometry)
stop_client
start_client
places=$(watch_places 3000)
[ "$(echo "$places" | head -1)" = "$saved_place" ] ||
  fail "first mapped at $(echo "$places" | head -1), not at the saved $saved_place (places: $places)"
[ "$(echo "$places" | sort -u | wc -l)" -eq 1 ] || fail "the restored window moved: $places"
stop_client

# 3. A first start at 150 % and at 200 %: the frame lies on the 1920x1080 screen, and so does the minimum.
for scale in 1.5 2; do
  new_home "scale$scale"
  QT_SCALE_FACTOR=$scale start_client
  geometry >/dev/null || fail "no window at scale $scale"
  # Once the window manager has framed it (the frame is larger than the window).
  for _ in $(seq 100); do
    [ "$("$tool" frame "Quorvel PC" | cut -d' ' -f4)" != "$(geometry | cut -d' ' -f4)" ] && break
    sleep 0.1
  done
  read -r fx fy fw fh <<<"$("$tool" frame "Quorvel PC")"
  [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le 1920 ] && [ $((fy + fh)) -le 1080 ] ||
    fail "at scale $scale the frame $fx $fy $fw $fh is not on the 1920x1080 screen"
  read -r mw mh <<<"$("$tool" minsize "Quorvel PC")"
  [ "$mw" -gt 0 ] && [ "$mw" -le 1920 ] && [ "$mh" -gt 0 ] && [ "$mh" -le 1080 ] ||
    fail "at scale $scale the minimum size $mw x $mh does not fit the screen"
  stop_client
done
echo "host window test passed"
