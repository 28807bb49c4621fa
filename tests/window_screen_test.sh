#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# window_screen_test.sh - the window and its screen, on a virtual X display,
# looked at as a user sees them: Alt+Enter into full screen and back in both
# programs, with no window manager, with one and after one ended, the
# picture placed anew each time and the pointer staying where it was; the pointer hiding over the picture and in full screen but not
# over the borders; each program's own globe as its icon; Pause holding the
# program, the key that ends it never reaching the program and the
# recording holding the frame meanwhile; a GLOBE_SCALE larger than the
# desktop; an unreachable display that gets one line and no more.
# Usage: window_screen_test.sh BIN_DIR EARTH (the sample pair's NAME)
set -euo pipefail
bin=$1
earth=$2
. "$(dirname "$0")/xvfb.sh" 1280x1024x24
. "$(dirname "$0")/waits.sh"
screen=1280x1024

fail() { fail_watching "$@"; }

geometry_is() { xdotool getwindowgeometry "$1" 2>/dev/null | grep -q "Geometry: $2\$"; }
title_is() { [ "$(xdotool getwindowname "$1")" = "$2" ]; }
pointer_is() { [ "$("$bin/xgrab" --pointer plasmaglobe)" = "$1" ]; }
pointer_at() { xdotool getmouselocation | cut -d' ' -f1,2; }
# Keys as a user types them, into the window given the focus first (sent
# to a window without it, xdotool trips over a window manager's focus).
press() {
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key "$@"
}

# Starts PROGRAM in a window (GLOBE_* settings in the environment before
# it), its window's id in $wid.
start() {
  local program=$1
  shift
  local args=()
  [ "$program" = rawglobe ] && args=("$earth")
  env "$@" "$bin/$program" "${args[@]}" >"$work/out" 2>"$work/err" &
  pid=$!
  stop_pids+=($pid)
  wid=$("$bin/xgrab" --id "$program" $pid) ||
    fail "$program: no window appeared (what the screen holds: $(xwininfo -root -tree 2>&1 | grep -v '(has no name)' | tr -s ' \n' ' '))"
}

# Ends the program started with a key and checks it ended well.
finish() {
  kill -0 $pid 2>/dev/null || fail "$1: it ended before Escape"
  press Escape
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && fail "$1: Escape did not end it"
  local status=0
  wait $pid || status=$?
  [ $status -eq 0 ] || fail "$1: exit status $status"
}

# Where the globe shows in window NAME of W x H: its lit box, over the
# last third of a second of half a second's looks (a dark patch of plasma
# at its edge narrows one frame's; the first looks may come before the
# window is drawn anew at its new size), must sit where the 4:3 picture centred in the window puts it,
# centred across and at the picture's top, and take the share SHARE of the
# picture's width. Without SHARE, prints the share seen (the first look
# fixes it).
place() {
  "$bin/xgrab" "$1" 0.5 "$work/place.png" >"$work/samples" 2>"$work/xgrab.err" || { echo "no picture read: $(cat "$work/xgrab.err")"; return 1; }
  awk -v w="$2" -v h="$3" -v share="${4:-}" '
  $1 >= 170 && $3 >= 0 {
    if (!lit || $3 < left) left = $3
    if (!lit || $4 < top) top = $4
    if (!lit || $5 > right) right = $5
    lit = 1
  }
  END {
    if (w * 3 > h * 4) { ph = h; pw = int(h * 4 / 3) } else { pw = w; ph = int(w * 3 / 4) }
    px = int((w - pw) / 2); py = int((h - ph) / 2)
    if (!lit) { print "the window is black"; exit 1 }
    s = (right - left + 1) / pw; centre = (left + right + 1) / 2
    if (centre < px + pw * 0.49 || centre > px + pw * 0.51) {
      print "the globe is centred at x " centre ", the picture spans " px " to " px + pw; exit 1 }
    if (top < py || top > py + ph * 0.03) { print "the globe starts at y " top ", the picture at " py; exit 1 }
    if (share != "" && (s < share * 0.96 || s > share * 1.04)) {
      print "the globe takes " s " of the picture'"'"'s width, before " share; exit 1 }
    print s
  }' "$work/samples"
}

# Starts openbox, its id in $openbox_pid, and waits up to 30 s (a machine
# busy with other tests is slow) for it to manage the screen: its list of
# the windows it manages, which it makes once it has taken over those
# already there (a window mapped earlier, as soon as it has claimed the
# screen, may be missed and never shown); fails at once if it ends before.
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  openbox_pid=$!
  stop_pids+=($openbox_pid)
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK _NET_CLIENT_LIST 2>/dev/null | grep -c "window id" | grep -qx 2 && return 0
    kill -0 $openbox_pid 2>/dev/null || { echo "openbox ended: $(cat "$work/openbox.log")" >&2; return 1; }
    sleep 0.1
  done
  kill $openbox_pid 2>/dev/null
  return 1
}

# Alt+Enter both ways, in both programs, first with no window manager.
for wm in none openbox; do
  if [ $wm = openbox ]; then
    start_openbox || start_openbox || fail "openbox did not start: $(tr '\n' ' ' <"$work/openbox.log")"
  fi
  for program in plasmaglobe rawglobe; do
    what="$program, window manager $wm"
    start $program GLOBE_SCALE=2
    wait_until geometry_is "$wid" 640x480 || fail "$what: the window is not 640x480"
    share=$(place $program 640 480) || fail "$what, in a window: $share"
    # The pointer over the window stays where it is on the screen.
    xdotool mousemove --window "$wid" 500 400
    pointer=$(pointer_at)
    press alt+Return
    wait_until geometry_is "$wid" $screen || fail "$what: Alt+Enter did not fill the screen"
    why=$(place $program 1280 1024 "$share") || fail "$what, full screen: $why"
    [ "$(pointer_at)" = "$pointer" ] || fail "$what: the pointer moved from $pointer to $(pointer_at) into full screen"
    press alt+Return
    wait_until geometry_is "$wid" 640x480 || fail "$what: a second Alt+Enter did not give the window back"
    why=$(place $program 640 480 "$share") || fail "$what, back in a window: $why"
    [ "$(pointer_at)" = "$pointer" ] || fail "$what: the pointer moved from $pointer to $(pointer_at) out of full screen"
    # Its icon is its own globe: the plasma's blue, or the Earth's colours;
    # the Earth's white pole keeps a dark edge on a white panel.
    # (It is made once the globe has turned for a second, which a slow
    # build, a sanitized one say, takes long to do: until then the window
    # may show another.)
    wait_until sh -c "'$bin/xgrab' --icon $program | grep -qv 'no icon'" || fail "$what: no icon"
    blue=$([ $program = plasmaglobe ] && echo 1 || echo 0)
    own_icon() { "$bin/xgrab" --icon $program | awk -v blue=$blue '{ exit !($1 == 256 && $6 == blue && $7 < 180) }'; }
    wait_until own_icon ||
      fail "$what: the icon is not its own globe (width height clear-corners opaque-centre colours blue edge: $("$bin/xgrab" --icon $program))"
    finish "$what"
  done
done
# openbox ends, leaving its claim on the root behind, naming a window that
# has gone (the X server is never reset): the runs below are without a
# window manager again, and their Alt+Enter fills the screen all the same.
kill $openbox_pid
wait $openbox_pid 2>/dev/null || true
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox took its claim on the root with it"

# The pointer, on the program's own clock (GLOBE_CLOCK=virtual runs it
# through many seconds of that clock in each of ours); the window is made
# wider than the picture, for a border beside it.
start plasmaglobe GLOBE_SCALE=2 GLOBE_CLOCK=virtual
xdotool windowsize "$wid" 800 480
wait_until geometry_is "$wid" 800x480 || fail "the window did not take 800x480"
xdotool mousemove --window "$wid" 400 240
wait_until pointer_is hidden || fail "the pointer did not hide over the picture"
xdotool mousemove --window "$wid" 20 240
wait_until pointer_is shown || fail "moving did not show the pointer again"
sleep 1
pointer_is shown || fail "the pointer hid over the border beside the picture"
press alt+Return
wait_until geometry_is "$wid" $screen || fail "Alt+Enter did not fill the screen"
xdotool mousemove --window "$wid" 640 5   # over the border above the picture
wait_until pointer_is hidden || fail "the pointer did not hide in full screen"

# By now the globe has turned for more than a second: it is the icon,
# 256 px square, round (clear corners, an opaque centre), in many colours
# and the plasma's blue alone, with a dark edge on a white panel.
icon=$("$bin/xgrab" --icon plasmaglobe) || fail "no icon: $icon"
echo "$icon" | awk '{ exit !($1 == 256 && $2 == 256 && $3 == 4 && $4 == 1 && $5 >= 16 && $6 == 1 && $7 < 180) }' ||
  fail "the icon is no plasma globe (width height clear-corners opaque-centre colours blue edge: $icon)"
finish "the pointer's run"

# Pause: the title says so, the picture holds, the key that ends the pause
# never reaches plasmaglobe (any key would end it), and the run then draws
# the same frames as one never paused: its last one is the same picture.
# The recording holds the paused frame for as long as the pause lasted.
paused="plasmaglobe (paused: any key goes on; recording $work/pause.gif)"
set_time=GLOBE_TIME=1766200000
start plasmaglobe GLOBE_SCALE=1 GLOBE_FRAMES=350 $set_time GLOBE_RECORD="$work/pause.gif" \
  GLOBE_SCREENSHOT="$work/paused.png"
sleep 0.5
press Pause
wait_until title_is "$wid" "$paused" || fail "the title does not say paused: $(xdotool getwindowname "$wid")"
"$bin/xgrab" "$paused" 2 >"$work/samples" 2>/dev/null || fail "the paused window cannot be read"
[ "$(cut -d' ' -f2- "$work/samples" | sort -u | wc -l)" -eq 1 ] ||
  fail "the picture moved while paused: $(head -c 400 "$work/samples")"
press a
wait_until title_is "$wid" "plasmaglobe (recording $work/pause.gif)" || fail "a key did not end the pause"
"$bin/xgrab" plasmaglobe 0.5 >"$work/samples" 2>/dev/null || fail "the window cannot be read after the pause"
[ "$(cut -d' ' -f2 "$work/samples" | sort -u | wc -l)" -gt 1 ] || fail "the picture stands still after the pause"
for _ in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
status=0
wait $pid || status=$?
[ $status -eq 0 ] || fail "the paused run: exit status $status"
grep -qx 'Texture map: Zendrel/Corvanex' "$work/out" || fail "the paused run printed no banner"
env GLOBE_VIDEO=none GLOBE_CLOCK=virtual GLOBE_FRAMES=350 $set_time GLOBE_SCREENSHOT="$work/straight.png" \
  "$bin/plasmaglobe" >/dev/null </dev/null
cmp -s "$work/paused.png" "$work/straight.png" || fail "the paused run's last frame differs from an unpaused run's"
longest=$("$bin/gifdelays" "$work/pause.gif" | sort -n | tail -n 1) || fail "the recording does not decode"
[ "$longest" -ge 150 ] || fail "the recording held no frame through the 2 s pause (longest $longest cs)"

# A scale larger than the desktop opens the largest window that fits.
start rawglobe GLOBE_SCALE=10
wait_until geometry_is "$wid" 1280x960 || fail "GLOBE_SCALE=10 did not open 1280x960: $(xdotool getwindowgeometry "$wid")"
finish "GLOBE_SCALE=10"

# An unreachable display: the one line about it, nothing from the libraries.
nowhere=(env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY DISPLAY=:9876 GLOBE_FRAMES=2)
"${nowhere[@]}" "$bin/plasmaglobe" </dev/null >"$work/out" 2>"$work/err" || fail "headless fallback: status $?"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^plasmaglobe: no window can be opened' "$work/err" ||
  fail "the fallback said more than its line: $(cat "$work/err")"
status=0
"${nowhere[@]}" GLOBE_VIDEO=window "$bin/plasmaglobe" </dev/null >"$work/out" 2>"$work/err" || status=$?
[ $status -eq 1 ] || fail "GLOBE_VIDEO=window on no display: status $status"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^plasmaglobe: cannot open a window' "$work/err" ||
  fail "GLOBE_VIDEO=window on no display said more than its line: $(cat "$work/err")"
echo "window screen test passed"
