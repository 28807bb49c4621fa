#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# terminal_test.sh - plasmaglobe drawing in a terminal (a tmux pane): the
# pane shows the picture as coloured cells while it runs; after a key, after
# SIGTERM, while stopped by Ctrl+Z, the terminal is back on its normal screen
# with the cursor shown and echo on, and the shell goes on working; after
# fg the picture is back and one key ends it (a few times over); Ctrl+C
# while recording leaves a recording that decodes whole; a paste far larger
# than the program reads ends it, bracketed or not, and none of the rest
# reaches the shell (lines that would each create a file create none); each frame is sent
# as one synchronised update. At 256 and 16 colours the black around the
# globe is plain black cells: no cell outside it carries a symbol. A
# terminal that cannot place its cursor gets no drawing: by default the run
# is headless, asked for the terminal it ends with a reason. The picture is
# looked at as symbols (GLOBE_TERMINAL=symbols), but for the kind chosen by
# default, which is what tmux offers when asked: sixel images where it says
# it has them (tmux 3.4 and later built with them, as Debian 13's), else
# symbols. The pane is black while the program runs and has its own
# background again whenever the terminal is put back. Nothing is asked that
# tmux would show: the pane's title stays as it was, at 80 x 24 and
# 200 x 60, while rawglobe runs and after it ends at a key or at Ctrl+C.
# Usage: terminal_test.sh BIN_DIR [EARTH]
set -euo pipefail
bin=$1
earth=${2:-$(dirname "$0")/../assets/earth}
work=$(mktemp -d)
tm() { tmux -S "$sock" "$@"; }
sock=
trap 'for s in "$work"/*.sock; do tmux -S "$s" kill-server 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; tm capture-pane -p -t globe 2>/dev/null | tail -n 20; exit 1; }

# A cell drawn in a colour other than black, as 24-bit or 256-colour.
coloured=$'\e\\[[0-9;]*\\(38\\|48\\);\\(2;[0-9]*;[0-9]*;[1-9]\\|5;[1-9]\\)'

# Waits until the pane's screen, its screen with the colours (cells), or a
# tmux format matches; gives up after 10 s.
wait_for() {
  local what=$1 pattern=$2
  for _ in $(seq 100); do
    case $what in
      screen) tm capture-pane -p -t globe | grep -q -- "$pattern" && return 0 ;;
      cells) tm capture-pane -e -p -t globe | grep -q -- "$pattern" && return 0 ;;
      *) [ "$(tm display-message -p -t globe "$what")" = "$pattern" ] && return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}

start_shell() {
  local size=${2:-100x40}
  sock="$work/tmux-$1.sock"   # a server of its own for each part
  tm -f /dev/null new-session -d -s globe -x "${size%x*}" -y "${size#*x}" \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u GLOBE_FRAMES -u GLOBE_VIDEO GLOBE_TERMINAL=symbols PS1='ready\$ ' bash --norc --noprofile -i"
  wait_for screen 'ready\$' || fail "no shell in the pane"
}

check_restored() {
  wait_for '#{alternate_on}' 0 || fail "still on the alternate screen ($1)"
  wait_for '#{cursor_flag}' 1 || fail "cursor still hidden ($1)"
  wait_for '#{pane_bg}' default || fail "the pane's background is still $(tm display-message -p -t globe '#{pane_bg}') ($1)"
  tm send-keys -t globe 'stty -a | grep -o -- "-*echo " | head -n 1; echo shell-works' Enter
  wait_for screen '^shell-works' || fail "the shell does not answer ($1)"
  tm capture-pane -p -t globe | grep -q '^echo *$' || fail "echo not restored ($1)"
  ! tm capture-pane -e -p -t globe | grep -q -- "$coloured" || fail "part of the picture drawn over the shell ($1)"
}

start_shell key
tm pipe-pane -o -t globe "cat > $work/sent"
tm send-keys -t globe "GLOBE_VIDEO=terminal $bin/plasmaglobe" Enter
wait_for '#{alternate_on}' 1 || fail "plasmaglobe did not take the alternate screen"
wait_for cells "$coloured" || fail "no coloured cells while running"
[ "$(tm display-message -p -t globe '#{cursor_flag}')" = 0 ] || fail "cursor shown while running"
[ "$(tm display-message -p -t globe '#{pane_bg}')" = '#000000' ] || fail "the pane is not black while running"
updates() { grep -ao $'\e\\[?2026'"$1" "$work/sent" | wc -l; }
for _ in $(seq 100); do [ "$(updates h)" -ge 3 ] && break; sleep 0.1; done
tm send-keys -t globe a
wait_for screen '^Texture map: Zendrel/Corvanex$' || fail "no banner after a key"
check_restored "after a key"
tm kill-server
begins=$(updates h)
ends=$(updates l)
[ "$begins" -ge 3 ] && [ "$begins" -eq "$ends" ] || fail "frames not sent as synchronised updates ($begins begun, $ends ended)"

for size in 80x24 200x60; do
  for way in Escape C-c; do
    start_shell "title-$size-$way" $size
    title=$(tm display-message -p -t globe '#{pane_title}')
    # The kind tmux offers (asked as by default), which has drawn once
    # the pane has been sent a picture's worth.
    tm pipe-pane -o -t globe "cat > $work/sent-title"
    tm send-keys -t globe "env -u GLOBE_TERMINAL GLOBE_VIDEO=terminal $bin/rawglobe $earth" Enter
    wait_for '#{alternate_on}' 1 || fail "$size: rawglobe did not take the alternate screen"
    for _ in $(seq 300); do [ "$(stat -c %s "$work/sent-title" 2>/dev/null || echo 0)" -gt 20000 ] && break; sleep 0.1; done
    [ "$(stat -c %s "$work/sent-title")" -gt 20000 ] || fail "$size: no picture sent"
    wait_for '#{pane_title}' "$title" || fail "$size: the pane's title became $(tm display-message -p -t globe '#{pane_title}')"
    tm send-keys -t globe $way
    check_restored "$size, after $way"
    [ "$(tm display-message -p -t globe '#{pane_title}')" = "$title" ] ||
      fail "$size: after $way the pane's title is $(tm display-message -p -t globe '#{pane_title}'), not $title"
    tm kill-server
  done
done

# Terminals that cannot place the cursor: TERM unset, TERM=dumb, and an
# entry of our own without cursor addressing.
mkdir "$work/terminfo"
printf 'nocup|a terminal that cannot move its cursor,\n\tcols#80, lines#24, bel=^G, cr=\\r,\n' >"$work/nocup.src"
tic -o "$work/terminfo" "$work/nocup.src" || fail "tic did not compile the test's terminal"
for term in unset dumb nocup; do
  if [ $term = unset ]; then set_term="-u TERM"; else set_term="TERM=$term"; fi
  start_shell "$term"
  tm pipe-pane -o -t globe "cat > $work/sent-$term"
  tm send-keys -t globe "env $set_term TERMINFO=$work/terminfo GLOBE_FRAMES=3 $bin/plasmaglobe 2>$work/err-default; \
    echo status \$?; env $set_term TERMINFO=$work/terminfo GLOBE_VIDEO=terminal $bin/plasmaglobe 2>$work/err-asked; \
    echo status \$?" Enter
  wait_for screen '^status 1$' || fail "TERM $term: asked for the terminal, the run did not end with status 1"
  tm capture-pane -p -t globe | grep -q '^status 0$' || fail "TERM $term: by default the run did not end well"
  tm kill-server
  [ "$(wc -l <"$work/err-default")" -eq 1 ] && grep -q 'running without a display' "$work/err-default" ||
    fail "TERM $term: by default not the one line of a headless run: $(cat "$work/err-default")"
  [ "$(wc -l <"$work/err-asked")" -eq 1 ] && grep -q 'cannot open the terminal display (GLOBE_VIDEO=terminal): ' "$work/err-asked" ||
    fail "TERM $term: asked for the terminal, no one line saying why: $(cat "$work/err-asked")"
  grep -q $'\e\\[?1049h' "$work/sent-$term" && fail "TERM $term: the alternate screen was taken"
  grep -aq $'\e\\[[0-9;]*;5;[0-9]*m' "$work/sent-$term" && fail "TERM $term: colour codes were sent"
done

start_shell sigterm
tm send-keys -t globe "GLOBE_VIDEO=terminal bash -c 'echo \$\$ > $work/pid; exec $bin/plasmaglobe'" Enter
wait_for '#{alternate_on}' 1 || fail "plasmaglobe did not take the alternate screen"
wait_for cells "$coloured" || fail "no coloured cells before SIGTERM"
kill -TERM "$(cat "$work/pid")"
check_restored "after SIGTERM"
tm kill-server

start_shell stop
tm send-keys -t globe "GLOBE_VIDEO=terminal $bin/plasmaglobe" Enter
wait_for cells "$coloured" || fail "no coloured cells before Ctrl+Z"
for round in 1 2 3; do
  tm send-keys -t globe C-z
  check_restored "while stopped ($round)"
  tm send-keys -t globe clear Enter
  tm send-keys -t globe fg Enter
  wait_for '#{alternate_on}' 1 || fail "the picture did not come back after fg ($round)"
  wait_for '#{cursor_flag}' 0 || fail "cursor shown after fg ($round)"
  wait_for '#{pane_bg}' '#000000' || fail "the pane not black again after fg ($round)"
  wait_for cells "$coloured" || fail "no coloured cells after fg ($round)"
done
tm send-keys -t globe a
wait_for screen '^Texture map: Zendrel/Corvanex$' ||
  fail "one key did not end it after fg (its terminal: $(stty -F "$(tm display-message -p -t globe '#{pane_tty}')" -a | head -n 4))"
check_restored "after fg"
tm kill-server

# Black stays black: every symbol within the globe's cells (the program's
# own screenshot tells where its lit pixels are; the picture fills the
# pane's 100 columns, 4:3 with cells twice as tall as wide, centred), give
# or take a cell.
read -r lx ly rx ry < <(GLOBE_VIDEO=none GLOBE_FRAMES=30 GLOBE_SCREENSHOT="$work/globe.png" "$bin/rawglobe" "$earth" \
  >/dev/null && "$bin/terminal_shot" lit "$work/globe.png") || fail "no screenshot of the globe"
for term in tmux-256color linux; do
  start_shell "black-$term"
  tm send-keys -t globe "TERM=$term GLOBE_VIDEO=terminal $bin/rawglobe $earth" Enter
  wait_for '#{alternate_on}' 1 || fail "TERM=$term: rawglobe did not take the alternate screen"
  wait_for cells $'\e\\[' || fail "TERM=$term: no coloured cells"
  sleep 1
  # Each character one byte, so that awk counts columns.
  tm capture-pane -p -t globe | LC_ALL=C.UTF-8 sed 's/[^ ]/#/g' >"$work/black-$term"
  tm send-keys -t globe Escape
  wait_for '#{alternate_on}' 0 || fail "TERM=$term: Escape did not end rawglobe"
  tm kill-server
  awk -v lx="$lx" -v ly="$ly" -v rx="$rx" -v ry="$ry" -v term="$term" '
    BEGIN { rows = 100 * 0.75 * 0.5; top = (40 - rows) / 2
            x0 = int(lx * 100 / 320) - 1; x1 = int((rx + 1) * 100 / 320) + 1
            y0 = int(top + ly * rows / 200) - 1; y1 = int(top + (ry + 1) * rows / 200) + 2 }
    { for (x = 1; x <= length($0); ++x) if (substr($0, x, 1) != " ") {
        inside = x - 1 >= x0 && x - 1 <= x1 && NR - 1 >= y0 && NR - 1 <= y1
        if (!inside) { printf "TERM=%s: a symbol outside the globe at %d,%d: %s\n", term, x - 1, NR - 1, $0; bad = 1; exit }
        ++seen } }
    END { if (bad) exit 1; if (seen < 100) { printf "TERM=%s: hardly any globe (%d cells)\n", term, seen; exit 1 } }
  ' "$work/black-$term" || { cat "$work/black-$term"; fail "TERM=$term: black is not plain black cells"; }
done

# Lines that would each create a file, pasted at plasmaglobe: its first
# byte ends the run, and the rest, which the program never reads, is
# discarded, never run by the shell: 8 MB pasted as tmux's paste key does
# (bracketed, as the program asks for: drained to the paste's end however
# slowly it streams), and 40 kB without the marks (drained until the input
# is quiet: what a loaded machine's tmux sends after a pause of a second,
# no program can tell from typing). The marker typed once the run has ended runs after every
# pasted line that reached the shell.
created() { ls "$work" | grep -c '^created-' || true; }
paste_at_plasmaglobe() {
  local lines=$1 bracketed=$2
  start_shell "paste-$lines"
  for i in $(seq "$lines"); do echo "touch $work/created-$i"; done >"$work/paste"
  rm -f "$work/paste-status"
  tm send-keys -t globe "GLOBE_VIDEO=terminal $bin/plasmaglobe; echo \$? >$work/paste-status" Enter
  wait_for cells "$coloured" || fail "no coloured cells before the paste"
  tm load-buffer "$work/paste"
  tm paste-buffer $bracketed -t globe
  for _ in $(seq 600); do [ -s "$work/paste-status" ] && break; sleep 0.1; done
  [ "$(cat "$work/paste-status" 2>/dev/null)" = 0 ] || fail "the paste (${bracketed:-no marks}) did not end plasmaglobe with status 0"
  tm send-keys -t globe 'clear; echo pasted-$((6*7))' Enter
  wait_for screen '^pasted-42$' ||
    fail "the shell does not answer after the paste (${bracketed:-no marks}; $(created) of the pasted lines run)"
  [ "$(created)" -eq 0 ] || fail "the shell ran $(created) of the pasted lines (${bracketed:-no marks})"
  tm kill-server
}
paste_at_plasmaglobe 200000 -p
paste_at_plasmaglobe 1000 ""

# The default kind in a tmux that no terminal shows (detached): coloured
# cells, whether or not tmux's answer to the primary device attributes
# names sixel graphics (4, as 3.4 and later built with them answer for
# every terminal, showing a stand-in on those without).
start_shell offers
tm send-keys -t globe "was=\$(stty -g); stty -icanon -echo min 0 time 50; printf '\\e[c'; read -r -d c da; \
  stty \$was; echo \"offers \${da#*[?}.\"" Enter
wait_for screen '^offers .*\.$' || fail "tmux did not answer the primary device attributes"
offers=$(tm capture-pane -p -t globe | sed -n 's/^offers \(.*\)\.$/\1/p')
tm pipe-pane -o -t globe "cat > $work/sent-offers"
tm send-keys -t globe "env -u GLOBE_TERMINAL GLOBE_VIDEO=terminal GLOBE_FRAMES=70 $bin/rawglobe $earth; echo status \$?" Enter
wait_for cells "$coloured" || fail "no coloured cells by default, where tmux offers $offers and no terminal shows it"
wait_for screen '^status 0$' || fail "rawglobe did not end after its frames by default"
tm kill-server
! grep -aq $'\eP[0-9;]*q"' "$work/sent-offers" || fail "sixel images sent to a tmux that no terminal shows (it offers $offers)"

start_shell record
tm send-keys -t globe "GLOBE_VIDEO=terminal GLOBE_RECORD=$work/rec.gif $bin/plasmaglobe; echo status \$?" Enter
wait_for cells "$coloured" || fail "no coloured cells while recording"
tm send-keys -t globe C-c
wait_for screen '^status 130$' || fail "Ctrl+C did not end the run with status 130"
check_restored "after Ctrl+C"
"$bin/gifinfo" "$work/rec.gif" || fail "the recording is not whole"
[ -z "$(ls "$work" | grep '^rec\.gif.')" ] || fail "a temporary file was left: $(ls "$work")"
echo "terminal test passed"
