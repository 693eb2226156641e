#!/usr/bin/env bash
# A sound server that stops answering: a private PulseAudio stopped
# (SIGSTOP) under a window run on SDL's dummy video driver. Stopped mid-run,
# the program still ends at the script's end, and at SIGTERM with
# --input host, within a bound and with its status: each device that does
# not close is one line on standard error, and the recording and the trace
# are whole. Stopped before the start, the output is given up with its one
# line and the run goes on silent; an input is given up with its one line
# and ends the run with status 1; --list-devices gives up with its line and
# status 1.
# Usage: pulse_stall.sh path/to/sonovia
set -uo pipefail
exe=$(realpath "$1")

here=$(dirname "$0")
source "$here/xvfb/window.sh"
source "$here/xvfb/pulse.sh"
need_tools od parec
start_pulse || { echo "SKIP: no private PulseAudio server could start (tools/setup.sh installs pulseaudio, pulseaudio-utils, swh-plugins)"; exit 77; }
cd "$work"

# A stopped server takes no SIGTERM: it goes on before it is ended, however
# the test ends.
resume_pulse() { [ -z "${pulse_pid:-}" ] || kill -CONT "$pulse_pid" 2>/dev/null; return 0; }
eval "set -- $(trap -p EXIT)"
trap "resume_pulse; ${3:-:}" EXIT

export SDL_VIDEODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY

answers() { timeout 5 pactl info >/dev/null 2>&1; }
stop_server() {
  kill -STOP "$pulse_pid" || fail "the server could not be stopped"
}
go_on() {
  resume_pulse
  wait_for "the server answering again" 30 answers
}
run() {  # script args...
  local script=$1
  shift
  "$exe" --script "$script" "$@" >stdout 2>stderr &
  prog_pid=$!
}
# The program's exit status in $status, once it has ended within SECONDS.
ended() { ! kill -0 "$prog_pid" 2>/dev/null; }
await_status() {  # what seconds
  wait_for "the program's end $1" "$2" ended
  wait "$prog_pid"
  status=$?
  prog_pid=
}
said() { grep -c "^$1" stderr; }  # line: how many lines start so
has_streams() {  # kinds...: the server's streams of each kind, as pactl names them
  local kind
  for kind in "$@"; do
    [ -n "$(timeout 5 pactl list short "$kind" 2>/dev/null)" ] || return 1
  done
}
# Some sound other than silence came to the sink's monitor.
sounds() { [ "$(tr -d '\0' <monitor.raw | head -c 1 | wc -c)" -eq 1 ]; }
loop_measured() { grep -q '^sonovia: the sound loop ' stderr; }
input_stopped() { grep -q '^sonovia: the sound input stopped' stderr; }

output_stalled="sonovia: the sound output does not answer (its device or server): the program ends without closing it"
input_stalled="sonovia: the sound input does not answer (its device or server): the program ends without closing it"

# Stopped mid-run, the tone playing: the script ends, and so does the
# program, in its own time after the device's bounded close.
printf 'wait 3000\nkey Enter\nwait 3000\n' >tone.txt
parec -d loop.monitor --format=s16le --channels=1 --raw >monitor.raw &
parec_pid=$!
run tone.txt --output-device "$loop_sink" --record rec.wav --trace-ports trace.txt
wait_for "the tone on the sink's monitor" 30 sounds
stop_server
kill "$parec_pid" 2>/dev/null && wait "$parec_pid" 2>/dev/null
ended && fail "the program ended before the server stopped"
await_status "after the script's, the server stopped" 20
[ "$status" -eq 0 ] || fail "exit status $status at the script's end"
[ "$(grep '^sonovia: ' stderr)" = "$output_stalled" ] || fail "not the output's one line"
size=$(stat -c %s rec.wav)
riff=$(od -An -tu4 -j4 -N4 rec.wav | tr -d ' ')
data=$(od -An -tu4 -j40 -N4 rec.wav | tr -d ' ')
[ "$data" -gt 0 ] && [ $((data + 44)) -eq "$size" ] && [ $((riff + 8)) -eq "$size" ] ||
  fail "the recording's header does not tell its $size bytes (RIFF $riff, data $data)"
[ -s trace.txt ] && [ "$(tail -c 1 trace.txt | od -An -tu1 | tr -d ' ')" = 10 ] ||
  fail "the trace does not end with a whole line"
echo "stopped mid-run: the program ended at the script's end with status 0 and the output's line"
go_on

# With --input host through the server's loop: stopped once the loop's delay
# is measured, the scope's reads (Alt-O) find the input stopped; SIGTERM
# then ends the program, whose devices both stay unclosed.
printf 'wait 3500\nkey Alt-O\nwait 3600000\n' >scope.txt
run scope.txt --input host --input-device "$loop_capture" --output-device "$loop_sink"
wait_for "the loop's delay measured" 60 loop_measured
has_streams sink-inputs source-outputs || fail "the program has no streams on the server"
stop_server
wait_for "the input said to have stopped" 30 input_stopped
kill -TERM "$prog_pid"
await_status "after SIGTERM, the server stopped" 20
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
[ "$(said "$input_stalled")" -eq 1 ] && [ "$(said "$output_stalled")" -eq 1 ] ||
  fail "not one line for each device"
[ "$(grep -c '^sonovia: ' stderr)" -eq 4 ] || fail "more lines than the loop's, the stop's and the two devices'"
echo "stopped with --input host: SIGTERM ended the program with status 0 and a line for each device"
go_on

# Stopped before the start: each device is given up in its turn.
printf 'wait 1000\n' >short.txt
cases=(
  # status|arguments|the lines on standard error, | between them
  "0||sonovia: no sound output (its device or server does not answer): the tone is silent"
  "1|--input host|sonovia: no sound output (its device or server does not answer): the tone is silent|sonovia: --input host: no sound input (its device or server does not answer)"
)
for c in "${cases[@]}"; do
  IFS='|' read -r want args lines <<<"$c"
  stop_server
  # shellcheck disable=SC2086 # the arguments are words
  run short.txt $args
  await_status "with the server stopped before it started${args:+ ($args)}" 20
  [ "$status" -eq "$want" ] || fail "exit status $status, not $want, with the server stopped before${args:+ ($args)}"
  [ "$(grep '^sonovia: ' stderr | paste -sd '|')" = "$lines" ] ||
    fail "not the lines of a server stopped before${args:+ ($args)}"
  echo "stopped before the start${args:+ ($args)}: status $status and the devices' lines"
  go_on
done

# The device list, likewise: the sound system is given up with its line.
stop_server
"$exe" --list-devices >stdout 2>stderr &
prog_pid=$!
await_status "of --list-devices with the server stopped" 20
[ "$status" -eq 1 ] || fail "exit status $status of --list-devices with the server stopped"
[ "$(cat stderr)" = "sonovia: no sound system (its device or server does not answer): no devices to list" ] ||
  fail "not the list's one line with the server stopped"
echo "stopped before --list-devices: status 1 and its line"
go_on
