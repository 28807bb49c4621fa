#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# real_terminal_test.sh - rawglobe drawing in a real terminal on a virtual X
# display, looked at in an X screenshot of the terminal's window: xterm as a
# VT340 (sixel graphics, found by asking it: its TERM says plain xterm),
# mlterm (sixel) or kitty (kitty graphics, with Mesa's software OpenGL). The
# globe is a texture of bright bands; the screenshot must show one of the
# frames the program recorded: every VGA pixel a block of one colour n x m
# pixels (m = 1.2 n rounded), the colours near, the picture centred
# (tests/terminal_shot.cpp). A look taken while the terminal draws shows
# two frames at once, so a few looks are taken.
# A terminal that is not installed is skipped (status 77) with the reason.
# Usage: real_terminal_test.sh xterm|mlterm|kitty BIN_DIR
set -euo pipefail
terminal=$1
bin=$2
command -v "$terminal" >/dev/null ||
  { echo "SKIP: $terminal is not installed (tools/install-deps --tests installs it where the release has it)"; exit 77; }
. "$(dirname "$0")/xvfb.sh" 1280x1024x24

fail() { echo "FAIL ($terminal): $*"; cat "$work/err" 2>/dev/null; exit 1; }

"$bin/terminal_shot" bands "$work/bands" || fail "no texture"
# 700 frames, 10 s at 70 a second: time to look, then the run ends by
# itself and writes its recording.
run=(env GLOBE_VIDEO=terminal GLOBE_FRAMES=700 GLOBE_RECORD="$work/rec.gif" "$bin/rawglobe" "$work/bands")
inside="${run[*]@Q} 2>$work/err"
case $terminal in
  # Sizes that make each VGA pixel 3 x 4 of the terminal's pixels; black
  # backgrounds, so that the terminals' own borders show no light.
  xterm) xterm -ti vt340 -fa Monospace -fs 10 -bg black -fg white -geometry 130x50 -T globe -e bash -c "$inside" & ;;
  mlterm) mlterm --sb=false --bg=black --fg=white -g 110x45 --title globe -e bash -c "$inside" & ;;
  kitty) LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no -o initial_window_width=120c \
           -o initial_window_height=50c --title globe bash -c "$inside" 2>"$work/terminal.err" & ;;
  *) echo "no such terminal: $terminal"; exit 2 ;;
esac
term_pid=$!
stop_pids+=($term_pid)

# The picture, once two looks a moment apart see the same lit box clear of
# the window's edges (before the program, the terminal's own background
# may be lit all over); then looks kept until the run ends.
last=
for _ in $(seq 40); do
  kill -0 $term_pid 2>/dev/null || fail "the terminal ended before it showed the picture"
  box=$("$bin/xgrab" globe 0.1 "$work/shot.png" 2>/dev/null | tail -n 1 | cut -d' ' -f3-) || box=
  case $box in ""|"-1 "*|"0 "*|*" 0 "*) box= ;; *) [ "$box" = "$last" ] && break ;; esac
  last=$box
  sleep 0.2
done
[ -n "$box" ] && [ "$box" = "$last" ] || fail "no steady picture in the window (last lit box: ${box:-none})"
for look in 1 2 3 4 5; do
  "$bin/xgrab" globe 0.05 "$work/shot-$look.png" >/dev/null 2>&1 || fail "no look at the window"
  sleep 0.3
done
for _ in $(seq 200); do [ -s "$work/rec.gif" ] && break; sleep 0.1; done
[ -s "$work/rec.gif" ] || fail "the run did not end with its recording"
for look in 1 2 3 4 5; do
  "$bin/terminal_shot" compare "$work/shot-$look.png" "$work/rec.gif" >"$work/compare" && { cat "$work/compare"; break; }
  cat "$work/compare"
  [ $look = 5 ] && fail "no look showed a frame of the run whole"
done
echo "$terminal test passed"
