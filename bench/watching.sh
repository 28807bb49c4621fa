#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# watching.sh - what watching costs, as whole-program runs: 700 frames
# paced at 70 a second (10 s), for each way of watching, the per-core CPU
# (user + sys over wall, from /usr/bin/time), the wall time and, in the
# terminal, the bytes a second written to it (tmux's pipe-pane); the
# screensaver hack on a 4K root window, without a GPU. Give a
# second build's bin folder to measure it in the same run, alternating.
# Usage: bench/watching.sh BIN_DIR [BASELINE_BIN_DIR] [REPEATS]
set -euo pipefail
bins=("$1")
[ -n "${2:-}" ] && bins+=("$2")
repeats=${3:-2}
earth=$(cd "$(dirname "$0")/.." && pwd)/assets/earth
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# A virtual X display of SIZE, its name in the variable NAME.
start_display() {   # NAME SIZE
  exec 3>"$work/display-$1"
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display-$1" ] && break; sleep 0.1; done
  printf -v "$1" ':%s' "$(cat "$work/display-$1")"
}
start_display display 1280x1024x24
start_display display_4k 3840x2160x24   # a screensaver's root window

# prints "cpu% wall-s" of a run described by `time`'s output file
figures() { awk '{ printf "%4.0f %% of a core  %5.2f s", ($2 + $3) / $1 * 100, $1 }' "$1"; }

window() {   # BIN PROGRAM SETTINGS...
  local bin=$1 program=$2
  shift 2
  local args=()
  [ "$program" = rawglobe ] && args=("$earth")
  env DISPLAY="$display" GLOBE_FRAMES=700 "$@" /usr/bin/time -o "$work/time" -f '%e %U %S' \
    "$bin/$program" "${args[@]}" >/dev/null 2>&1 </dev/null
  figures "$work/time"
}

saver() {   # BIN SHOW: globesaver on the whole 3840 x 2160 screen, as a screensaver runs it
  local hack=$1/../libexec/xscreensaver/globesaver
  [ -x "$hack" ] || { printf 'no globesaver'; return; }
  env DISPLAY="$display_4k" GLOBE_FRAMES=700 /usr/bin/time -o "$work/time" -f '%e %U %S' \
    "$hack" --root --show "$2" >/dev/null 2>&1 </dev/null
  figures "$work/time"
}

terminal() {   # BIN COLS ROWS SETTINGS...
  local bin=$1 cols=$2 rows=$3
  shift 3
  rm -f "$work/done" "$work/sent"
  tmux -S "$work/tmux" -f /dev/null new-session -d -s m -x "$cols" -y "$rows" \
    "sleep 0.5; env -u DISPLAY -u WAYLAND_DISPLAY GLOBE_FRAMES=700 $* /usr/bin/time -o $work/time -f '%e %U %S' \
     $bin/rawglobe $earth; touch $work/done; sleep 1"
  tmux -S "$work/tmux" pipe-pane -o -t m "cat > $work/sent"
  for _ in $(seq 600); do [ -e "$work/done" ] && break; sleep 0.1; done
  sleep 0.3
  tmux -S "$work/tmux" kill-server 2>/dev/null || true
  figures "$work/time"
  awk -v b="$(stat -c %s "$work/sent")" '{ printf "  %6.0f KB/s", b / $1 / 1000 }' "$work/time"
}

cases=(
  "window, default scale (960 x 720)|window BIN plasmaglobe"
  "window, GLOBE_SCALE=4|window BIN plasmaglobe GLOBE_SCALE=4"
  "window, rawglobe, default scale|window BIN rawglobe"
  "globesaver --root, the plasma, 3840 x 2160|saver BIN plasma"
  "globesaver --root, the Earth, 3840 x 2160|saver BIN earth"
  "terminal 80 x 24, rawglobe, 256 colours (tmux's TERM=screen)|terminal BIN 80 24"
  "terminal 200 x 60, rawglobe, 256 colours|terminal BIN 200 60"
  "terminal 80 x 24, rawglobe, COLORTERM=truecolor|terminal BIN 80 24 COLORTERM=truecolor"
  "terminal 200 x 60, rawglobe, COLORTERM=truecolor|terminal BIN 200 60 COLORTERM=truecolor"
  "terminal 80 x 24, kitty graphics|terminal BIN 80 24 TERM=xterm-kitty"
)
for c in "${cases[@]}"; do
  name=${c%%|*}
  echo "$name"
  for _ in $(seq "$repeats"); do
    for bin in "${bins[@]}"; do
      printf '  %-40s ' "$bin"
      command=${c#*|}
      ${command/BIN/$bin}
      echo
    done
  done
done
