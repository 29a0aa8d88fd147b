#!/usr/bin/env bash
# The Linux host really starts the engine, the module and the window under an X server: the window is
# titled and sized as set up, follows Ctrl+2 on the shell, comes back where it was moved to, and the
# process exits 0 when the window is closed. From the moment it is mapped the window shows the page
# background, never black or white.
set -euo pipefail
host=$1
tool=$2
shots=${3:-}
work=$(mktemp -d)
xvfb_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/client.log" ] && cat "$work/client.log"; exit 1; }

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
       XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

start_client() {
  "$host" >"$work/client.log" 2>&1 &
  client_pid=$!
}
stop_client() {
  "$tool" close "Quorvel PC" || fail "no window to close"
  local rc=0
  for _ in $(seq 300); do kill -0 "$client_pid" 2>/dev/null || break; sleep 0.1; done
  # A client still running 30 s after the close is a failure to report, not a wait without end (a loaded
  # machine can take seconds to end a process).
  kill -0 "$client_pid" 2>/dev/null && fail "the client still runs 30 s after its window was closed"
  wait "$client_pid" || rc=$?
  client_pid=""
  [ "$rc" -eq 0 ] || fail "exit code $rc after closing the window"
}
geometry() { "$tool" find "Quorvel PC" 30000 | cut -f2; }
title() { "$tool" find "Quorvel PC" 30000 | cut -f1; }

# First start: the sign-in route, centred at 1280x820. The first pixel seen is the theme's background,
# whether or not the first frame is drawn yet (the corner is background in both).
start_client
[ "$(title)" = "Quorvel PC" ] || fail "title: $(title)"
first_pixel=$("$tool" pixel "Quorvel PC" 8 8)
[ "$first_pixel" = "0b1622" ] || fail "first pixel: $first_pixel"
# Set up by the module right after the host shows the window: look until it settles.
for _ in $(seq 450); do [ "$(geometry)" = "160 90 1280 820" ] && break; sleep 0.1; done
[ "$(geometry)" = "160 90 1280 820" ] || fail "first geometry: $(geometry)"
[ -n "$shots" ] && sleep 1 && import -window root "$shots/host_login.png" || true
# The client listens to window events only once its start-up has shown and focused the window, and hears of
# a move in its own time: move until its debounced save says it has seen the move.
saved() { grep -q '"1100.0"' "$HOME/Documents/qvl_store.json" 2>/dev/null; }
for _ in $(seq 30); do
  "$tool" move "Quorvel PC" 30 40 1090 750
  sleep 0.2
  "$tool" move "Quorvel PC" 40 50 1100 760
  for _ in $(seq 20); do saved && break 2; sleep 0.1; done
done
[ "$(geometry)" = "40 50 1100 760" ] || fail "moved geometry: $(geometry)"
grep -q '"1100.0"' "$HOME/Documents/qvl_store.json" || fail "the moved window was not saved"
stop_client

# Second start: back where it was.
start_client
# The module restores the saved bounds on its own schedule, around the host's first-frame show.
for _ in $(seq 450); do [ "$(geometry)" = "40 50 1100 760" ] && break; sleep 0.1; done
[ "$(geometry)" = "40 50 1100 760" ] || fail "restored geometry: $(geometry)"
stop_client

# With a session token the shell shows; Ctrl+2 switches to the chat tab and retitles the window.
support="$XDG_DATA_HOME/com.kesh/qvl_windows"
mkdir -p "$support"
printf 'token-1' >"$support/session.token"
chmod 600 "$support/session.token"
start_client
[ "$(title)" = "Quorvel PC" ] || fail "shell title before a tab change: $(title)"
# The key goes to the focused window; on a busy machine focus can come late, so type again until seen.
for _ in $(seq 30); do
  "$tool" key "Quorvel PC" 2 ctrl
  for _ in $(seq 10); do [ "$(title)" = "Quorvel PC · 聊天" ] && break 2; sleep 0.1; done
done
[ "$(title)" = "Quorvel PC · 聊天" ] || fail "title after Ctrl+2: $(title)"
[ -n "$shots" ] && sleep 0.5 && import -window root "$shots/host_shell.png" || true
stop_client
echo "host test passed"
