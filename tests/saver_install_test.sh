#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# saver_install_test.sh - the screensaver set up as README.md says, after
# each way of installing it: make install to ~/.local and to /usr/local,
# and the Debian package installed with apt-get. For each, the real
# XScreenSaver, run as a user of its own (nobody) whose ~/.xscreensaver
# holds the README's programs: line for that install, runs globesaver on the
# whole screen, where the globe turns; and xscreensaver-settings, read and
# worked through its accessibility interface as a person reads and works
# it, lists it as the README names it, draws it in its preview, and opens
# its settings page with its three choices where the README says the page
# is read (the command line alone where it says it is not). With the
# package, choices made in the dialog and saved are what the daemon shows
# next: the Earth, and a picture of your own with no file chosen, which
# shows the Earth with a line that says so and is never reported crashed.
# Everything is installed into overlays of /usr, /etc and /var in a mount
# namespace of the test's own, so the machine is left as it was: it needs
# root.
# Usage: saver_install_test.sh SOURCE_DIR BUILD_DIR WORK_DIR DEB_DIR
set -euo pipefail
src=$1
build=$2
out=$3
debs=$4
fail() {
  echo "FAIL: $*"
  tail -n 30 "$work/daemon.log" "$work/settings.log" 2>/dev/null | grep -v 'pref changed' || true
  exit 1
}
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing into /usr (in overlays of the test's own) needs root"
  exit 77
fi
# The make that runs the tests hands down its own flags and variables.
unset MAKEFLAGS MFLAGS MAKELEVEL DESTDIR

# --- Into a mount namespace of our own, whose /usr, /etc and /var are
# overlays: what is installed there goes into $out/overlay alone.
if [ -z "${GLOBE_SAVER_INSTALL_NAMESPACE-}" ]; then
  rm -rf "$out"
  mkdir -p "$out"
  # A root that is no mount point of its own (a chroot's) cannot be made
  # private to a namespace.
  why=$(unshare --mount --propagation private true 2>&1) ||
    { echo "SKIP: no mount namespace of the test's own can be made here ($why)"; exit 77; }
  exec env GLOBE_SAVER_INSTALL_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
fi
for dir in usr etc var; do
  mkdir -p "$out/overlay/$dir/upper" "$out/overlay/$dir/work"
  mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$out/overlay/$dir/upper,workdir=$out/overlay/$dir/work" "/$dir"
done

bin=$build/bin
. "$(dirname "$0")/xvfb.sh" 1280x720x24
. "$(dirname "$0")/waits.sh"
. "$(dirname "$0")/saver_looks.sh"
chmod 755 "$work"   # for the screensaver's own user
home=$work/home
mkdir "$home"
chown nobody "$home"
dialog=$(realpath "$(dirname "$0")/settings_dialog.py")
cp "$dialog" "$work/settings_dialog.py"   # where nobody can read it
chmod 755 "$work/settings_dialog.py"

# The user's session bus, for the settings dialog's accessibility.
bus=$(runuser -u nobody -- dbus-daemon --session --fork --print-address=1 --print-pid=1 --address="unix:path=$home/bus")
stop_pids+=("$(echo "$bus" | sed -n 2p)")
as_user=(runuser -u nobody -- env HOME="$home" DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | head -n 1)"
         PATH=/usr/local/bin:/usr/bin:/bin)

# README.md's lines: its programs: lines for globesaver, its link for the
# settings page, its uninstall.
readme_lines() { sed -n "s/^ *\($1\)\$/\1/p" "$src/README.md"; }
mapfile -t programs_lines < <(readme_lines '"Globe" .*' | sed -n 's/ \\n\\$//p')
[ ${#programs_lines[@]} -eq 3 ] || fail "README.md has ${#programs_lines[@]} programs: lines for Globe, not 3: ${programs_lines[*]}"
line_for() { printf '%s\n' "${programs_lines[@]}" | grep -F -- "$1" | head -n 1; }
link_line=$(readme_lines 'sudo ln -s .*globesaver\.xml .*')
[ -n "$link_line" ] || fail "README.md gives no link for the settings page"

# The daemon, activated: globesaver on the whole screen, the globe of
# COLUMNS x ROWS (or with a line at its foot) turning, nothing reported
# crashed; deactivated, it ends the hack.
daemon_shows() {   # WHAT COLUMNS ROWS [FOOT]
  local what=$1
  shift
  "${as_user[@]}" xscreensaver -no-splash -verbose >"$work/daemon.log" 2>&1 &
  local daemon=$!
  wait_long "${as_user[@]}" xscreensaver-command -time >/dev/null 2>&1 || fail "$what: XScreenSaver did not start"
  "${as_user[@]}" xscreensaver-command -activate >/dev/null || fail "$what: xscreensaver-command -activate"
  hack_pid() { sed -n 's/.*forked "[^"]*globesaver [^"]*" in pid \([0-9]*\).*/\1/p' "$work/daemon.log" | tail -n 1; }
  hack_forked() { [ -n "$(hack_pid)" ]; }
  wait_long hack_forked || fail "$what: XScreenSaver did not run globesaver: $(grep -i 'globesaver' "$work/daemon.log")"
  wait_lit root
  look root 1
  local why
  why=$(placed 1280 720 "$@") || fail "$what: XScreenSaver's screen: $why"
  cp "$work/look.png" "$out/$what.png"
  kill -0 "$(hack_pid)" 2>/dev/null || fail "$what: globesaver ended: $(grep "$(hack_pid)" "$work/daemon.log")"
  "${as_user[@]}" xscreensaver-command -deactivate >/dev/null || fail "$what: xscreensaver-command -deactivate"
  local hack
  hack=$(hack_pid)
  wait_long sh -c "! kill -0 $hack 2>/dev/null" || fail "$what: globesaver kept running after XScreenSaver deactivated"
  if grep -E 'abnormally|unexpectedly|crashed|not installed' "$work/daemon.log" | grep globesaver; then
    fail "$what: XScreenSaver reported the above"
  fi
  "${as_user[@]}" xscreensaver-command -exit >/dev/null 2>&1 || true
  wait "$daemon" 2>/dev/null || true
}

# The preview window the settings dialog made last, as its log names it.
latest_preview() { sed -n 's/.*XSCREENSAVER_WINDOW=\(0x[0-9A-Fa-f]*\).*/\1/p' "$work/settings.log" | tail -n 1; }

# xscreensaver-settings with Globe selected in its list, its title read,
# its preview showing the globe of COLUMNS x ROWS, then the dialog's further steps
# (settings_dialog.py) run on it; what they read goes to $work/dialog.
settings_show() {   # WHAT COLUMNS ROWS STEPS...
  local what=$1 globe="$2 $3"
  shift 3
  "${as_user[@]}" xscreensaver-settings --debug >"$work/settings.log" 2>&1 &
  local settings=$!
  dialog_steps "$what" select Globe
  said "title: Globe" "$what"
  # The preview is made again as the choice settles: the latest one, once
  # it draws and is still the latest.
  local preview size why
  for _ in $(seq 20); do
    preview=$(latest_preview)
    if [ -n "$preview" ] && size=$(xwininfo -id "$preview" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }') &&
       "$bin/xgrab" "$preview" 1 >"$work/samples" 2>/dev/null &&
       [ "$preview" = "$(latest_preview)" ] &&
       why=$(placed $size $globe); then
      break
    fi
    why=${why:-the preview ${preview:-never ran}}
    sleep 0.5
  done
  [ -z "$why" ] || fail "$what: the preview ($size): $why"
  [ $# -eq 0 ] || dialog_steps "$what" "$@"
  "$bin/xgrab" root 0.05 "$out/$what-settings.png" >/dev/null 2>&1 || true   # to look at
  kill "$settings"
  wait "$settings" 2>/dev/null || true
}
dialog_steps() {   # WHAT STEPS...
  local what=$1
  shift
  "${as_user[@]}" python3 "$work/settings_dialog.py" "$@" >"$work/dialog" 2>"$work/dialog.err" ||
    fail "$what: in the settings dialog: $(cat "$work/dialog.err")"
}
said() { grep -qxF -- "$1" "$work/dialog" || fail "$2: the settings dialog shows no '$1': $(cat "$work/dialog")"; }
# The page read: its title, its three choices, its command line.
page_read() {   # WHAT COMMAND
  for choice in "The plasma globe" "The Earth" "A picture of your own"; do said "choice: $choice" "$1"; done
  said "command: $2 --root --show plasma" "$1"
}

globe_make() { make -s -C "$src" -o build BUILD="$(realpath --relative-to="$src" "$build")" "$@" >"$work/make.log" 2>&1 ||
                 { cat "$work/make.log"; fail "make $*"; }; }

# --- make install PREFIX=~/.local, as the user: the README's line with
# the path of the user's home; no page is read, the command line shows.
globe_make install PREFIX="$home/.local"
chown -R nobody "$home/.local"
line=$(line_for /.local/)
[ -n "$line" ] || fail "README.md has no programs: line for ~/.local"
line=${line//\/home\/me/$home}
xscreensaver_settings "$home" "$line" nobody
daemon_shows local $plasma_globe
settings_show local $plasma_globe open
said "command: $home/.local/libexec/xscreensaver/globesaver --root" "~/.local"
grep -q '^choice: The Earth$' "$work/dialog" && fail "~/.local: a settings page was read, which the README says is not"
globe_make uninstall PREFIX="$home/.local"

# --- make install to /usr/local, and the page linked as the README says.
globe_make install PREFIX=/usr/local
line=$(line_for /usr/local/)
[ -n "$line" ] || fail "README.md has no programs: line for /usr/local"
xscreensaver_settings "$home" "$line" nobody
daemon_shows usr-local $plasma_globe
${link_line#sudo }
settings_show usr-local $plasma_globe open
page_read /usr/local /usr/local/libexec/xscreensaver/globesaver
rm "/usr/share/xscreensaver/config/globesaver.xml"
globe_make uninstall PREFIX=/usr/local

# --- The package, installed with apt-get: found where XScreenSaver looks,
# its page read; choices saved in the dialog are what the daemon shows.
shopt -s nullglob
packages=("$debs"/globe_*.deb)
[ ${#packages[@]} -eq 1 ] || fail "no one package globe in $debs: ${packages[*]}"
apt-get install -y -q --no-install-recommends "${packages[0]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
line=$(line_for '"Globe"  globesaver ')
[ -n "$line" ] || fail "README.md has no programs: line for the package"
xscreensaver_settings "$home" "$line" nobody
daemon_shows package $plasma_globe
settings_show package $plasma_globe open choose "The Earth" save
page_read package globesaver
grep -qE '^[[:space:]]*"Globe"[[:space:]]+globesaver --root --show earth[[:space:]]' "$home/.xscreensaver" ||
  fail "the dialog saved: $(grep globesaver "$home/.xscreensaver")"
daemon_shows package-earth $earth_globe
settings_show package-earth $earth_globe open choose "A picture of your own" save
grep -qE '^[[:space:]]*"Globe"[[:space:]]+globesaver --root --show picture[[:space:]]' "$home/.xscreensaver" ||
  fail "the dialog saved: $(grep globesaver "$home/.xscreensaver")"
daemon_shows package-no-picture $earth_globe foot
apt-get remove -y -q globe >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get remove"; }
echo "saver install test passed"
