#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# window_wayland_test.sh - the window on a Wayland compositor, headless, as
# a user sees it (SDL_VIDEODRIVER=wayland; no X display): in a window of its
# own and after Alt+Enter in full screen, the picture the window shows is a
# frame the program recorded, scaled sharp into the 4:3 picture centred in
# the window, checked pixel for pixel in the compositor's screenshot; every
# key of the console's key table reaches the program; Escape ends it well.
# Where SDL cannot start on the compositor (none there, or one without a
# seat on an SDL that crashes there), one line says why and the run goes on
# headless or in the terminal; on an SDL that can, a compositor without a
# seat opens the window all the same.
# Usage: window_wayland_test.sh BIN_DIR
set -euo pipefail
bin=$1
for tool in sway swaymsg grim wtype weston; do
  command -v $tool >/dev/null ||
    { echo "SKIP: $tool is not installed (tools/install-deps --tests installs it)"; exit 77; }
done
work=$(mktemp -d)
. "$(dirname "$0")/waits.sh"
stop_pids=()
trap 'for p in "${stop_pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET SWAYSOCK GLOBE_VIDEO GLOBE_FRAMES GLOBE_SCALE GLOBE_CLOCK GLOBE_RECORD
export SDL_VIDEODRIVER=wayland

fail() { fail_watching "$@"; }

# The compositors' folder: sway refuses to run as root, so it runs as
# nobody then, in a folder of that user's; root's clients reach it all the
# same.
runtime=$work/runtime
mkdir -m 700 "$runtime"
as_compositor=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$work"
  chown 65534:65534 "$runtime"
  as_compositor=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
export XDG_RUNTIME_DIR=$runtime

# sway on wlroots' headless output of 1280 x 1024, drawn without a GPU, its
# background one colour the globe never shows; every window floating, at
# the size it asks for, without borders. Once up it writes where its
# sockets are.
background=100808
cat >"$runtime/config" <<EOF
output * mode 1280x1024 bg #$background solid_color
default_border none
default_floating_border none
for_window [title="."] floating enable
exec echo "\$WAYLAND_DISPLAY \$SWAYSOCK" >$runtime/up
EOF
env HOME="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_compositor[@]}" sway -c "$runtime/config" >"$work/sway.log" 2>&1 &
sway_pid=$!
stop_pids+=($sway_pid)
until [ -s "$runtime/up" ]; do
  kill -0 $sway_pid 2>/dev/null || fail "sway ended: $(tr '\n' ' ' <"$work/sway.log")"
  sleep 0.1
done
read -r WAYLAND_DISPLAY SWAYSOCK <"$runtime/up"
export WAYLAND_DISPLAY SWAYSOCK

# The seat's keyboard, with its keymap, for a program about to start:
# wtype's, kept asleep. Each key pressed below is a keyboard of its own,
# gone once pressed, and leaves the seat with none: a window that opened
# then would be sent the state of no keymap, on which SDL 2.26 crashes.
keyboards() { swaymsg -t get_inputs | grep -c '"type": "keyboard"' || true; }
keyboard=
fresh_keyboard() {
  if [ -n "$keyboard" ]; then
    kill $keyboard
    wait $keyboard 2>/dev/null || true
  fi
  until [ "$(keyboards)" -eq 0 ]; do sleep 0.1; done
  wtype -k Shift_L -s 100000000 &
  keyboard=$!
  stop_pids+=($keyboard)
  until [ "$(keyboards)" -eq 1 ]; do
    kill -0 $keyboard 2>/dev/null || fail "wtype made no keyboard"
    sleep 0.1
  done
}

# Waits while the program runs for `CHECK...` to hold.
wait_while_running() {
  until "$@"; do
    kill -0 $pid 2>/dev/null || fail "the program ended waiting for: $*"
    sleep 0.1
  done
}
# A window called NAME, or NAME with what it says of its state after it.
window_is() { swaymsg -t get_tree | grep -qE "\"name\": \"$1( \\(.*)?\""; }
# A screenshot of the output, into FILE, in which the globe is lit across
# at least MIN pixels and fewer than MAX.
globe_across() {
  grim "$1" 2>/dev/null || return 1
  "$bin/terminal_shot" lit "$1" | awk -v min="$2" -v max="${3:-100000}" '{ w = $3 - $1 + 1; exit !(w >= min && w < max) }'
}
press() { wtype "$@" || fail "wtype could not press $*"; }

# plasmaglobe at scale 2 (640 x 480): in its window, then full screen,
# then back. Its globe is 101 of the picture's 320 pixels across: 202 in
# the window and 404 in full screen, less its dark edges, which are not lit.
fresh_keyboard
env GLOBE_SCALE=2 GLOBE_FPS=35 GLOBE_RECORD="$work/run.gif" "$bin/plasmaglobe" </dev/null >"$work/out" 2>"$work/err" &
pid=$!
stop_pids+=($pid)
wait_while_running window_is plasmaglobe
wait_while_running globe_across "$work/window.png" 100 210
press -M alt -k Return -m alt
wait_while_running globe_across "$work/full.png" 210
press -M alt -k Return -m alt
wait_while_running globe_across "$work/back.png" 100 210
press -k Escape
wait $pid || fail "plasmaglobe: exit status $?"
grep -qx 'Texture map: Zendrel/Corvanex' "$work/out" || fail "plasmaglobe printed no banner"
[ ! -s "$work/err" ] || fail "plasmaglobe said: $(cat "$work/err")"
for shot in window:640x480 full:1280x1024 back:640x480; do
  name=${shot%:*} size=${shot#*:}
  seen=$("$bin/window_shot" "$work/$name.png" $background "$work/run.gif") || fail "$name: $seen"
  case "$seen" in "${size/x/ x } at "*) ;; *) fail "$name: the window is $seen, not $size" ;; esac
done

# Each key of the table as the keyboard names it, pressed in key_echo's
# window: what the program reads must be the table's codes, key after key.
declare -A keysym=([Return]=Return ["Keypad Enter"]=KP_Enter [Escape]=Escape [Backspace]=BackSpace [Tab]=Tab
                   [Home]=Home [Up]=Up [PageUp]=Prior [Left]=Left [Right]=Right [End]=End [Down]=Down
                   [PageDown]=Next [Insert]=Insert [Delete]=Delete)
for n in $(seq 12); do keysym[F$n]=F$n; done
"$bin/key_echo" --table >"$work/table"
fresh_keyboard
env GLOBE_SCALE=1 "$bin/key_echo" >"$work/out" 2>"$work/err" </dev/null &
pid=$!
stop_pids+=($pid)
wait_while_running window_is key_echo
expected=
while IFS=$'\t' read -r name _ shift codes; do
  key=${keysym[$name]:-}
  [ -n "$key" ] || fail "the test knows no keyboard name for the table's $name"
  if [ "$shift" = 1 ]; then press -M shift -k "$key" -m shift; else press -k "$key"; fi
  expected+="$codes "
done <"$work/table"
press q
wait $pid || fail "key_echo: exit status $?"
got=$(tr '\n' ' ' <"$work/out")
[ "$got" = "$expected" ] || fail "the window's keys gave: $got
the table says:       $expected"
pid=

# weston's headless output has no seat: SDL from 2.30 opens the window on
# it; an older SDL would crash in its start, so the program leaves Wayland
# out and says so.
weston_log=$work/weston.log
weston --backend=headless-backend.so --socket=seatless --idle-time=0 >"$weston_log" 2>&1 &
weston_pid=$!
stop_pids+=($weston_pid)
until [ -S "$runtime/seatless" ]; do
  kill -0 $weston_pid 2>/dev/null || fail "weston ended: $(tr '\n' ' ' <"$weston_log")"
  sleep 0.1
done
sdl=$(pkg-config --modversion sdl2)
crashes_seatless=$(printf '%s\n2.30.0\n' "$sdl" | sort -V | head -n 1 | grep -vx 2.30.0 || true)
no_seat="the Wayland compositor seatless has no seat, no keyboard or pointer, on which SDL $sdl crashes"
status=0
env WAYLAND_DISPLAY=seatless GLOBE_VIDEO=window GLOBE_FRAMES=20 "$bin/plasmaglobe" </dev/null >"$work/out" 2>"$work/err" ||
  status=$?
if [ -z "$crashes_seatless" ]; then
  # (libdecor, which SDL draws a window's frame with where the compositor
  # does not, may say that it has no plugins to draw one with.)
  [ $status -eq 0 ] && ! grep -q '^plasmaglobe:' "$work/err" || fail "SDL $sdl on a compositor without a seat: status $status"
else
  [ $status -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
    grep -q "^plasmaglobe: cannot open a window (GLOBE_VIDEO=window): $no_seat" "$work/err" ||
    fail "GLOBE_VIDEO=window on SDL $sdl without a seat: status $status"
fi

# Where SDL cannot start on Wayland, the display chosen by default is the
# one without a window: each case's one line, then the run as headless
# (standard output no terminal) or in the terminal (a pseudo-terminal of
# script's). Each: where, what it says of the compositor, why.
cases=(
  "nowhere|the Wayland compositor nowhere cannot be reached|no compositor of that name"
  "-|the Wayland compositor wayland-0 cannot be reached: XDG_RUNTIME_DIR is invalid or not set|no folder to find it in, the library's words"
)
[ -n "$crashes_seatless" ] && cases+=("seatless|$no_seat|an SDL that would crash there")
for c in "${cases[@]}"; do
  IFS='|' read -r where says why <<<"$c"
  place=(WAYLAND_DISPLAY="$where")
  [ "$where" = - ] && place=(-u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY)
  status=0
  env "${place[@]}" GLOBE_FRAMES=2 "$bin/plasmaglobe" </dev/null >"$work/out" 2>"$work/err" || status=$?
  [ $status -eq 0 ] || fail "$why: status $status headless"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF "plasmaglobe: no window can be opened ($says" "$work/err" &&
    grep -q 'running without a display' "$work/err" || fail "$why, headless, said: $(cat "$work/err")"
  grep -qx 'Texture map: Zendrel/Corvanex' "$work/out" || fail "$why: the headless run printed no banner"
  env "${place[@]}" TERM=xterm-256color GLOBE_TERMINAL=symbols GLOBE_FRAMES=2 \
    script -qec "$bin/plasmaglobe" /dev/null </dev/null >"$work/tty" 2>&1 || fail "$why: status $? in the terminal"
  [ "$(grep -c 'no window can be opened' "$work/tty")" -eq 1 ] &&
    grep -qF "plasmaglobe: no window can be opened ($says" "$work/tty" && grep -q 'drawing in the terminal' "$work/tty" ||
    fail "$why, in the terminal, said: $(grep -a 'plasmaglobe' "$work/tty" | head -c 400)"
  grep -q $'\e\\[' "$work/tty" || fail "$why: nothing was drawn in the terminal"
done
echo "window wayland test passed"
