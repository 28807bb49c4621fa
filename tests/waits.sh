# SPDX-License-Identifier: MIT
# waits.sh - sourced by the screen tests: waits for a check to hold (each
# try a command), and the failure of a test that watches a program ($pid),
# which says whether the program had ended and shows what it wrote to
# $work/out and $work/err.
#   wait_until CHECK...    up to 10 s
#   wait_long CHECK...     up to 60 s, for steps that start a program each
#                          (a screensaver daemon's), slow on a busy machine

wait_until() {
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
wait_long() {
  for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
  return 1
}
pid=
fail_watching() {
  echo "FAIL: $*"
  [ -n "$pid" ] && ! kill -0 $pid 2>/dev/null && echo "(the program had ended)"
  cat "$work/out" "$work/err" 2>/dev/null
  exit 1
}
