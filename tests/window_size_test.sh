#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# window_size_test.sh - the size a window opens at, on desktops of several
# sizes, as a new user sees it: the largest whole scale of 320 x 240, up to
# 4, that leaves the desktop room for its panels and the window's frame.
# Usage: window_size_test.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset WAYLAND_DISPLAY GLOBE_VIDEO GLOBE_SCALE GLOBE_FRAMES GLOBE_CLOCK

# Each case: the desktop, the window it opens, why.
cases=(
  "640x480|320x240|the smallest: 640 x 480 would fill it"
  "800x600|640x480|with 120 rows free, not 320 x 240"
  "1024x768|640x480|960 x 720 would leave 48 rows"
  "1280x1024|960x720|as the README says"
  "1920x1080|960x720|1280 x 960 would leave 120 rows, less than an eighth"
  "3840x2160|1280x960|never larger than 4 times"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r desktop expected why <<<"$c"
  n=$((n + 1))
  exec 3>"$work/display-$n"
  Xvfb -displayfd 3 -screen 0 "${desktop}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display-$n" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$work/display-$n")
  "$bin/plasmaglobe" </dev/null >/dev/null 2>&1 &
  pid=$!
  pids+=($pid)
  wid=$("$bin/xgrab" --id plasmaglobe $pid) || fail "$desktop: no window"
  size=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
  [ "$size" = "$expected" ] || fail "on $desktop the window opens at $size, not $expected ($why)"
  kill $pid
done
echo "window size test passed"
