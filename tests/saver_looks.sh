# SPDX-License-Identifier: MIT
# saver_looks.sh - sourced by the screensaver tests, after xvfb.sh: where
# the globe must show, and XScreenSaver's settings file as a user writes it.

# The last sample of `look` ($work/samples): its lit box must sit where the
# 4:3 picture, centred in a W x H window, shows a globe of COLUMNS x ROWS
# of the 320 x 200 frame at its top centre (or down to its foot, FOOT=foot,
# where a line is written); and the picture must have changed between the
# first sample and the last. The sphere of a texture W wide has
# trunc(W / pi) rows, the widest 2 trunc(W / 2 pi) - 1 pixels, the first
# and last empty.
plasma_globe="79 79"   # W = 255: 81 rows, radius 40
earth_globe="99 99"    # W = 320: 101 rows, radius 50
placed() {   # W H COLUMNS ROWS [FOOT]
  awk -v w="$1" -v h="$2" -v cols="$3" -v rows="$4" -v foot="${5-}" '
    NR == 1 { first = $7 }
    { left = $3; top = $4; right = $5; bottom = $6; last = $7 }
    END {
      if (w * 3 > h * 4) { ph = h; pw = int(h * 4 / 3) } else { pw = w; ph = int(w * 3 / 4) }
      px = int((w - pw) / 2); py = int((h - ph) / 2)
      if (left < 0) { print "the picture is black"; exit 1 }
      centre = (left + right + 1) / 2; high = (bottom - top + 1) / ph
      if (centre < px + pw * 0.49 || centre > px + pw * 0.51) {
        print "the globe is centred at x " centre ", the picture spans " px " to " px + pw; exit 1 }
      if (top < py || top > py + ph * 0.02) { print "the globe starts at y " top ", the picture at " py; exit 1 }
      if (foot == "") {
        wide = (right - left + 1) / pw
        if (wide < cols / 320 * 0.9 || wide > cols / 320 * 1.03) {
          print "the globe takes " wide " of the picture'"'"'s width, not " cols / 320; exit 1 }
        if (high < rows / 200 * 0.9 || high > rows / 200 * 1.03) {
          print "the globe takes " high " of the picture'"'"'s height, not " rows / 200; exit 1 }
      } else if (high < 0.95 || high > 1) { print "nothing is written at the foot of the picture"; exit 1 }
      if (first == last) { print "the globe did not turn"; exit 1 }
    }' "$work/samples"
}

# HOME/.xscreensaver naming the one hack PROGRAMS_LINE runs, owned by
# OWNER (the user the daemon runs as), as a user writes it.
xscreensaver_settings() {   # HOME PROGRAMS_LINE OWNER
  cat >"$1/.xscreensaver" <<EOF
mode: one
selected: 0
lock: False
fade: False
unfade: False
splash: False
timeout: 0:30:00
programs: $2 \\n\\

EOF
  chown "$3" "$1/.xscreensaver"
}
