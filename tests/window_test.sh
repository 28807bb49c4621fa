#!/usr/bin/env bash
# window_test.sh - plasmaglobe in a real window on a virtual X display: the
# window opens with the 4:3 picture; Ctrl+F5 writes a screenshot and Ctrl+F6
# starts and stops a recording, neither reaching the program; a key sent to
# it ends the program with the banner and status 0. Usage: window_test.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT

# A free display of our own: Xvfb writes the number it took.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
unset WAYLAND_DISPLAY GLOBE_VIDEO GLOBE_FRAMES

fail() { echo "FAIL: $*"; cat "$work/out" "$work/err" 2>/dev/null; exit 1; }

mkdir "$work/run"
(cd "$work/run" && exec env GLOBE_SCALE=2 "$bin/plasmaglobe") >"$work/out" 2>"$work/err" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^plasmaglobe$' | head -n 1) || fail "no window appeared"
geometry=$(xdotool getwindowgeometry "$wid")
echo "$geometry" | grep -q 'Geometry: 640x480' || fail "window is not 640x480 at scale 2: $geometry"
sleep 1
kill -0 $pid 2>/dev/null || fail "plasmaglobe ended before a key was pressed"

xdotool key --window "$wid" ctrl+F5
xdotool key --window "$wid" ctrl+F6
sleep 1
xdotool key --window "$wid" ctrl+F6
for _ in $(seq 50); do [ -s "$work/run/globe-0001.gif" ] && break; sleep 0.1; done
kill -0 $pid 2>/dev/null || fail "a capture key ended plasmaglobe"
[ -s "$work/run/globe-0001.png" ] || fail "Ctrl+F5 wrote no globe-0001.png"
[ -s "$work/run/globe-0001.gif" ] || fail "Ctrl+F6 wrote no globe-0001.gif"
grep -q 'globe-0001.png' "$work/err" || fail "no line says where the screenshot went"
grep -q 'globe-0001.gif' "$work/err" || fail "no line says where the recording went"
head -c 6 "$work/run/globe-0001.gif" | grep -q '^GIF89a' || fail "globe-0001.gif is no GIF"
: >"$work/err"
xdotool key --window "$wid" space
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "a key did not end plasmaglobe"; }
status=0; wait $pid || status=$?
[ $status -eq 0 ] || fail "exit status $status"
grep -qx 'Texture map: Zendrel/Corvanex' "$work/out" || fail "no banner"
[ ! -s "$work/err" ] || fail "unexpected messages: $(cat "$work/err")"
echo "window test passed"
