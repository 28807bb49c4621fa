# SPDX-License-Identifier: MIT
# xvfb.sh - sourced by the window tests: a virtual X display of their own
# and a temporary folder $work, both gone when the test ends, with every
# process whose id the test adds to $stop_pids.
#   . xvfb.sh SCREEN       SCREEN as Xvfb takes it, such as 1280x1024x24
work=$(mktemp -d)
stop_pids=()
trap 'for p in "${stop_pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# A free display: Xvfb writes the number it took.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp >"$work/xvfb.log" 2>&1 &
stop_pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
unset WAYLAND_DISPLAY GLOBE_VIDEO GLOBE_FRAMES GLOBE_SCALE GLOBE_CLOCK
