#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# install_test.sh - make install and make uninstall as a user runs them, on
# the tree as built. Installed into a fresh prefix, the programs run from
# PATH in another folder and show what the tree's own builds show; the
# manual pages render without a warning and cover what the programs do; the
# desktop entries are valid and start the installed programs; rawconv, the
# pages, the pkg-config and CMake files carry the project's version; the
# example, copied out as a project of its own, builds on the installed
# libraries with find_package(globe), and with pkg-config; uninstall leaves
# no file of globe's behind and every file of anyone else's. A DESTDIR
# install names the prefix and not DESTDIR.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src=$1
build=$2
work=$3
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work/elsewhere"
# As long a prefix as a user may choose, so that the manual pages show they
# read cleanly whatever the install's paths.
prefix=$work/a-prefix-as-long-as-a-user-may-choose/for-the-globe-install
export GLOBE_VIDEO=none GLOBE_CLOCK=virtual
unset DISPLAY WAYLAND_DISPLAY DESTDIR
# The make that runs the tests hands down its own flags and variables.
unset MAKEFLAGS MFLAGS MAKELEVEL

# make's own rules; -o build, since the tree under test is built already.
# BUILD as make's own default gives it, relative to the tree.
globe_make() { make -s -C "$src" -o build BUILD="$(realpath --relative-to="$src" "$build")" "$@"; }
globe_make install PREFIX="$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "make install"; }

# --- The programs, from PATH in another folder, against the tree's builds.
# Each case: program, settings, the picture it writes, its arguments; SAMPLE
# is the installed Earth for the installed program, assets/earth for the
# tree's.
cd "$work/elsewhere"
cases=(
  "rawglobe|GLOBE_FRAMES=80 GLOBE_SCREENSHOT=out.png|out.png|SAMPLE"
  "plasmaglobe|GLOBE_FRAMES=200 GLOBE_TIME=1766200000 GLOBE_SCREENSHOT=out.png|out.png|"
  "rawglobe|GLOBE_FRAMES=40 GLOBE_RECORD=out.gif|out.gif|SAMPLE"
  "rawconv||out.png|--to-png SAMPLE out.png"
)
for c in "${cases[@]}"; do
  IFS='|' read -r program settings picture args <<<"$c"
  [ "$(PATH=$prefix/bin:/usr/bin:/bin command -v "$program")" = "$prefix/bin/$program" ] || fail "$program is not on PATH"
  rm -f "$picture"
  # shellcheck disable=SC2086  # settings and args are lists of words
  env $settings PATH="$prefix/bin:/usr/bin:/bin" "$program" ${args//SAMPLE/$prefix/share/globe/earth} </dev/null >out 2>err ||
    fail "installed $program ${args} ended with status $?: $(cat err)"
  [ ! -s err ] || fail "installed $program said: $(cat err)"
  mv "$picture" "installed-$picture"
  # shellcheck disable=SC2086
  env $settings "$build/bin/$program" ${args//SAMPLE/$src/assets/earth} </dev/null >tree-out 2>&1 ||
    fail "the tree's $program ended with status $?"
  cmp -s "installed-$picture" "$picture" || fail "installed $program ${args}: its $picture is not the tree's"
  [ "$(tail -n 1 out)" = "$(tail -n 1 tree-out)" ] || fail "installed $program printed: $(cat out)"
done

# --- The manual pages: no warning from man, every section a user looks for.
# shellcheck disable=SC2016  # the backquotes are the README's
settings=$(grep -o '^| `GLOBE_[A-Z]*`' "$src/README.md" | tr -d '|` ')
[ -n "$settings" ] || fail "no settings found in README.md"
for page in man6/plasmaglobe.6 man6/rawglobe.6 man1/rawconv.1; do
  file=$prefix/share/man/$page
  [ -f "$file" ] || fail "$page is not installed"
  MANWIDTH=80 man --warnings -l "$file" >"$work/page" 2>"$work/page.err" || fail "man $page: status $?"
  [ ! -s "$work/page.err" ] || fail "man $page warns: $(cat "$work/page.err")"
  for section in NAME SYNOPSIS DESCRIPTION FILES 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
    grep -q "^$section\$" "$work/page" || fail "$page has no $section"
  done
  case $page in
    */plasmaglobe.6) ;;
    *) grep -qF "$prefix/share/globe/earth" "$work/page" || fail "$page does not name the installed sample" ;;
  esac
  case $page in
    */rawconv.1)
      options=$("$prefix/bin/rawconv" --help | grep -o -- '--[a-z-]*' | sort -u)
      [ -n "$options" ] || fail "rawconv --help names no option"
      for option in $options; do grep -q -- "$option" "$work/page" || fail "$page leaves out $option"; done ;;
    *)
      for section in DISPLAY KEYS ENVIRONMENT; do grep -q "^$section\$" "$work/page" || fail "$page has no $section"; done
      for setting in $settings; do grep -q "^ *${setting}[=|]" "$work/page" || fail "$page leaves out $setting"; done
      for key in Alt+Enter Ctrl+F5 Ctrl+F6 Pause; do grep -q "^ *$key\( \|\$\)" "$work/page" || fail "$page leaves out $key"; done ;;
  esac
done

# --- One version, the project's: rawconv's, the manual pages', the
# pkg-config files' and find_package's.
version=$(sed -n 's/^project(globe VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
[[ $("$prefix/bin/rawconv" --version) == "rawconv $version ("* ]] || fail "rawconv --version: $("$prefix/bin/rawconv" --version)"
for page in man6/plasmaglobe.6 man6/rawglobe.6 man1/rawconv.1; do
  grep -q "^\.TH .* \"globe $version\" " "$prefix/share/man/$page" || fail "$page: $(grep '^\.TH' "$prefix/share/man/$page")"
done
for pc in globe globe-displays; do
  [ "$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --modversion $pc)" = "$version" ] || fail "$pc.pc is not of $version"
done
grep -qx "set(PACKAGE_VERSION \"$version\")" "$prefix/lib/cmake/globe/globeConfigVersion.cmake" ||
  fail "globeConfigVersion.cmake: $(grep 'PACKAGE_VERSION "' "$prefix/lib/cmake/globe/globeConfigVersion.cmake")"

# Each way a program ends, and the status it gives: its page's EXIT STATUS
# lists that status.
exits=(
  "man6/plasmaglobe.6|GLOBE_FRAMES=1|plasmaglobe"
  "man6/plasmaglobe.6|GLOBE_FPS=fast|plasmaglobe"
  "man6/plasmaglobe.6||plasmaglobe --version"
  "man6/plasmaglobe.6||plasmaglobe --fast"
  "man6/rawglobe.6|GLOBE_FRAMES=1|rawglobe $prefix/share/globe/earth"
  "man6/rawglobe.6|GLOBE_FRAMES=1|rawglobe no-such-picture"
  "man6/rawglobe.6|GLOBE_FRAMES=1|rawglobe"
  "man6/rawglobe.6||rawglobe --help"
  "man6/rawglobe.6|GLOBE_CLOCK=sometimes|rawglobe $prefix/share/globe/earth"
  "man1/rawconv.1||rawconv --help"
  "man1/rawconv.1||rawconv --to-png $prefix/share/globe/earth $work/elsewhere/earth.png"
  "man1/rawconv.1||rawconv no-such-picture.png nothing"
  "man1/rawconv.1||rawconv --size 3x3"
)
for c in "${exits[@]}"; do
  IFS='|' read -r page settings command <<<"$c"
  status=0
  # shellcheck disable=SC2086
  env $settings PATH="$prefix/bin:/usr/bin:/bin" $command </dev/null >/dev/null 2>&1 || status=$?
  MANWIDTH=80 man -l "$prefix/share/man/$page" 2>/dev/null | sed -n '/^EXIT STATUS$/,/^[A-Z]/p' >"$work/exits"
  grep -q "^ *$status  " "$work/exits" || fail "$settings $command ends with $status, which $page does not list"
done

# --- The desktop entries: valid, their icon installed, their command runs.
for entry in plasmaglobe rawglobe; do
  file=$prefix/share/applications/$entry.desktop
  desktop-file-validate "$file" >"$work/valid" 2>&1 || fail "$entry.desktop: $(cat "$work/valid")"
  [ ! -s "$work/valid" ] || fail "$entry.desktop: $(cat "$work/valid")"
  icon=$(sed -n 's/^Icon=//p' "$file")
  icons=$(find "$prefix/share/icons/hicolor" -path "*/apps/$icon.png" | sort)
  [ -n "$icons" ] || fail "$entry.desktop: no icon $icon in the hicolor theme"
  exec_line=$(sed -n 's/^Exec=//p' "$file")
  eval "command=($exec_line)"
  # shellcheck disable=SC2154  # command is set by eval
  [ "${command[0]}" = "$prefix/bin/$entry" ] || fail "$entry.desktop starts ${command[0]}"
  GLOBE_FRAMES=1 "${command[@]}" </dev/null >out 2>err || fail "$entry.desktop's command: status $?: $(cat err)"
  grep -q '^Texture map:' out || fail "$entry.desktop's command printed: $(cat out)"
done
[[ $exec_line == *"\"$prefix/share/globe/earth\""* ]] || fail "rawglobe.desktop does not show the installed Earth"
for icon in $icons; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  file "$icon" | grep -q "PNG image data, ${size/x/ x }, 8-bit/color RGBA" || fail "$icon: $(file -b "$icon")"
done

# --- The screensaver hack, where the screensavers look: it shows the
# installed Earth as the installed rawglobe does; its settings page is
# well formed; its entry is valid and runs it on the screen it is given;
# its manual page renders without a warning, names its files and every
# option, and lists the statuses it ends with.
hack=$prefix/libexec/xscreensaver/globesaver
[ -x "$hack" ] || fail "no $hack"
GLOBE_FRAMES=80 GLOBE_SCREENSHOT=hack.png "$hack" --show earth </dev/null >out 2>err || fail "globesaver: status $?: $(cat err)"
GLOBE_FRAMES=80 GLOBE_SCREENSHOT=earth.png "$prefix/bin/rawglobe" "$prefix/share/globe/earth" </dev/null >/dev/null
cmp -s hack.png earth.png || fail "the installed globesaver --show earth does not show the installed Earth"
xmllint --noout "$prefix/share/xscreensaver/config/globesaver.xml" || fail "globesaver.xml is not well formed"
entry=$prefix/share/applications/screensavers/globesaver.desktop
desktop-file-validate "$entry" >"$work/valid" 2>&1 || fail "globesaver.desktop: $(cat "$work/valid")"
! grep -v ': hint: ' "$work/valid" || fail "globesaver.desktop: $(cat "$work/valid")"
[ "$(sed -n 's/^TryExec=//p' "$entry")" = "$hack" ] || fail "globesaver.desktop tries $(grep TryExec "$entry")"
eval "command=($(sed -n 's/^Exec=//p' "$entry"))"
# shellcheck disable=SC2154  # command is set by eval
[ "${command[*]}" = "$hack --root" ] || fail "globesaver.desktop runs ${command[*]}"
file=$prefix/share/man/man6/globesaver.6
MANWIDTH=80 man --warnings -l "$file" >"$work/page" 2>"$work/page.err" || fail "man globesaver.6: status $?"
[ ! -s "$work/page.err" ] || fail "man globesaver.6 warns: $(cat "$work/page.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
  grep -q "^$section\$" "$work/page" || fail "globesaver.6 has no $section"
done
MANWIDTH=1000 man -l "$file" >"$work/wide-page" 2>/dev/null   # no path broken at a line's end
for path in "$hack" "$prefix/share/xscreensaver/config/globesaver.xml" "$prefix/share/globe/earth"; do
  grep -qF "$path" "$work/wide-page" || fail "globesaver.6 does not name $path"
done
for option in $("$hack" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -q -- "$option" "$work/page" || fail "globesaver.6 leaves out $option"
done
MANWIDTH=80 man -l "$file" 2>/dev/null | sed -n '/^EXIT STATUS$/,/^[A-Z]/p' >"$work/exits"
for c in "GLOBE_FRAMES=1|--show earth" "GLOBE_FRAMES=1|--picture no-such.png" "|--show mars"; do
  IFS='|' read -r settings args <<<"$c"
  status=0
  # shellcheck disable=SC2086
  env $settings "$hack" $args </dev/null >/dev/null 2>&1 || status=$?
  grep -q "^ *$status  " "$work/exits" || fail "globesaver $args ends with $status, which globesaver.6 does not list"
done

# --- The example on the installed libraries, with the displays: recorded
# headless, it records what the tree's build of it records.
GLOBE_KEYS=50:27 GLOBE_RECORD="$work/tree.gif" "$build/bin/earthfade" "$src/assets/earth" >/dev/null ||
  fail "the tree's earthfade ended with status $?"
shows_as_the_tree() {
  local bin=$1 how=$2
  rm -f "$work/fade.gif"
  GLOBE_KEYS=50:27 GLOBE_RECORD="$work/fade.gif" "$bin" "$prefix/share/globe/earth" >out 2>err ||
    fail "$how: earthfade ended with status $?: $(cat err)"
  cmp -s "$work/fade.gif" "$work/tree.gif" || fail "$how: earthfade's recording is not the tree's"
}

# The examples folder as a user copies it, a project of its own.
cp -r "$src/examples" "$work/example"
cmake -S "$work/example" -B "$work/find_package" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$work/find_package.log" 2>&1 &&
  cmake --build "$work/find_package" >>"$work/find_package.log" 2>&1 || { cat "$work/find_package.log"; fail "find_package(globe) build"; }
shows_as_the_tree "$work/find_package/earthfade" "find_package(globe)"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046  # pkg-config gives a list of flags
g++ -std=c++20 -Wall -Wextra -Werror -O2 "$src/examples/earthfade.cpp" -o "$work/earthfade-displays" \
  $(pkg-config --static --cflags --libs globe-displays) 2>"$work/pc.log" || { cat "$work/pc.log"; fail "pkg-config globe-displays build"; }
shows_as_the_tree "$work/earthfade-displays" "pkg-config globe-displays"

# Without the displays: headless, and what only the displays can do refused.
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror -O2 "$src/examples/earthfade.cpp" -o "$work/earthfade-headless" \
  $(pkg-config --cflags --libs globe) 2>"$work/pc.log" || { cat "$work/pc.log"; fail "pkg-config globe build"; }
if ldd "$work/earthfade-headless" | grep -Ei 'sdl|chafa|gif|png|zopfli'; then fail "pkg-config globe links a host library"; fi
out=$(GLOBE_KEYS=5:27 "$work/earthfade-headless" "$prefix/share/globe/earth" 2>err) || fail "globe.pc build: status $?"
[ "$out" = "320 , 160 : 51204 " ] && [ ! -s err ] || fail "globe.pc build printed: $out $(cat err)"
status=0
GLOBE_KEYS=5:27 GLOBE_RECORD=spin.gif "$work/earthfade-headless" "$prefix/share/globe/earth" >out 2>err || status=$?
[ $status -eq 2 ] && grep -q "built without" err || fail "globe.pc build asked to record: status $status: $(cat err)"

# --- make uninstall: no file of globe's left, a file of another program's
# and its folder kept, and of the folders only the prefix's standard ones.
mkdir -p "$prefix/share/man/man6"
echo other >"$prefix/share/man/man6/other.6"
globe_make uninstall PREFIX="$prefix" >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail "make uninstall"; }
[ "$(find "$prefix" -type f -o -type l)" = "$prefix/share/man/man6/other.6" ] ||
  fail "after make uninstall: $(find "$prefix" -type f -o -type l)"
rm "$prefix/share/man/man6/other.6"
rmdir "$prefix/share/man/man6"
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./bin ./include ./lib ./share ./share/man " ] || fail "after make uninstall, folders: $left"

# --- DESTDIR: the tree goes under it, the files name the prefix alone, and
# uninstall with the same DESTDIR and PREFIX empties it again.
stage=$work/stage
globe_make install DESTDIR="$stage" PREFIX=/usr >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "make install DESTDIR"; }
[ -x "$stage/usr/bin/rawglobe" ] || fail "DESTDIR install: no $stage/usr/bin/rawglobe"
if grep -rl "$stage" "$stage"; then fail "DESTDIR install: the files above name DESTDIR"; fi
grep -qx 'Exec="/usr/bin/rawglobe" "/usr/share/globe/earth"' "$stage/usr/share/applications/rawglobe.desktop" ||
  fail "DESTDIR install: $(grep Exec "$stage/usr/share/applications/rawglobe.desktop")"
globe_make uninstall DESTDIR="$stage" PREFIX=/usr >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail "make uninstall DESTDIR"; }
[ -z "$(find "$stage" -type f -o -type l)" ] || fail "after make uninstall DESTDIR: $(find "$stage" -type f)"

# --- A PREFIX that is no absolute folder: one line, nothing installed.
for bad in "" "relative/prefix"; do
  status=0
  (cd "$work" && globe_make install PREFIX="$bad") >out 2>err || status=$?
  [ $status -ne 0 ] && grep -q "PREFIX must be an absolute folder" err || fail "PREFIX='$bad': status $status: $(cat err)"
  [ ! -e "$src/relative" ] && [ ! -e "$work/relative" ] || fail "PREFIX='$bad' installed something"
done
echo "install test passed"
