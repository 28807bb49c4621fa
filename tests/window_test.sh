#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# window_test.sh - plasmaglobe in a real window on a virtual X display: the
# window opens with the 4:3 picture; Ctrl+F5 writes a screenshot and Ctrl+F6
# starts and stops a recording, which the title names while it runs,
# neither key reaching the program; a key sent to
# it ends the program with the banner and status 0. Every key of the
# console's key table, pressed in a window, reaches the program as the table
# says. Then the example's fade in, which polls no keyboard, shows in its
# window step by step.
# Usage: window_test.sh BIN_DIR EARTH (the sample pair's NAME)
set -euo pipefail
bin=$1
earth=$2
. "$(dirname "$0")/xvfb.sh" 1280x1024x24

fail() { echo "FAIL: $*"; cat "$work/out" "$work/err" 2>/dev/null; exit 1; }

# Presses KEY in the window called NAME: the one there now, since a window
# can be made anew as it opens (to suit its renderer); again if that one
# went away meanwhile. A key that ends the program may close the window as
# it is sent, and xdotool then lets the key go to a window no longer
# there, not to the X server, which (never reset) would repeat the key into
# the next window: the server is told it is up again. What the key did is
# the test's to check.
press() {
  local name=$1 key=$2 w sent=
  for _ in $(seq 20); do
    w=$(xdotool search --onlyvisible --name "^$name( \\(.*\\))?\$" 2>/dev/null | tail -n 1 || true)
    [ -z "$w" ] && [ -n "$sent" ] && { xdotool keyup "$key"; return 0; }
    [ -n "$w" ] && { sent=1; xdotool key --window "$w" "$key" 2>/dev/null && { xdotool keyup "$key"; return 0; }; }
    sleep 0.1
  done
  fail "cannot press $key in $name"
}

mkdir "$work/run"
(cd "$work/run" && exec env GLOBE_SCALE=2 "$bin/plasmaglobe") >"$work/out" 2>"$work/err" &
pid=$!
stop_pids+=($pid)
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^plasmaglobe$' | head -n 1) || fail "no window appeared"
geometry=$(xdotool getwindowgeometry "$wid")
echo "$geometry" | grep -q 'Geometry: 640x480' || fail "window is not 640x480 at scale 2: $geometry"
wait_frames plasmaglobe 35 $pid || fail "plasmaglobe ended before a key was pressed"

press plasmaglobe ctrl+F5
press plasmaglobe ctrl+F6
# While it records, the title says where to.
for _ in $(seq 50); do [ "$(xdotool getwindowname "$wid")" = "plasmaglobe (recording globe-0001.gif)" ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$wid")" = "plasmaglobe (recording globe-0001.gif)" ] ||
  fail "the title does not say it records: $(xdotool getwindowname "$wid")"
wait_frames plasmaglobe 35 $pid || fail "plasmaglobe ended as it recorded"   # half a second of frames
press plasmaglobe ctrl+F6
for _ in $(seq 50); do [ "$(xdotool getwindowname "$wid")" = plasmaglobe ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$wid")" = plasmaglobe ] || fail "the title still says: $(xdotool getwindowname "$wid")"
for _ in $(seq 100); do [ -s "$work/run/globe-0001.gif" ] && [ -s "$work/run/globe-0001.png" ] && break; sleep 0.1; done
kill -0 $pid 2>/dev/null || fail "a capture key ended plasmaglobe"
[ -s "$work/run/globe-0001.png" ] || fail "Ctrl+F5 wrote no globe-0001.png"
[ -s "$work/run/globe-0001.gif" ] || fail "Ctrl+F6 wrote no globe-0001.gif"
grep -q 'globe-0001.png' "$work/err" || fail "no line says where the screenshot went"
grep -q 'globe-0001.gif' "$work/err" || fail "no line says where the recording went"
head -c 6 "$work/run/globe-0001.gif" | grep -q '^GIF89a' || fail "globe-0001.gif is no GIF"
: >"$work/err"
press plasmaglobe space
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "a key did not end plasmaglobe"; }
status=0; wait $pid || status=$?
[ $status -eq 0 ] || fail "exit status $status"
grep -qx 'Texture map: Zendrel/Corvanex' "$work/out" || fail "no banner"
[ ! -s "$work/err" ] || fail "unexpected messages: $(cat "$work/err")"

# Each key of the table as X names it, pressed in key_echo's window: what
# the program reads must be the table's codes, key after key.
declare -A keysym=([Return]=Return ["Keypad Enter"]=KP_Enter [Escape]=Escape [Backspace]=BackSpace [Tab]=Tab
                   [Home]=Home [Up]=Up [PageUp]=Prior [Left]=Left [Right]=Right [End]=End [Down]=Down
                   [PageDown]=Next [Insert]=Insert [Delete]=Delete)
for n in $(seq 12); do keysym[F$n]=F$n; done
"$bin/key_echo" --table >"$work/table"
(cd "$work/run" && exec env GLOBE_SCALE=1 "$bin/key_echo") >"$work/out" 2>"$work/err" &
pid=$!
stop_pids+=($pid)
timeout 20 xdotool search --sync --onlyvisible --name '^key_echo$' >/dev/null || fail "no key_echo window appeared"
expected=
while IFS=$'\t' read -r window _ shift codes; do
  key=${keysym[$window]:-}
  [ -n "$key" ] || fail "the test knows no X name for the table's $window"
  [ "$shift" = 1 ] && key=shift+$key
  press key_echo "$key"
  expected+="$codes "
done <"$work/table"
press key_echo q
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "q did not end key_echo"; }
wait $pid || fail "key_echo: exit status $?"
got=$(tr '\n' ' ' <"$work/out")
[ "$got" = "$expected" ] || fail "the window's keys gave: $got
the table says:       $expected"

# Read as fast as the display allows while earthfade fades in from black
# (65 frames, 0.93 s): it must grow brighter through several steps on the
# way to full colour, never darker.
(cd "$work/run" && exec env GLOBE_SCALE=1 "$bin/earthfade" "$earth") >"$work/out" 2>"$work/err" &
pid=$!
stop_pids+=($pid)
"$bin/xgrab" earthfade 2 "$work/fade.png" >"$work/samples" 2>"$work/wid" || fail "no earthfade window"
wid=$(cat "$work/wid")
press earthfade Escape
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "Escape did not end earthfade"; }
status=0; wait $pid || status=$?
[ $status -eq 0 ] || fail "earthfade: exit status $status"
awk '{ v[NR] = $2; if ($2 > max) max = $2 }
     END {
       if (max < 20) { print "the window stayed black"; exit 1 }
       steps = 0; last = -1
       for (i = 1; i <= NR && v[i] < 0.9 * max; ++i) {
         if (v[i] + 0.5 < last) { print "darker again at sample " i ": " v[i] " after " last; exit 1 }
         if (v[i] > 0.05 * max && v[i] > last + 0.5) ++steps
         if (v[i] > last) last = v[i]
       }
       if (steps < 5) { print "only " steps " steps of the fade were seen"; exit 1 }
     }' "$work/samples" || fail "the fade did not show in the window: $(tr '\n' ' ' <"$work/samples" | head -c 600)"
echo "window test passed"
