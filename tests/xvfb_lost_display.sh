#!/usr/bin/env bash
# The display goes away under a running program (its X server ends): Xlib
# ends the process from inside its call, where no destructor runs, and the
# recording and the port trace are closed whole all the same. The
# recording's header tells all its sound, the trace ends with a whole line.
# Usage: xvfb_lost_display.sh path/to/sonovia
set -uo pipefail
exe=$(realpath "$1")

source "$(dirname "$0")/xvfb/window.sh"
need_tools Xvfb xdotool od stat
start_xvfb 1024x768x24

cd "$work"
"$exe" --output none --record rec.wav --trace-ports trace.txt 2>"$work/stderr" &
prog_pid=$!
find_window

# Three seconds of sound, past the title screen.
second=$(( 2 * 49716 ))
recorded() {
  local bytes
  bytes=$(stat -c %s rec.wav 2>/dev/null || echo 0)
  seen="$bytes bytes"
  [ "$bytes" -ge $(( 44 + 3 * second )) ]
}
wait_for "three seconds of recording before the display goes" 60 recorded

kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
await_end "losing its display"
[ "$status" -lt 128 ] || fail "the program was killed by signal $(( status - 128 ))"
echo "the program ended with status $status when its display went away"

u32() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }  # file offset
bytes=$(stat -c %s rec.wav)
[ "$(u32 rec.wav 40)" -eq $(( bytes - 44 )) ] ||
  fail "the recording's header tells $(u32 rec.wav 40) bytes of sound, the file holds $(( bytes - 44 ))"
[ "$(u32 rec.wav 4)" -eq $(( bytes - 8 )) ] || fail "the RIFF size is $(u32 rec.wav 4), not $(( bytes - 8 ))"
[ $(( bytes - 44 )) -gt $(( 3 * second )) ] || fail "less than three seconds in the recording"
echo "the recording's header tells all its $(( (bytes - 44) / second )) s of sound"

[ "$(tail -c 1 trace.txt | od -An -c | tr -d ' ')" = '\n' ] ||
  fail "the trace ends inside a line: $(tail -n 1 trace.txt)"
bad=$(grep -cvE '^[0-9]+ [0-9A-F]{3} [0-9A-F]{2}$' trace.txt)
[ "$bad" -eq 0 ] || fail "$bad lines of the trace are no port writes"
echo "the trace holds $(wc -l <trace.txt) whole lines"
