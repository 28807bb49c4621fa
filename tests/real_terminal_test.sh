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
# two frames at once, so a few looks are taken. Further cases:
#   xterm-80x24             a VT340 of 80 x 24 cells of 8 x 17 pixels: 2 x 2
#                           blocks, the picture on the last row too, centred
#                           on the whole screen, which never scrolls
#   xterm-tmux              tmux (its status line off) in the VT340, without
#                           passthrough: symbols, as tmux draws no sixel
#                           image of its own (a tmux that does: sharp)
#   xterm-tmux-passthrough  the same with allow-passthrough on: sharp, the
#                           images sent through to the VT340
#   xterm-plain-tmux        tmux in a plain xterm (no sixel): symbols, never
#                           the stand-in a tmux with sixel shows there
#   kitty-tmux-passthrough  tmux in kitty with allow-passthrough on: sharp,
#                           kitty's images sent through
#   xterm-white             a plain xterm (symbols) black on white: while
#                           the program runs the screen beside the picture
#                           is black to the window's edge, after it the
#                           terminal's white again
# GLOBE_TEST_TMUX names another tmux to run (a command), GLOBE_TEST_TMUX_RUN
# what runs the program inside it (for one in a root of its own);
# GLOBE_TEST_SHOTS a folder to keep the screenshots in, to look at.
# A terminal that is not installed is skipped (status 77) with the reason.
# Usage: real_terminal_test.sh TERMINAL BIN_DIR
set -euo pipefail
terminal=$1
bin=$2
command -v "${terminal%%-*}" >/dev/null ||
  { echo "SKIP: ${terminal%%-*} is not installed (tools/install-deps --tests installs it where the release has it)"; exit 77; }
tmux=(${GLOBE_TEST_TMUX:-tmux})
case $terminal in
  *-tmux*) command -v "${tmux[0]}" >/dev/null || { echo "SKIP: ${tmux[0]} is not installed"; exit 77; } ;;
esac
. "$(dirname "$0")/xvfb.sh" 1280x1024x24

keep_shots() { [ -z "${GLOBE_TEST_SHOTS:-}" ] || cp "$work"/*.png "$GLOBE_TEST_SHOTS/" 2>/dev/null || true; }
fail() { echo "FAIL ($terminal): $*"; cat "$work/err" 2>/dev/null; keep_shots; exit 1; }
passed() { echo "$terminal test passed$*"; keep_shots; exit 0; }

"$bin/terminal_shot" bands "$work/bands" || fail "no texture"
# 1050 frames, 15 s at 70 a second: time to look, then the run ends by
# itself and writes its recording. The looks begin once the terminal (and
# tmux) is up and the run starts, which a loaded machine may take long for.
run=(env GLOBE_VIDEO=terminal GLOBE_FRAMES=1050 GLOBE_RECORD="$work/rec.gif" "$bin/rawglobe" "$work/bands")
inside="touch $work/started; ${run[*]@Q} 2>$work/err"
expect=sharp
blocks=
# Sizes that make each VGA pixel 3 x 4 of the terminal's pixels (8 x 17
# cells); black backgrounds, so that the terminals' own borders show no light.
xterm=(xterm -fa Monospace -fs 10 -bg black -fg white -T globe)
kitty=(env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no -o initial_window_width=120c
       -o initial_window_height=50c --title globe)
case $terminal in
  *-tmux*)
    passthrough=off
    [ "${terminal##*-}" = passthrough ] && passthrough=on
    printf 'set -g status off\nset -g allow-passthrough %s\n' $passthrough >"$work/tmux.conf"
    sock="$work/tmux.sock"
    tmux_do() { "${tmux[@]}" -S "$sock" "$@"; }
    trap 'tmux_do kill-server 2>/dev/null || true; for p in "${stop_pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
    in_tmux=("${tmux[@]}" -S "$sock" -f "$work/tmux.conf" new-session -s globe bash -c "touch $work/started; ${GLOBE_TEST_TMUX_RUN:-} ${run[*]@Q} 2>$work/err; sleep 30")
    ;;
esac
case $terminal in
  xterm) "${xterm[@]}" -ti vt340 -geometry 130x50 -e bash -c "$inside" & ;;
  xterm-80x24) blocks=2x2; "${xterm[@]}" -ti vt340 -geometry 80x24 -e bash -c "$inside" & ;;
  xterm-white)
    expect=white
    xterm -fa Monospace -fs 10 -bg white -fg black -T globe -geometry 150x40 -e bash -c "$inside; clear; printf '\e[?25l'; sleep 30" & ;;
  xterm-tmux*) "${xterm[@]}" -ti vt340 -geometry 130x50 -e "${in_tmux[@]}" & ;;
  xterm-plain-tmux) "${xterm[@]}" -geometry 130x50 -e "${in_tmux[@]}" & ;;
  kitty-tmux*) "${kitty[@]}" "${in_tmux[@]}" 2>"$work/terminal.err" & ;;
  mlterm) mlterm --sb=false --bg=black --fg=white -g 110x45 --title globe -e bash -c "$inside" & ;;
  kitty) "${kitty[@]}" bash -c "$inside" 2>"$work/terminal.err" & ;;
  *) echo "no such terminal: $terminal"; exit 2 ;;
esac
term_pid=$!
stop_pids+=($term_pid)
[ -n "${sock:-}" ] && for _ in $(seq 100); do tmux_do has-session 2>/dev/null && break; sleep 0.1; done
[ -n "${sock:-}" ] && tmux_do pipe-pane -o -t globe "cat > $work/sent"

# The picture, once two looks a moment apart see the same lit box clear of
# the window's edges (before the program, the terminal's own background
# may be lit all over); then looks kept until the run ends.
for _ in $(seq 600); do [ -e "$work/started" ] && break; kill -0 $term_pid 2>/dev/null || break; sleep 0.1; done
[ -e "$work/started" ] || fail "the run did not start in the terminal within 60 s"
last=
for _ in $(seq 40); do
  kill -0 $term_pid 2>/dev/null || fail "the terminal ended before it showed the picture"
  box=$("$bin/xgrab" globe 0.1 "$work/shot.png" 2>/dev/null | tail -n 1 | cut -d' ' -f3-) || box=
  case $box in ""|"-1 "*|"0 "*|*" 0 "*) box= ;; *) [ "$box" = "$last" ] && break ;; esac
  last=$box
  sleep 0.2
done
[ -n "$box" ] && [ "$box" = "$last" ] || fail "no steady picture in the window (last lit box: ${box:-none})"

if [ $expect = white ]; then
  "$bin/terminal_shot" beside "$work/shot.png" black || fail "not black beside the picture while it runs"
  cp "$work/shot.png" "$work/running.png"
  for _ in $(seq 200); do "$bin/terminal_shot" beside "$work/shot.png" white >/dev/null && break
    "$bin/xgrab" globe 0.05 "$work/shot.png" >/dev/null 2>&1; sleep 0.1; done
  "$bin/terminal_shot" beside "$work/shot.png" white || fail "the terminal's white did not come back"
  passed
fi

for look in 1 2 3 4 5; do
  "$bin/xgrab" globe 0.05 "$work/shot-$look.png" >/dev/null 2>&1 || fail "no look at the window"
  sleep 0.3
done
for _ in $(seq 400); do [ -s "$work/rec.gif" ] && break; sleep 0.1; done
[ -s "$work/rec.gif" ] || fail "the run did not end with its recording"
if [ $terminal = xterm-plain-tmux ] && grep -aq $'\eP0;1;0q' "$work/sent"; then
  fail "a sixel image sent to tmux in a terminal without sixel, which shows a stand-in"
fi
if [[ $terminal = *-tmux ]] && ! grep -aq $'\eP0;1;0q' "$work/sent"; then
  grep -aq $'\e\\[38;' "$work/sent" || fail "neither a sixel image nor coloured symbols sent"
  "$bin/terminal_shot" compare "$work/shot-1.png" "$work/rec.gif" >"$work/compare" &&
    fail "sharp, but no sixel image was sent: $(cat "$work/compare")"
  passed " (symbols: this tmux draws no sixel image there)"
fi
for look in 1 2 3 4 5; do
  "$bin/terminal_shot" compare "$work/shot-$look.png" "$work/rec.gif" $blocks >"$work/compare" && { cat "$work/compare"; break; }
  cat "$work/compare"
  [ $look = 5 ] && fail "no look showed a frame of the run whole"
done
passed
