#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# consumer_test.sh - the tree used from another CMake project through
# add_subdirectory: it configures without tests, the example builds on the
# globe:: targets with <globe/...> headers, links no host library, runs
# headless, and refuses in one line what only the displays could do.
# Usage: consumer_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1
work=$2
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
cmake -S "$src/tests/consumer" -B "$work" -DGLOBE_SOURCE="$src" -DCMAKE_BUILD_TYPE=Release >"$work.log" 2>&1 ||
  { cat "$work.log"; fail "configure"; }
cmake --build "$work" -j "$(nproc)" >>"$work.log" 2>&1 || { cat "$work.log"; fail "build"; }
[ ! -e "$work/globe/tests" ] || fail "the tree's tests were configured inside another project"
bin=$work/earthfade

libs=$(ldd "$bin")
if echo "$libs" | grep -Ei 'sdl|chafa|glib|gif|png'; then fail "the example links a host library"; fi

cd "$work"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY GLOBE_VIDEO=none GLOBE_CLOCK=virtual GLOBE_KEYS=5:27 "$bin" "$src/assets/earth" 2>err) ||
  fail "headless run ended with status $?: $(cat err)"
[ "$out" = "320 , 160 : 51204 " ] || fail "headless run printed: $out"
[ ! -s err ] || fail "headless run said: $(cat err)"

for setting in GLOBE_VIDEO=window GLOBE_VIDEO=terminal GLOBE_SCREENSHOT=shot.png GLOBE_RECORD=spin.gif; do
  status=0
  env "$setting" GLOBE_CLOCK=virtual GLOBE_KEYS=5:27 "$bin" "$src/assets/earth" >out 2>err || status=$?
  [ $status -eq 2 ] || fail "$setting: status $status"
  [ ! -s out ] || fail "$setting: it started anyway: $(cat out)"
  [ "$(wc -l <err)" -eq 1 ] && grep -q "${setting%%=*}.*built without" err || fail "$setting: $(cat err)"
done
[ ! -e shot.png ] && [ ! -e spin.gif ] || fail "a capture was written"
echo "consumer test passed"
