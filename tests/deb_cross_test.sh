#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# deb_cross_test.sh - make deb from a cross build, as make arm64 runs it:
# the packages globe and globe-dev are of the architecture built for, and
# so is every program and library they hold; globe depends on the package
# of each library its programs load, as those packages' own symbols and
# shlibs files in the build's root name them; lintian finds no error, no
# warning and no missing hardening.
# Usage: deb_cross_test.sh SOURCE_DIR WORK_DIR ARCH TOOLCHAIN_FILE SYSROOT
set -euo pipefail
src=$1
work=$2
arch=$3
toolchain=$4
root=$5
fail() { echo "FAIL: $*"; exit 1; }
unset MAKEFLAGS MFLAGS MAKELEVEL DESTDIR
# What readelf calls each architecture's processor.
case $arch in
  arm64) machine=AArch64 ;;
  *) fail "no processor known for $arch" ;;
esac

rm -rf "$work"
mkdir -p "$work"
make -s -C "$src" DEB_BUILD="$work/build" DEBDIR="$work" DEB_HOST_ARCH="$arch" \
  DEB_CMAKE="-DCMAKE_TOOLCHAIN_FILE=$toolchain -DGLOBE_ARM64_SYSROOT=$root" deb >"$work/deb.log" 2>&1 ||
  { cat "$work/deb.log"; fail "make deb"; }
grep -i 'warning' "$work/deb.log" && fail "make deb warned"
shopt -s nullglob
debs=("$work"/globe_*_"$arch".deb)
dev_debs=("$work"/globe-dev_*_"$arch".deb)
[ ${#debs[@]} -eq 1 ] && [ ${#dev_debs[@]} -eq 1 ] || fail "make deb made: $(ls "$work")"
deb=${debs[0]}
dev_deb=${dev_debs[0]}

for package in "$deb" "$dev_deb"; do
  dpkg-deb --info "$package" >"$work/info"
  grep -qx " Architecture: $arch" "$work/info" || fail "${package##*/}: $(grep Architecture "$work/info")"
done

# --- Every program and static library, built for the architecture's processor.
dpkg-deb -x "$deb" "$work/globe"
dpkg-deb -x "$dev_deb" "$work/globe-dev"
programs=("$work"/globe/usr/games/* "$work"/globe/usr/libexec/xscreensaver/*)
libraries=("$work"/globe-dev/usr/lib/*/libglobe_*.a)
[ ${#programs[@]} -ge 4 ] && [ ${#libraries[@]} -ge 1 ] || fail "no programs or libraries in the packages"
for file in "${programs[@]}" "${libraries[@]}"; do
  machines=$(readelf -h "$file" | sed -n 's/^ *Machine: *//p' | sort -u)
  [ "$machines" = "$machine" ] || fail "${file##*/} is built for ${machines//$'\n'/, }, not $machine"
done

# --- Depends: the packages of the libraries the programs load, as those
# packages' symbols files (else shlibs files) in the root name them.
needed=$(for program in "${programs[@]}"; do readelf -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done | sort -u)
owners=$(for soname in $needed; do
  owner=$(awk -v soname="$soname" '$1 == soname { print $2; exit }' "$root/DEBIAN/symbols")
  [ -n "$owner" ] || owner=$(awk -v lib="${soname%%.so*}" -v v="${soname##*.so.}" '$1 == lib && $2 == v { print $3; exit }' \
                               "$root/DEBIAN/shlibs")
  echo "${owner:-no package for $soname}"
done | sort -u)
depends=$(dpkg-deb -f "$deb" Depends)
named=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u)
[ "$owners" = "$named" ] || fail "Depends: $depends, while the programs load libraries of: ${owners//$'\n'/ }"
echo "$depends" | grep -qE '(^|, )libc6 \(>= ' || fail "Depends names no version of libc6: $depends"

# --- lintian: no error, no warning, and no hardening missing at any level.
status=0
lintian --display-info --pedantic --fail-on error,warning "$deb" "$dev_deb" >"$work/lintian" 2>&1 || status=$?
if [ $status -ne 0 ] || grep -q hardening "$work/lintian"; then cat "$work/lintian"; fail "lintian: status $status"; fi
echo "deb cross test passed: ${deb##*/}, ${dev_deb##*/}"
