#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# rawconv.sh - what a conversion costs: rawconv run on each PICTURE, RUNS
# times, its wall time, its CPU (user + sys, over all its threads) and its
# peak memory from /usr/bin/time -v, as means. Give a second build's bin
# folder to measure it in the same run, alternating.
# Usage: bench/rawconv.sh BIN_DIR [BASELINE_BIN_DIR] [RUNS] -- PICTURE...
set -euo pipefail
bins=("$1")
shift
if [ "${1:-}" != -- ] && [ -n "${1:-}" ]; then bins+=("$1"); shift; fi
runs=5
if [ "${1:-}" != -- ] && [ -n "${1:-}" ]; then runs=$1; shift; fi
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "usage: bench/rawconv.sh BIN_DIR [BASELINE_BIN_DIR] [RUNS] -- PICTURE..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for picture in "$@"; do
  echo "$picture"
  for _ in $(seq "$runs"); do
    for bin in "${bins[@]}"; do
      /usr/bin/time -v "$bin/rawconv" "$picture" "$work/pair" 2>"$work/time" >/dev/null
      awk -v bin="$bin" '
        /User time/ { cpu += $4 } /System time/ { cpu += $4 }
        /Elapsed/ { n = split($8, t, ":"); wall = t[n] + (n > 1 ? t[n - 1] * 60 : 0) }
        /Maximum resident/ { rss = $6 }
        END { print bin, wall, cpu, rss }' "$work/time"
    done
  done | awk '{ n[$1]++; wall[$1] += $2; cpu[$1] += $3; rss[$1] = $4; order[$1] = order[$1] ? order[$1] : NR }
    END { for (b in n) printf "  %-40s wall %.3f s  CPU %.3f s  CPU/wall %.2f  peak %d MB\n",
                               b, wall[b] / n[b], cpu[b] / n[b], cpu[b] / wall[b], rss[b] / 1024 }'
done
