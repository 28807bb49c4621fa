# SPDX-License-Identifier: MIT
# xvfb.sh - sourced by the window tests: a virtual X display of their own
# and a temporary folder $work, both gone when the test ends, with every
# process whose id the test adds to $stop_pids.
#   . xvfb.sh SCREEN       SCREEN as Xvfb takes it, such as 1280x1024x24
# A test that looks at windows (look, wait_lit, wait_turning, wait_frames)
# sets $bin, the folder of the programs and of xgrab, first, and has a
# fail of its own.
work=$(mktemp -d)
stop_pids=()
trap 'for p in "${stop_pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# A free display: Xvfb writes the number it took once it takes clients.
# It is never reset: by default an X server starts anew each time its last
# client leaves, and refuses a client that comes meanwhile (a program
# started just as the one before it ended, which then finds no display).
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
stop_pids+=($xvfb_pid)
while [ ! -s "$work/display" ]; do
  kill -0 $xvfb_pid 2>/dev/null || { echo "FAIL: Xvfb ended: $(tr '\n' ' ' <"$work/xvfb.log")"; exit 1; }
  sleep 0.1
done
export DISPLAY=:$(cat "$work/display")
unset WAYLAND_DISPLAY GLOBE_VIDEO GLOBE_FRAMES GLOBE_SCALE GLOBE_CLOCK

# Waits up to 60 s for WINDOW to show N new pictures, each a frame or more
# of the program's (process PID): at 70 frames a second of its clock at
# most, as much of that clock has passed, however slowly it runs. False
# once the program ends.
wait_frames() {   # WINDOW N PID
  local seen=0
  for _ in $(seq 120); do
    kill -0 "$3" 2>/dev/null || return 1
    "$bin/xgrab" "$1" 0.5 >"$work/frames" 2>/dev/null || true
    seen=$((seen + $(awk 'NR > 1 && $7 != last { n++ } { last = $7 } END { print n + 0 }' "$work/frames")))
    [ $seen -ge "$2" ] && return 0
  done
  fail "$1 showed $seen new pictures in 60 s, not $2"
}

# The globe as WINDOW shows it in SECONDS of looking: xgrab's samples in
# $work/samples, its last look in $work/look.png.
look() { "$bin/xgrab" "$1" "$2" "$work/look.png" >"$work/samples" 2>"$work/xgrab.err" || fail "cannot read $1: $(cat "$work/xgrab.err")"; }

# Waits up to 60 s for WINDOW to show something lit: a program has started.
wait_lit() {
  for _ in $(seq 200); do
    "$bin/xgrab" "$1" 0.05 >"$work/lit" 2>/dev/null && tail -n 1 "$work/lit" | awk '{ exit !($3 >= 0) }' && return 0
    sleep 0.3
  done
  fail "nothing showed in $1"
}

# Waits up to 60 s for WINDOW's picture to change: a program draws.
wait_turning() {
  for _ in $(seq 200); do
    "$bin/xgrab" "$1" 0.2 >"$work/turning" 2>/dev/null &&
      awk 'NR == 1 { first = $7 } END { exit !(NR > 1 && $7 != first) }' "$work/turning" && return 0
    sleep 0.1
  done
  fail "nothing turned in $1"
}
