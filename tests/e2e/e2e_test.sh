#!/usr/bin/env bash
# The real program signs in end to end: a development build of host, engine and module under an X server,
# against the local backend, goes from the QR code to the shell, authenticates its realtime connection and
# writes its store, token and chat cache; opens a user's profile card from the global search; likes and
# comments on a post in the feed and publishes one with two images picked in the file dialog (each uploaded
# to object storage before the post is added); marks the follow notices read and opens the new post from the
# comment notice that a demo friend's comment on it brings; accepts a friend request, follows from a profile
# card, sends a text and recalls it; edits the nickname and buys in the mall until the order shows paid; with
# a backend that answers HTTP 500 it stays on the sign-in page.
# Either way closing the window ends the program with exit code 0.
set -euo pipefail
host=$1
backend=$2
tool=$3
port=$4
out=${5:-.}
base="http://127.0.0.1:$port"
work=$(mktemp -d)
xvfb_pid=""
client_pid=""
backend_pid=""
started=$(date +%s%N)
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in client.log backend.log; do [ -f "$work/$f" ] && { echo "---- $f"; tail -n 80 "$work/$f"; }; done
  exit 1
}
elapsed() { local ms=$((($(date +%s%N) - started) / 1000000)); printf '%d.%d' $((ms / 1000)) $((ms % 1000 / 100)); }
step() { echo "[$(elapsed) s] $*"; }
# wait_for <tenths of a second> <command...>: true as soon as the command succeeds. The limit is given for a
# quiet machine and tripled: it returns as soon as the command succeeds, and a loaded one can be much slower.
wait_for() {
  local n=$(($1 * 3))
  shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# more_than <n> <command...>: true when the number the command prints is above n. Give it to wait_for as a
# command, so that the number is read again on every try.
more_than() { local n=$1; shift; [ "$("$@")" -gt "$n" ]; }
shot() { import -window root "$out/$1" 2>/dev/null || echo "(no screenshot $1)"; }

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
# No desktop portal (no session bus at all): the client's own file dialog, drawn inside the window, where
# the run types a path into its path bar.
unset QT_QPA_PLATFORMTHEME
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"

start_backend() {
  "$backend" --port "$port" --push-interval 0 "$@" >"$work/backend.log" 2>&1 </dev/null &
  backend_pid=$!
  wait_for 100 grep -q "ready" "$work/backend.log" || fail "backend did not start on port $port"
}
stop_backend() {
  kill "$backend_pid" 2>/dev/null || true
  wait "$backend_pid" 2>/dev/null || true
  backend_pid=""
}
start_client() {
  local home=$work/$1
  export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
         XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
  mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  "$host" >"$work/client.log" 2>&1 &
  client_pid=$!
  # A window that goes away while the tool looks (the engine's start-up ones) only means: look again.
  wait_for 100 find_window || fail "no window"
}
stop_client() {
  "$tool" close "Quorvel PC" || fail "no window to close"
  local rc=0
  wait_for 100 bash -c "! kill -0 $client_pid 2>/dev/null" || true
  wait "$client_pid" || rc=$?
  client_pid=""
  [ "$rc" -eq 0 ] || fail "exit code $rc after closing the window"
}
find_window() { "$tool" find "Quorvel PC" 2000 >/dev/null 2>&1; }
confirm_polled_code() {
  curl -s -m 5 -X POST "$base/__dev/qr/confirm" | grep -q '"changed":[1-9]'
}

# ---- Sign-in through the QR code, to the shell. The backend confirms only when told to; a demo friend
# comments on a published post a second later.
start_backend --qr-scan-after -1 --qr-confirm-after -1 --comment-after 1
start_client good
step "window shown"
wait_for 300 grep -q "GET /app/qrLogin/status" "$work/backend.log" || fail "the sign-in page never polled its QR code"
step "QR code shown and polled"
sleep 0.5
shot e2e_login.png
wait_for 100 confirm_polled_code || fail "no polled QR session to confirm"
step "QR sign-in confirmed"
wait_for 300 grep -q "GET /app/user/getInfo → 200" "$work/backend.log" || fail "no user information after the sign-in"
wait_for 300 grep -qF "📡 [WS] ✅ 鉴权成功" "$work/client.log" || fail "the realtime connection did not authenticate"
grep -q "realtime #[0-9]* authenticated" "$work/backend.log" || fail "the backend saw no realtime authentication"
step "realtime connection authenticated"
support="$XDG_DATA_HOME/com.kesh/qvl_windows"
store="$HOME/Documents/qvl_store.json"
wait_for 100 grep -q '"user_id"' "$store" || fail "the store holds no user_id: $(cat "$store" 2>/dev/null)"
wait_for 100 test -s "$support/session.token" || fail "no session token file"
[ "$(stat -c %a "$support/session.token")" = "600" ] || fail "the token file is not owner-only"
if grep -q "$(cat "$support/session.token")" "$store"; then fail "the token is in the store in the clear"; fi
wait_for 100 test -s "$support/chat_cache.db" || fail "no chat cache file"
tables=$(sqlite3 "$support/chat_cache.db" "SELECT group_concat(name) FROM sqlite_master WHERE type='table'" 2>&1) || true
case "$tables" in *messages*conversations*|*conversations*messages*) ;; *) fail "chat cache tables: $tables";; esac
sleep 1
title=$("$tool" find "Quorvel PC" 5000 2>/dev/null | cut -f1) || true
shot e2e_shell.png
step "shell shown (window \"$title\"), store, token and chat cache written"

# ---- The demo user has unread chats: the chat entry of the rail shows its red badge from the start, before
# the chat tab is ever opened (a point of the badge right of its number, in the 1280x820 window).
chat_badge_shown() { [ "$("$tool" pixel "Quorvel PC" 61 128)" = "ff4d4f" ]; }
wait_for 100 chat_badge_shown || fail "no unread badge on the chat entry before the chat tab was opened"
step "chat badge shown before the chat tab was opened"

# ---- Ctrl+F: the global search finds the demo users, and a user hit opens that user's profile card above
# the dialog. Points are of the 1280x820 window.
"$tool" key "Quorvel PC" f ctrl
sleep 0.5
"$tool" key "Quorvel PC" q
"$tool" key "Quorvel PC" Return
wait_for 100 grep -qF 'POST /app/dynamic/search → 200' "$work/backend.log" || fail "Ctrl+F and Enter sent no search"
sleep 1
shot e2e_search.png
step "search dialog shows its hits"
"$tool" click "Quorvel PC" 423 300 # the first user hit, 小Q助手 (ID 10014)
wait_for 100 grep -qF 'GET /app/user/getUserInfo?userId=10014 → 200' "$work/backend.log" || fail "the user hit opened no profile card"
sleep 1
shot e2e_search_card.png
step "profile card opened from the search"
"$tool" click "Quorvel PC" 823 157 # the card's close button (top right of the 420 x 560 card)
sleep 0.5
"$tool" key "Quorvel PC" Escape # then the search dialog under it
sleep 0.5
shot e2e_search_closed.png

# ---- The feed tab: a like and a comment on the first post, then a post with two images. Points are of the
# first demo post (林小雨's, three pictures) and of the publish dialog, centred in the window.
pixel_is() { [ "$("$tool" pixel "Quorvel PC" "$1" "$2")" = "$3" ]; }
"$tool" key "Quorvel PC" 1 ctrl
wait_for 100 grep -q "GET /app/dynamic/list?pageNum=1.* → 200" "$work/backend.log" || fail "the feed loaded no posts"
sleep 1
pixel_is 123 618 ff4d6a && fail "the first post is liked already"
"$tool" click "Quorvel PC" 130 619 # the like action under the first post
wait_for 100 grep -qF 'GET /app/dynamic/likeDynamic?dynamicId=2001 → 200' "$work/backend.log" || fail "the like was not sent"
wait_for 50 pixel_is 123 618 ff4d6a || fail "the like's heart did not turn red"
shot e2e_feed_liked.png
step "post liked"
"$tool" click "Quorvel PC" 180 117 # the first card's text (its one line under the name): opens the post in the detail pane
wait_for 100 grep -qF 'GET /app/dynamic/commentList?dynamicId=2001 → 200' "$work/backend.log" || fail "the post's detail loaded no comments"
sleep 0.5
comment_lists() { grep -cF 'GET /app/dynamic/commentList?dynamicId=2001 → 200' "$work/backend.log" || true; }
lists_before=$(comment_lists)
"$tool" click "Quorvel PC" 870 788 # the detail pane's comment box
"$tool" type "Quorvel PC" "nice shot from e2e"
"$tool" key "Quorvel PC" Return
wait_for 100 grep -qF 'POST /app/dynamic/addComment → 200' "$work/backend.log" || fail "the comment was not sent"
wait_for 100 more_than "$lists_before" comment_lists || fail "the comments were not reloaded"
sleep 1
shot e2e_feed_commented.png
step "comment sent"
# Two small pictures, picked one at a time in the file dialog: Ctrl+L selects its path bar, Enter takes the file.
printf %s 'iVBORw0KGgoAAAANSUhEUgAAAEAAAAAwCAIAAAAuKetIAAAAQ0lEQVR42u3PQQkAAAgEsGtnB9MbxQp+hcEKLNP1WgQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQErhaTvQ0P4GqCKQAAAABJRU5ErkJggg==' | base64 -d >"$work/a.png"
printf %s 'iVBORw0KGgoAAAANSUhEUgAAAEAAAAAwCAIAAAAuKetIAAAAQ0lEQVR42u3PQQkAAAgEsGtmROsZxwp+hcEKLNXzWgQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQErhaxuMkeUsAmGAAAAABJRU5ErkJggg==' | base64 -d >"$work/b.png"
pick_image() { # <picture> <the add tile's x> <the picture's colour>
  "$tool" click "Quorvel PC" "$2" 404 # 添加图片
  wait_for 150 pixel_is 300 600 142536 || fail "no file dialog" # its side column, left of the publish dialog
  "$tool" key "Quorvel PC" l ctrl
  sleep 0.3
  "$tool" type "Quorvel PC" "$work/$1"
  "$tool" key "Quorvel PC" Return
  wait_for 100 pixel_is "$2" 404 "$3" || fail "$1 was not added to the post"
}
topic_lists() { grep -c "GET /app/dynamic/topics.* → 200" "$work/backend.log" || true; }
topics_before=$(topic_lists)
"$tool" click "Quorvel PC" 500 22 # 发布 above the list
wait_for 100 more_than "$topics_before" topic_lists || fail "the publish dialog did not open (no topic list)"
sleep 0.5
"$tool" type "Quorvel PC" "two pictures from e2e"
pick_image a.png 378 e05a47 # the add tile, then the first picture where it was
pick_image b.png 466 3f8fd8
shot e2e_publish.png
before=$(wc -l <"$work/backend.log")
"$tool" click "Quorvel PC" 891 686 # the dialog's 发布
wait_for 100 grep -qF 'POST /app/dynamic/add → 200' "$work/backend.log" || fail "the post was not added"
uploads=$(tail -n +"$((before + 1))" "$work/backend.log" | sed -nE \
  -e 's/.*POST \/app\/oss\/presign → 200.*/presign/p' -e 's/.*PUT \(object storage\) [0-9]+-([ab]\.png) → 200.*/PUT \1/p' \
  -e 's/.*POST \/app\/dynamic\/add → 200.*/add/p' | paste -sd ' ')
[ "$uploads" = "presign PUT a.png presign PUT b.png add" ] || fail "uploads and post out of order: $uploads"
wait_for 100 grep -q "GET /__dev/files/[0-9]*-b.png → 200" "$work/backend.log" || fail "the new post's pictures were not shown"
sleep 1
shot e2e_published.png
step "post with two pictures published"

# ---- The notices tab marks its follows read and the category's badge goes; the comment on the new post
# is the newest comment notice, and it opens the post in the feed tab.
"$tool" key "Quorvel PC" 5 ctrl
wait_for 100 grep -qF 'noticeList?pageNum=1&pageSize=20&type=2 → 200' "$work/backend.log" || fail "the notices tab loaded no list"
sleep 1
[ "$("$tool" pixel "Quorvel PC" 230 33)" = "ff4d4f" ] || fail "no unread badge on the follow category"
"$tool" click "Quorvel PC" 174 789
wait_for 100 grep -qF 'readAllNotice?type=2 → 200' "$work/backend.log" || fail "read-all sent no request"
sleep 0.5
[ "$("$tool" pixel "Quorvel PC" 230 33)" != "ff4d4f" ] || fail "the follow badge stayed after read-all"
shot e2e_notices.png
step "notices tab: all follows read, their badge gone"
wait_for 100 grep -q "commented on post [0-9]* (notice [0-9]*)" "$work/backend.log" || fail "no demo comment on the new post"
post_id=$(sed -nE 's/.*commented on post ([0-9]+) \(notice ([0-9]+)\).*/\1/p' "$work/backend.log" | tail -n1)
notice_id=$(sed -nE 's/.*commented on post ([0-9]+) \(notice ([0-9]+)\).*/\2/p' "$work/backend.log" | tail -n1)
"$tool" click "Quorvel PC" 153 80 # 评论, the second category
wait_for 100 grep -qF 'noticeList?pageNum=1&pageSize=20&type=3 → 200' "$work/backend.log" || fail "the comment notices were not loaded"
sleep 1
shot e2e_notice_comment.png
"$tool" click "Quorvel PC" 700 82 # the first (newest) notice
wait_for 100 grep -qF "GET /app/dynamic/detail?id=$post_id → 200" "$work/backend.log" || fail "the notice did not open post $post_id"
wait_for 100 grep -qF "GET /app/announcement/readNotice?id=$notice_id → 200" "$work/backend.log" || fail "the notice was not marked read"
wait_for 100 "$tool" find "Quorvel PC · 首页" 200 >/dev/null 2>&1 || fail "the notice did not switch to the feed tab"
sleep 1
shot e2e_notice_post.png
step "comment notice opened the new post"
# ---- The people side: the contacts tab, a friend request accepted, a profile card, a follow, and
# "发消息" into the chat tab. Clicks go to fixed points of the 1280 x 820 window.
count_of() { grep -c "$1" "$work/backend.log" || true; }
"$tool" key "Quorvel PC" 3 ctrl
wait_for 100 grep -q "GET /im/friends → 200" "$work/backend.log" || fail "the contacts tab did not load the friends"
sleep 1
shot e2e_contacts.png
"$tool" click "Quorvel PC" 155 30 # 新的朋友
wait_for 100 grep -q "GET /im/friend-requests/sent → 200" "$work/backend.log" || fail "the friend requests were not loaded"
sleep 1
shot e2e_friend_requests.png
friends_before=$(count_of "GET /im/friends → 200")
"$tool" click "Quorvel PC" 773 257 # 同意 on the first received request
wait_for 100 grep -q "realtime #[0-9]* FRIEND_RESPONSE" "$work/backend.log" || fail "no FRIEND_RESPONSE reached the backend"
wait_for 100 more_than "$friends_before" count_of "GET /im/friends → 200" || fail "the friends were not reloaded"
step "friend request accepted"
"$tool" key "Quorvel PC" Escape
sleep 0.5
# The list's order depends on whether the new friend is in yet: find 子墨 by id in the search field.
"$tool" click "Quorvel PC" 330 27
for k in 1 0 0 0 3; do "$tool" key "Quorvel PC" "$k"; done
sleep 0.5
"$tool" click "Quorvel PC" 338 108 # the one row left
sleep 0.5
"$tool" click "Quorvel PC" 706 176 # 查看主页
wait_for 100 grep -q "GET /app/user/getUserInfo?userId=" "$work/backend.log" || fail "the profile card loaded no profile"
sleep 1
shot e2e_profile_card.png
"$tool" click "Quorvel PC" 497 467 # 关注 / 已关注
wait_for 100 grep -qE "GET /app/user/(follow|cancelFollow)\?" "$work/backend.log" || fail "no follow request"
step "profile card shown, follow sent"
sleep 0.5
"$tool" click "Quorvel PC" 600 467 # 发消息
wait_for 100 "$tool" find "Quorvel PC · 聊天" 200 >/dev/null 2>&1 || fail "发消息 did not switch to the chat tab"
shot e2e_chat_from_card.png
step "发消息 opened the chat tab"
# The profile card stays open over the chat tab: its close button (top right of the 420 x 560 card).
"$tool" click "Quorvel PC" 823 157
sleep 0.5
shot e2e_chat_tab.png
# A text into the open conversation: sent over the realtime connection, acknowledged, then read by the
# partner a moment later (the row goes 发送中… → 已送达 → 已读 on screen; e2e_chat_sent.png shows it).
chat_frames() { grep -c "realtime #[0-9]* CHAT$" "$work/backend.log" || true; }
chats_before=$(chat_frames)
"$tool" click "Quorvel PC" 760 791 # the message input
"$tool" type "Quorvel PC" "hello from e2e"
"$tool" key "Quorvel PC" Return
wait_for 100 more_than "$chats_before" chat_frames || fail "the text was not sent"
sleep 2.5 # the backend's read receipt follows 1.2 s after its acknowledgement
shot e2e_chat_sent.png
step "a text sent in the open conversation"
# Recalled at once: a right click on the own (light) bubble just sent opens the message menu, its last entry
# is "撤回消息", and the bubble turns into the centred grey line without a reopening.
own_bubble_y() { for y in $(seq 760 -4 80); do [ "$("$tool" pixel "Quorvel PC" 1212 "$y")" = "d6ecff" ] && { echo "$y"; return 0; }; done; return 1; }
bubble_y=$(own_bubble_y) || fail "no own bubble in the open conversation"
"$tool" click "Quorvel PC" 1212 "$bubble_y" right
sleep 0.5
shot e2e_chat_menu.png
# The menu (about 150 x 104) is kept inside the window: its last entry is 83 below its top.
menu_top=$((bubble_y < 716 ? bubble_y : 716))
"$tool" click "Quorvel PC" 1180 $((menu_top + 83))
wait_for 100 grep -qE "POST /im/messages/[^ ]+/recall → 200" "$work/backend.log" || fail "the recall was not sent"
bubble_gone() { [ "$("$tool" pixel "Quorvel PC" 1212 "$bubble_y")" != d6ecff ]; }
wait_for 20 bubble_gone || fail "the recalled bubble stayed"
shot e2e_chat_recalled.png
step "the own message recalled: the centred grey line at once"
# ---- The mine tab: a new nickname; then the mall: an order that the backend marks paid by itself.
# Points are in the window's pixels, on the demo user's card and the demo shop's first product.
"$tool" key "Quorvel PC" 4 ctrl || fail "no window for Ctrl+4"
wait_for 100 grep -q "GET /app/dynamic/myList.* → 200" "$work/backend.log" || fail "the mine tab did not load its posts"
sleep 1
"$tool" click "Quorvel PC" 276 37 || fail "no window to click"
sleep 1
"$tool" key "Quorvel PC" a ctrl
"$tool" type "Quorvel PC" kai
"$tool" key "Quorvel PC" Return
wait_for 100 grep -q "POST /app/user/updateUserName.* → 200" "$work/backend.log" || fail "the nickname was not saved"
wait_for 100 grep -q '"user_id_nickName": *"kai"' "$store" || fail "the store does not hold the new nickname"
step "nickname edited"
"$tool" click "Quorvel PC" 161 313
wait_for 100 grep -q "GET /app/product/productList.* → 200" "$work/backend.log" || fail "the mall did not load its products"
sleep 1
"$tool" click "Quorvel PC" 236 235
wait_for 100 grep -q "GET /app/product/detail.* → 200" "$work/backend.log" || fail "the product sheet did not load its variants"
sleep 1
"$tool" click "Quorvel PC" 705 775
wait_for 100 grep -q "POST /app/points/createOrder.* → 200" "$work/backend.log" || fail "no order was created"
sleep 1
shot e2e_pay_waiting.png
wait_for 200 grep -q "已支付" "$work/backend.log" || fail "the backend did not mark the order paid"
order_read_paid() { grep -A1 "RESPONSE  200  /app/points/list" "$work/client.log" | grep -q "status: 1"; }
wait_for 100 order_read_paid || fail "the payment dialog did not read the paid status"
sleep 0.5
shot e2e_pay_paid.png
step "order created and seen paid"
stop_client
step "closed with exit code 0"
stop_backend

# ---- A backend that fails every call: the sign-in page stays, with its failure text.
start_backend --fail-all-http500
start_client failing
wait_for 300 grep -q "POST /app/qrLogin/create → 500" "$work/backend.log" || fail "no QR code request"
wait_for 100 grep -q "\[QrLogin\] create" "$work/client.log" || fail "no log line of the failed QR code request"
sleep 1
shot e2e_http500.png
[ ! -s "$XDG_DATA_HOME/com.kesh/qvl_windows/session.token" ] || fail "a session token after failed calls"
if grep -qF "✅ 鉴权成功" "$work/client.log"; then fail "a realtime connection without a session"; fi
step "HTTP 500: still on the sign-in page"
stop_client
step "closed with exit code 0"
stop_backend
echo "e2e test passed in $(elapsed) s"
