#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# saver_screen_test.sh - globesaver on a virtual X display as screensavers
# run it. In a window of our own (-window-id): the globe where the 4:3
# picture puts it, turning, laid out anew when the window changes size;
# no title, icon or pointer of its own, no key taken; SIGTERM in the middle
# of frames ends it at once, with status 143, nothing said and nothing left
# behind, and so does its window taken away. Then the real XScreenSaver, run as a user of its own
# (nobody, when the test is root) with a home of its own: activated, it
# runs globesaver on the whole screen, where the globe turns; deactivated,
# it ends it.
# Usage: saver_screen_test.sh BIN_DIR GLOBESAVER
set -euo pipefail
bin=$1
saver=$2
. "$(dirname "$0")/xvfb.sh" 1280x720x24
. "$(dirname "$0")/waits.sh"
. "$(dirname "$0")/saver_looks.sh"
chmod 755 "$work"   # for the screensaver's own user

fail() {
  echo "FAIL: $*"
  cat "$work/err" "$work/xscreensaver.log" 2>/dev/null | tail -n 40
  exit 1
}
# --- In a window of our own.
"$bin/xgrab" --window mine 800x450 >"$work/mine" &
stop_pids+=($!)
wait_until test -s "$work/mine" || fail "no window of our own"
mine=$(cat "$work/mine")
start() {   # GLOBESAVER ARGUMENTS...
  "$saver" "$@" </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  stop_pids+=($pid)
}
start --window-id "$(printf '0x%x' "$mine")"
wait_lit mine
look mine 1
why=$(placed 800 450 $plasma_globe) || fail "in a window of 800 x 450: $why"

# Nothing of its own: the window keeps its name and gets no icon; the
# pointer still shows over it after the window display's moment of rest;
# a key typed into it (it has the focus) does not end the plasma globe.
[ "$(xdotool getwindowname "$mine")" = mine ] || fail "the window's name became $(xdotool getwindowname "$mine")"
xprop -id "$mine" _NET_WM_ICON | grep -q 'not found' || fail "the window got an icon"
xdotool mousemove --window "$mine" 400 200
xdotool windowfocus --sync "$mine"
wait_frames mine 210 $pid || fail "it ended: $(cat "$work/err")"   # 3 s of frames, past the pointer's 2 s of rest
[ "$("$bin/xgrab" --pointer mine)" = shown ] || fail "the pointer hid over the window"
xdotool key space
wait_frames mine 35 $pid || fail "a key ended it: $(cat "$work/out")"

# A new size: the picture laid out again in it.
xdotool windowsize "$mine" 640 600
sleep 0.5
look mine 1
why=$(placed 640 600 $plasma_globe) || fail "in the window made 640 x 600: $why"
[ ! -s "$work/err" ] || fail "it said: $(cat "$work/err")"

# SIGTERM, as the screensavers end it: at once, with status 143, nothing
# said, the window as it was and no shared memory left with the X server.
ended_by_sigterm() {   # WHAT
  kill -TERM $pid
  for _ in $(seq 20); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  kill -0 $pid 2>/dev/null && fail "$1: SIGTERM did not end it within a second"
  local status=0
  wait $pid || status=$?
  [ $status -eq 143 ] || fail "$1: ended with status $status, not by SIGTERM"
  [ ! -s "$work/err" ] || fail "$1: it said: $(cat "$work/err")"
  xwininfo -id "$mine" >/dev/null 2>&1 || fail "$1: the window went with it"
}
ended_by_sigterm "the plasma globe"
# The shared memory segments that process PID made and are still there.
segments_of() { ipcs -m -p | awk -v pid="$1" '$1 ~ /^[0-9]+$/ && $3 == pid' | wc -l; }
# Unpaced, it is always in the middle of a frame: each SIGTERM lands in one.
for program in plasma earth plasma earth; do
  start --window-id "$mine" --show "$program" --frame-rate 0
  wait_turning mine
  sleep "0.$((RANDOM % 5))"
  ended_by_sigterm "$program, unpaced"
  sleep 0.2   # for the X server to let go of what it shared
  [ "$(segments_of $pid)" = 0 ] || fail "$program: shared memory left: $(ipcs -m -p)"
done

# The window taken away while it draws, as a screensaver may take its own
# away as it ends its hack: the run ends as on SIGTERM, nothing said.
"$bin/xgrab" --window brief 640x480 >"$work/brief" &
owner=$!
stop_pids+=($owner)
wait_until test -s "$work/brief" || fail "no second window of our own"
start --window-id "$(cat "$work/brief")"
wait_lit brief
kill $owner
for _ in $(seq 20); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
kill -0 $pid 2>/dev/null && fail "it kept running after its window went"
status=0
wait $pid || status=$?
[ $status -eq 143 ] || fail "after its window went it ended with status $status"
[ ! -s "$work/err" ] || fail "after its window went it said: $(cat "$work/err")"

# --- The real XScreenSaver, which starts no hack as root: as nobody then,
# in a home of its own that names globesaver, and finding it where the
# test's build put it.
home=$work/home
mkdir "$home"
xscreensaver_settings "$home" "globesaver --root" "$(id -u)"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody "$home"
  as_user=(runuser -u nobody --)
  # A build in a home nobody cannot enter (Debian's /root is 0700): the
  # hack, the programs and the Earth copied out, laid out as they are, since
  # globesaver finds the others from its own folder.
  if ! runuser -u nobody -- test -x "$saver"; then
    hack_dir=$(dirname "$saver")
    tree=$(cd "$hack_dir/../.." && pwd)
    for file in libexec/xscreensaver/globesaver bin/plasmaglobe bin/rawglobe share/globe/earth.raw share/globe/earth.pal; do
      mkdir -p "$work/tree/$(dirname "$file")"
      cp "$tree/$file" "$work/tree/$file"
    done
    chmod -R a+rX "$work/tree"
    saver=$work/tree/libexec/xscreensaver/globesaver
  fi
fi
user_env=(env HOME="$home" DISPLAY="$DISPLAY" PATH="$(dirname "$saver"):$PATH")
"${as_user[@]}" "${user_env[@]}" xscreensaver -no-splash -verbose >"$work/xscreensaver.log" 2>&1 &
stop_pids+=($!)
wait_long "${as_user[@]}" "${user_env[@]}" xscreensaver-command -time >/dev/null 2>&1 || fail "XScreenSaver did not start"
"${as_user[@]}" "${user_env[@]}" xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate"
hack_pid() { sed -n 's/.*forked "globesaver --root" in pid \([0-9]*\).*/\1/p' "$work/xscreensaver.log" | tail -n 1; }
hack_forked() { [ -n "$(hack_pid)" ]; }
wait_long hack_forked || fail "XScreenSaver did not run globesaver"
hack=$(hack_pid)
wait_lit root
look root 1
why=$(placed 1280 720 $plasma_globe) || fail "XScreenSaver's screen: $why"
# XScreenSaver hides the pointer over its window; globesaver shows none.
xdotool mousemove 640 100
sleep 0.5
[ "$("$bin/xgrab" --pointer root)" = hidden ] || fail "the pointer shows over XScreenSaver's window"
"${as_user[@]}" "${user_env[@]}" xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate"
wait_long sh -c "! kill -0 $hack 2>/dev/null" || fail "globesaver (pid $hack) kept running after XScreenSaver deactivated"
grep -q "killing pid $hack (globesaver)" "$work/xscreensaver.log" ||
  fail "XScreenSaver did not end globesaver: $(grep "$hack" "$work/xscreensaver.log")"
echo "saver screen test passed"
