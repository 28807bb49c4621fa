#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# qemu-instructions.sh - what a frame costs on 64-bit Arm, counted rather
# than timed, as an emulator's time says little of a processor's: the
# instructions qemu-aarch64 runs in the plasma's code and in the sphere
# draw's, per frame, with each vector set, for plasmaglobe and for rawglobe
# showing the Earth; and the whole frame (everything the program runs,
# libraries too, from one frame count to twice it). Each instruction is its
# own translation block (-singlestep) and is logged as it runs (-d exec)
# when it lies in the functions' addresses (-dfilter), taken with nm from
# the program, where qemu loads it (-d page). From `make arm64`'s build:
# Usage: bench/qemu-instructions.sh BIN_DIR ROOT [FRAMES]
set -euo pipefail
bin=$1
root=$2
frames=${3:-70}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qemu=(qemu-aarch64 -L "$root")
run_env=(env -u DISPLAY GLOBE_VIDEO=none GLOBE_FPS=0 GLOBE_CLOCK=virtual GLOBE_TIME=1766200000)

# Where qemu loads PROGRAM, and the address ranges of its functions whose
# names match PATTERN, as -dfilter takes them.
load_address() {
  "${run_env[@]}" GLOBE_FRAMES=0 "${qemu[@]}" -d page -D "$work/page" "$@" </dev/null >/dev/null
  sed -n 's/^start_code *//p' "$work/page"
}
ranges() {
  local program=$1 pattern=$2 base=$3
  local address size sep=
  aarch64-linux-gnu-nm -C -S --defined-only "$program" | grep -E " [tT] ($pattern)\(" >"$work/symbols"
  while read -r address size _; do
    printf '%s0x%x+0x%x' "$sep" $((base + 0x$address)) $((0x$size))
    sep=,
  done <"$work/symbols"
}
# The instructions run in RANGES (all, if empty) by a run of FRAMES frames.
count() {
  local set=$1 n=$2 filter=$3
  shift 3
  "${run_env[@]}" GLOBE_SIMD="$set" GLOBE_FRAMES="$n" "${qemu[@]}" -singlestep -d exec,nochain \
    ${filter:+-dfilter "$filter"} -D "$work/exec" "$@" </dev/null >/dev/null
  grep -c '^Trace' "$work/exec"
}

plasma='plasma_sum_terms|plasma_fill_plain|render_plasma|plasma_render_[a-z0-9]+'
sphere='sphere_draw|sphere_draw_[a-z0-9]+|\(anonymous namespace\)::draw_wide_row'
printf '%-12s %-6s %12s %12s %12s\n' program set plasma 'sphere draw' 'whole frame'
for program in plasmaglobe rawglobe; do
  args=("$bin/$program")
  drawn=$frames   # rawglobe draws one frame more than GLOBE_FRAMES
  if [ $program = rawglobe ]; then args+=("$source_dir/assets/earth"); drawn=$((frames + 1)); fi
  base=$(load_address "${args[@]}")
  for set in off neon; do
    p=-
    [ $program = plasmaglobe ] && p=$(( $(count $set "$frames" "$(ranges "${args[0]}" "$plasma" "$base")" "${args[@]}") / drawn ))
    s=$(( $(count $set "$frames" "$(ranges "${args[0]}" "$sphere" "$base")" "${args[@]}") / drawn ))
    once=$(count $set "$frames" "" "${args[@]}")
    twice=$(count $set $((2 * frames)) "" "${args[@]}")
    printf '%-12s %-6s %12s %12s %12s\n' $program $set "$p" "$s" $(( (twice - once) / frames ))
  done
done
