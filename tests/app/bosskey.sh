#!/usr/bin/env bash
# The boss key of the real program under its own X server: with another
# program's window focused, Ctrl+Q hides the reader and brings it back; with
# the binding stored as Ctrl+Alt+H, Ctrl+Q does nothing and Ctrl+Alt+H works.
#   bosskey.sh PATH/TO/quillory
set -u
exe=${1:?usage: bosskey.sh QUILLORY}
data=$(mktemp -d)
app=; other=; xvfb=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$other" ] && kill "$other" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$data"
}
trap cleanup EXIT

# An X server of its own. It must not reset when its last client leaves: the
# reader's first connection could come while the server resets after one of
# xdotool's polls, and be refused.
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -screen 0 1280x900x24 -nolisten tcp 3>"$fifo" >"$data/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 10 n <"$fifo"; rm -f "$fifo"
[ -n "${n:-}" ] || { echo "Xvfb did not start"; cat "$data/xvfb.log"; exit 1; }
export DISPLAY=:$n XDG_DATA_HOME=$data QT_QPA_PLATFORM=xcb LANG=C.UTF-8

# The reader's own output goes with the failure: a sanitizer's report or
# Qt's last words say why it did not show.
fail() {
    echo "FAIL: $*"
    [ -s "$data/log" ] && sed 's/^/  reader: /' "$data/log" | tail -n 60
    [ -s "$data/xvfb.log" ] && sed 's/^/  Xvfb: /' "$data/xvfb.log" | tail -n 20
    exit 1
}
visible() { [ -n "$(xdotool search --onlyvisible --pid "$app" 2>/dev/null)" ]; }
# Waits up to 3 s for the reader to be shown (want=1) or hidden (want=0).
expect() {
    for _ in $(seq 1 30); do
        if visible; then [ "$1" = 1 ] && return 0; else [ "$1" = 0 ] && return 0; fi
        sleep 0.1
    done
    return 1
}
start() {
    "$exe" >"$data/log" 2>&1 &
    app=$!
    expect 1 || fail "the reader did not show"
    # Another program's window has the focus.
    xmessage "another program" &
    other=$!
    for _ in $(seq 1 30); do
        w=$(xdotool search --onlyvisible --classname xmessage 2>/dev/null | head -n 1)
        [ -n "$w" ] && break
        sleep 0.1
    done
    [ -n "${w:-}" ] || fail "no other window"
    xdotool windowfocus --sync "$w"
    sleep 0.3
}
stop() {
    kill "$app" "$other" 2>/dev/null
    wait "$app" 2>/dev/null
    app=; other=
}

start
xdotool key ctrl+q; expect 0 || fail "Ctrl+Q did not hide the reader"
xdotool key ctrl+q; expect 1 || fail "a second Ctrl+Q did not show the reader"
stop

# The binding the shortcut dialog stores for Ctrl+Alt+H.
sqlite3 "$data/Quillory/data.dat" "insert into shortcutinfo(id,ShortCut) values(1,49224)" ||
    fail "no data.dat"
start
xdotool key ctrl+q; sleep 0.5
visible || fail "Ctrl+Q still hides the reader after rebinding"
xdotool key ctrl+alt+h; expect 0 || fail "Ctrl+Alt+H did not hide the reader"
stop
echo "boss key: ok"
