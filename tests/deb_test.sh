#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# deb_test.sh - make deb as a user runs it: the packages globe and globe-dev
# hold each file they should, where Debian's layout puts it, and no other;
# globe depends on the package of each library its programs load, as
# dpkg-shlibdeps found them, and globe-dev on the -dev packages its static
# libraries need; both are described, carry the project's version, a
# changelog and a copyright that names every library the programs load;
# the programs are hardened and show what the tree's build shows; the
# example builds on globe-dev's files with find_package(globe); what they
# hold names /usr, where they install, and not the folder they were made
# in; and lintian, where installed, finds no error, no warning and no
# missing hardening.
# Usage: deb_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src=$1
build=$2
work=$3
fail() { echo "FAIL: $*"; exit 1; }
# The make that runs the tests hands down its own flags and variables.
unset MAKEFLAGS MFLAGS MAKELEVEL DESTDIR

rm -rf "$work"
mkdir -p "$work"
make -s -C "$src" BUILD="$build" DEB_BUILD="$work/build" DEBDIR="$work" deb >"$work/deb.log" 2>&1 ||
  { cat "$work/deb.log"; fail "make deb"; }
grep -i 'warning' "$work/deb.log" && fail "make deb warned"
shopt -s nullglob
debs=("$work"/globe_*.deb)
dev_debs=("$work"/globe-dev_*.deb)
[ ${#debs[@]} -eq 1 ] && [ ${#dev_debs[@]} -eq 1 ] || fail "make deb made: $(ls "$work")"
deb=${debs[0]}
dev_deb=${dev_debs[0]}

# --- The file lists, from the tree: the icons the build made, its public headers.
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub("^\\./", "", $6); print $6 }' | sort; }
docs() { printf '%s\n' "usr/share/doc/$1/copyright" "usr/share/doc/$1/changelog.Debian.gz" "usr/share/lintian/overrides/$1"; }
{
  printf '%s\n' usr/games/plasmaglobe usr/games/rawglobe usr/games/rawconv \
    usr/share/man/man6/plasmaglobe.6.gz usr/share/man/man6/rawglobe.6.gz usr/share/man/man1/rawconv.1.gz \
    usr/share/applications/plasmaglobe.desktop usr/share/applications/rawglobe.desktop \
    usr/share/globe/earth.raw usr/share/globe/earth.pal usr/share/globe/README.md \
    usr/libexec/xscreensaver/globesaver usr/share/xscreensaver/config/globesaver.xml \
    usr/share/applications/screensavers/globesaver.desktop usr/share/man/man6/globesaver.6.gz
  docs globe
  for icon in "$build"/icons/*-*.png; do
    program=${icon##*/}
    size=${program##*-}
    size=${size%.png}
    echo "usr/share/icons/hicolor/${size}x$size/apps/${program%-*}.png"
  done
} | sort >"$work/expected"
files "$deb" >"$work/held"
diff "$work/expected" "$work/held" >"$work/diff" || fail "globe's files (< missing, > not expected): $(cat "$work/diff")"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch
{
  for library in settings machine vga sphere rawimage plasma displays no_displays indexed_png temp_file; do echo "$lib/libglobe_$library.a"; done
  for header in "$src"/*/include/globe/*.h; do echo "usr/include/globe/${header##*/}"; done
  printf '%s\n' "$lib"/cmake/globe/globeConfig.cmake "$lib"/cmake/globe/globeConfigVersion.cmake \
    "$lib"/cmake/globe/globeTargets.cmake "$lib"/cmake/globe/globeTargets-none.cmake \
    "$lib"/pkgconfig/globe.pc "$lib"/pkgconfig/globe-displays.pc
  docs globe-dev
} | sort >"$work/expected"
files "$dev_deb" >"$work/held"
diff "$work/expected" "$work/held" >"$work/diff" || fail "globe-dev's files (< missing, > not expected): $(cat "$work/diff")"

# --- Depends: the packages of the libraries the programs load, found here
# from each program's NEEDED entries, each with the version it needs.
dpkg-deb -x "$deb" "$work/globe"
needed=$(for program in "$work"/globe/usr/games/* "$work"/globe/usr/libexec/xscreensaver/*; do objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'; done | sort -u)
[ -n "$needed" ] || fail "the programs load no library"
# (zopfli's library is in /usr/lib itself.)
owner() { { dpkg -S "*/$multiarch/$1" || dpkg -S "/usr/lib/$1"; } 2>/dev/null | grep -v '^diversion' | head -n 1 | cut -d: -f1; }
owners=$(for soname in $needed; do owner "$soname"; done | sort -u)
depends=$(dpkg-deb -f "$deb" Depends)
named=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u)
[ "$owners" = "$named" ] || fail "Depends: $depends, while the programs load libraries of: ${owners//$'\n'/ }"
# Each with the version its symbols need, where they need one (libc6 always).
echo "$depends" | grep -qE '(^|, )libc6 \(>= ' || fail "Depends names no version of libc6: $depends"

# globe-dev: the -dev package of each module its pkg-config files require,
# as this machine's own pkg-config files belong to them, and giflib's,
# which has none.
dpkg-deb -x "$dev_deb" "$work/globe-dev"
modules=$(sed -n 's/^Requires\(\.private\)\?: //p' "$work/globe-dev/$lib"/pkgconfig/*.pc | tr ' ' '\n' |
          grep -E '^[a-z][a-z0-9-]*$' | grep -v '^globe' | sort -u)
[ -n "$modules" ] || fail "the pkg-config files require no module"
dev_depends=$(dpkg-deb -f "$dev_deb" Depends)
for module in $modules; do
  pc=$(readlink -f "$(pkg-config --variable=pcfiledir "$module")/$module.pc")
  package=$(dpkg -S "$pc" | cut -d: -f1)
  [[ ", $dev_depends," == *", $package,"* ]] || fail "globe-dev Depends: $dev_depends, without $package for $module"
done
[[ ", $dev_depends," == *", libgif-dev,"* ]] || fail "globe-dev Depends: $dev_depends, without libgif-dev"

# --- One version: the project's, with the packages' Debian revision.
version=$(sed -n 's/^project(globe VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
for package in "$deb" "$dev_deb"; do
  [ "$(dpkg-deb -f "$package" Version)" = "$version-1" ] || fail "${package##*/}: Version $(dpkg-deb -f "$package" Version)"
done
for package in globe globe-dev; do
  gunzip -c "$work/$package/usr/share/doc/$package/changelog.Debian.gz" >"$work/changelog"
  changes=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
  [ "$changes" = "$version-1" ] || fail "$package's changelog is of version $changes"
done

# --- The copyright: machine-readable, and naming every library package the
# programs load.
copyright=$work/globe/usr/share/doc/globe/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: $(head -n 1 "$copyright")"
for package in $owners; do grep -qw -- "$package" "$copyright" || fail "copyright does not name $package"; done
cmp -s "$copyright" "$work/globe-dev/usr/share/doc/globe-dev/copyright" || fail "the packages' copyrights differ"

# --- The programs: hardened as Debian builds its own (position-independent,
# relocations read-only and bound at start, stack protector, fortified
# functions), stripped, and showing what the tree's build shows.
for program in "$work"/globe/usr/games/*; do
  name=${program##*/}
  readelf -h "$program" | grep -q 'Type: *DYN' || fail "$name is not position-independent"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
  readelf -dW "$program" | grep -qE 'FLAGS.*\bNOW\b' || fail "$name binds its symbols lazily"
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q __stack_chk_fail <<<"$symbols" || fail "$name has no stack protector"
  [ -n "$(grep -oE '__[a-z0-9_]+_chk@' <<<"$symbols" | grep -v __stack_chk_fail)" ] || fail "$name calls no fortified function"
  if readelf -SW "$program" | grep -qE '\.(symtab|comment|debug)'; then fail "$name is not stripped"; fi
done
cd "$work"
cases=(
  "plasmaglobe|GLOBE_FRAMES=200 GLOBE_TIME=1766200000|"
  "rawglobe|GLOBE_FRAMES=80|EARTH"
)
for c in "${cases[@]}"; do
  IFS='|' read -r program settings args <<<"$c"
  # shellcheck disable=SC2086  # settings and args are lists of words
  env -u DISPLAY GLOBE_VIDEO=none GLOBE_CLOCK=virtual $settings GLOBE_SCREENSHOT=packaged.png \
    "$work/globe/usr/games/$program" ${args//EARTH/$work/globe/usr/share/globe/earth} </dev/null >/dev/null ||
    fail "the packaged $program ended with status $?"
  # shellcheck disable=SC2086
  env -u DISPLAY GLOBE_VIDEO=none GLOBE_CLOCK=virtual $settings GLOBE_SCREENSHOT=tree.png \
    "$build/bin/$program" ${args//EARTH/$src/assets/earth} </dev/null >/dev/null || fail "the tree's $program failed"
  cmp -s packaged.png tree.png || fail "the packaged $program shows another picture than the tree's"
done
# The packaged hack finds the packaged programs and Earth from its own folder.
env -u DISPLAY -u XSCREENSAVER_WINDOW GLOBE_VIDEO=none GLOBE_CLOCK=virtual GLOBE_FRAMES=80 GLOBE_SCREENSHOT=hack.png \
  "$work/globe/usr/libexec/xscreensaver/globesaver" --show earth </dev/null >/dev/null 2>"$work/hack.err" ||
  fail "the packaged globesaver ended with status $?: $(cat "$work/hack.err")"
cmp -s hack.png packaged.png || fail "the packaged globesaver --show earth does not show the packaged Earth"

# --- The example, copied out, built on globe-dev's files with
# find_package(globe): it records what the tree's build of it records.
cp -r "$src/examples" "$work/example"
cmake -S "$work/example" -B "$work/example/build" -DCMAKE_PREFIX_PATH="$work/globe-dev/usr" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$work/example.log" 2>&1 &&
  cmake --build "$work/example/build" >>"$work/example.log" 2>&1 || { cat "$work/example.log"; fail "the example on globe-dev"; }
for bin in "$work/example/build/earthfade" "$build/bin/earthfade"; do
  env -u DISPLAY GLOBE_VIDEO=none GLOBE_CLOCK=virtual GLOBE_KEYS=50:27 GLOBE_RECORD="$bin.gif" \
    "$bin" "$src/assets/earth" </dev/null >/dev/null || fail "$bin ended with status $?"
done
cmp -s "$work/example/build/earthfade.gif" "$build/bin/earthfade.gif" ||
  fail "the example built on globe-dev records another animation than the tree's"
rm -f "$build/bin/earthfade.gif"

# --- Each described: a summary, then lines that say more.
for package in "$deb" "$dev_deb"; do
  description=$(dpkg-deb -f "$package" Description)
  [ "$(echo "$description" | head -n 1 | wc -w)" -ge 3 ] || fail "${package##*/}: summary '$(echo "$description" | head -n 1)'"
  [ "$(echo "$description" | wc -l)" -ge 3 ] || fail "${package##*/}: no long description"
done

# --- What they hold names /usr, never the folders they were made in.
if grep -rlF -e "$work/build" -e "$src" "$work/globe/usr" "$work/globe-dev/usr"; then
  fail "the files above name the folders the packages were made in"
fi
grep -qx 'Exec="/usr/games/rawglobe" "/usr/share/globe/earth"' "$work/globe/usr/share/applications/rawglobe.desktop" ||
  fail "rawglobe.desktop: $(grep Exec "$work/globe/usr/share/applications/rawglobe.desktop")"
grep -qx 'prefix=/usr' "$work/globe-dev/$lib/pkgconfig/globe.pc" || fail "globe.pc: $(grep prefix= "$work/globe-dev/$lib/pkgconfig/globe.pc")"
grep -qx "libdir=/$lib" "$work/globe-dev/$lib/pkgconfig/globe.pc" || fail "globe.pc: $(grep libdir= "$work/globe-dev/$lib/pkgconfig/globe.pc")"
for page in man6/plasmaglobe.6.gz man6/rawglobe.6.gz man1/rawconv.1.gz; do
  gzip -lv "$work/globe/usr/share/man/$page" >/dev/null || fail "$page is not gzip"
  MANWIDTH=80 man --warnings -l "$work/globe/usr/share/man/$page" >"$work/page" 2>"$work/page.err" || fail "man $page: status $?"
  [ ! -s "$work/page.err" ] || fail "man $page warns: $(cat "$work/page.err")"
  grep -q "globe $version" "$work/page" || fail "$page is not of version $version"
done
man -l "$work/globe/usr/share/man/man6/rawglobe.6.gz" 2>/dev/null | grep -qF 'rawglobe /usr/share/globe/earth' ||
  fail "rawglobe.6 does not show /usr/share/globe/earth"
grep -qx 'Exec="/usr/libexec/xscreensaver/globesaver" --root' "$work/globe/usr/share/applications/screensavers/globesaver.desktop" ||
  fail "globesaver.desktop: $(grep Exec "$work/globe/usr/share/applications/screensavers/globesaver.desktop")"

# --- lintian: no error, no warning, and no hardening missing at any level.
if command -v lintian >/dev/null; then
  status=0
  lintian --display-info --pedantic --fail-on error,warning "$deb" "$dev_deb" >"$work/lintian" 2>&1 || status=$?
  if [ $status -ne 0 ] || grep -q hardening "$work/lintian"; then cat "$work/lintian"; fail "lintian: status $status"; fi
fi
echo "deb test passed"
