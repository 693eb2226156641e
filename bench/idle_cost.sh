#!/bin/bash
# What an idle program costs in a real window: the program under Xvfb with
# SDL's dummy audio driver, left alone with the tone off, then with the tone
# on (Enter), each for SECONDS (default 20). Prints the share of one core
# that each of its threads and the whole process used, from the scheduler's
# own accounting (/proc/PID/task/*/schedstat).
#
#   bench/idle_cost.sh [BUILD_DIR] [SECONDS]
set -u
build=${1:-build}
seconds=${2:-20}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tests/xvfb/window.sh"
need_tools Xvfb xdotool
program="$build/sonovia"
[ -x "$program" ] || { echo "no program at $program (build it first)"; exit 1; }

start_xvfb 140 179 1280x1024x24 || { echo "Xvfb did not start"; exit 1; }
SDL_AUDIODRIVER=dummy "$program" >"$work/stdout" 2>"$work/stderr" &
prog_pid=$!
sleep 4  # past the title screen

declare -A before
take() {
  local t run rest
  for t in /proc/$prog_pid/task/*; do
    read -r run rest <"$t/schedstat" || continue
    before[$t]=$run
  done
}
report() {  # label
  local t run rest d total=0
  for t in /proc/$prog_pid/task/*; do
    read -r run rest <"$t/schedstat" || continue
    d=$((run - ${before[$t]:-0}))
    total=$((total + d))
    [ "$d" -gt 1000000 ] && printf '  %-12s %6.2f %%\n' "$(cat "$t/comm")" \
      "$(echo "$d / 10000000 / $seconds" | bc -l)"
  done
  printf '%-14s %6.2f %% of one core\n' "$1" "$(echo "$total / 10000000 / $seconds" | bc -l)"
}

take
sleep "$seconds"
report "tone off:"
xdotool key Return
sleep 2
take
sleep "$seconds"
report "tone on:"
