#!/usr/bin/env bash
# deb_test.sh - make deb on the tree as built: the packages globe and
# globe-dev hold each file they should and no other; globe depends on the
# package of each library its programs load, as dpkg-shlibdeps found them,
# and globe-dev on the -dev packages its static libraries need; both are
# described; and what they hold names /usr, where they install, and not
# the folder they were made in.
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
make -s -C "$src" -o build BUILD="$build" DEBDIR="$work" deb >"$work/deb.log" 2>&1 || { cat "$work/deb.log"; fail "make deb"; }
shopt -s nullglob
debs=("$work"/globe_*.deb)
dev_debs=("$work"/globe-dev_*.deb)
[ ${#debs[@]} -eq 1 ] && [ ${#dev_debs[@]} -eq 1 ] || fail "make deb made: $(ls "$work")"
deb=${debs[0]}
dev_deb=${dev_debs[0]}

# --- The file lists, from the tree: the icons the build made, its public headers.
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub("^\\./", "", $6); print $6 }' | sort; }
{
  printf '%s\n' usr/bin/plasmaglobe usr/bin/rawglobe usr/bin/rawconv \
    usr/share/man/man6/plasmaglobe.6 usr/share/man/man6/rawglobe.6 usr/share/man/man1/rawconv.1 \
    usr/share/applications/plasmaglobe.desktop usr/share/applications/rawglobe.desktop \
    usr/share/globe/earth.raw usr/share/globe/earth.pal usr/share/globe/README.md \
    usr/libexec/xscreensaver/globesaver usr/share/xscreensaver/config/globesaver.xml \
    usr/share/applications/screensavers/globesaver.desktop usr/share/man/man6/globesaver.6
  for icon in "$build"/icons/*-*.png; do
    program=${icon##*/}
    size=${program##*-}
    size=${size%.png}
    echo "usr/share/icons/hicolor/${size}x$size/apps/${program%-*}.png"
  done
} | sort >"$work/expected"
files "$deb" >"$work/held"
diff "$work/expected" "$work/held" >"$work/diff" || fail "globe's files (< missing, > not expected): $(cat "$work/diff")"

{
  for lib in machine vga sphere rawimage plasma displays indexed_png temp_file; do echo "usr/lib/libglobe_$lib.a"; done
  for header in "$src"/*/include/globe/*.h; do echo "usr/include/globe/${header##*/}"; done
  printf '%s\n' usr/lib/cmake/globe/globeConfig.cmake usr/lib/cmake/globe/globeConfigVersion.cmake \
    usr/lib/cmake/globe/globeTargets.cmake usr/lib/cmake/globe/globeTargets-release.cmake \
    usr/lib/pkgconfig/globe.pc usr/lib/pkgconfig/globe-displays.pc
} | sort >"$work/expected"
files "$dev_deb" >"$work/held"
diff "$work/expected" "$work/held" >"$work/diff" || fail "globe-dev's files (< missing, > not expected): $(cat "$work/diff")"

# --- Depends: the packages of the libraries the programs load, found here
# from each program's NEEDED entries, each with the version it needs.
dpkg-deb -x "$deb" "$work/globe"
needed=$(for program in "$work"/globe/usr/bin/* "$work"/globe/usr/libexec/xscreensaver/*; do objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'; done | sort -u)
[ -n "$needed" ] || fail "the programs load no library"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
owners=$(for soname in $needed; do dpkg -S "*/$multiarch/$soname" | grep -v '^diversion' | head -n 1 | cut -d: -f1; done | sort -u)
depends=$(dpkg-deb -f "$deb" Depends)
named=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u)
[ "$owners" = "$named" ] || fail "Depends: $depends, while the programs load libraries of: ${owners//$'\n'/ }"
# Each with the version its symbols need, where they need one (libc6 always).
echo "$depends" | grep -qE '(^|, )libc6 \(>= ' || fail "Depends names no version of libc6: $depends"

dev_depends=$(dpkg-deb -f "$dev_deb" Depends)
for package in libsdl2-dev libchafa-dev libgif-dev libpng-dev; do
  [[ ", $dev_depends," == *", $package,"* ]] || fail "globe-dev Depends: $dev_depends, without $package"
done

# --- Each described: a summary, then lines that say more.
for package in "$deb" "$dev_deb"; do
  description=$(dpkg-deb -f "$package" Description)
  [ "$(echo "$description" | head -n 1 | wc -w)" -ge 3 ] || fail "${package##*/}: summary '$(echo "$description" | head -n 1)'"
  [ "$(echo "$description" | wc -l)" -ge 3 ] || fail "${package##*/}: no long description"
done

# --- What they hold names /usr, never the folder they were made in.
dpkg-deb -x "$dev_deb" "$work/globe-dev"
if grep -rlF "$build" "$work/globe/usr/share" "$work/globe-dev/usr/lib/pkgconfig" "$work/globe-dev/usr/lib/cmake"; then
  fail "the files above name the build folder"
fi
grep -qx 'Exec="/usr/bin/rawglobe" "/usr/share/globe/earth"' "$work/globe/usr/share/applications/rawglobe.desktop" ||
  fail "rawglobe.desktop: $(grep Exec "$work/globe/usr/share/applications/rawglobe.desktop")"
grep -qx 'prefix=/usr' "$work/globe-dev/usr/lib/pkgconfig/globe.pc" || fail "globe.pc: $(grep prefix= "$work/globe-dev/usr/lib/pkgconfig/globe.pc")"
man -l "$work/globe/usr/share/man/man6/rawglobe.6" 2>/dev/null | grep -qF 'rawglobe /usr/share/globe/earth' ||
  fail "rawglobe.6 does not show /usr/share/globe/earth"
grep -qx 'Exec="/usr/libexec/xscreensaver/globesaver" --root' "$work/globe/usr/share/applications/screensavers/globesaver.desktop" ||
  fail "globesaver.desktop: $(grep Exec "$work/globe/usr/share/applications/screensavers/globesaver.desktop")"
echo "deb test passed"
