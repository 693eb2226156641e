#!/usr/bin/env bash
# Measuring through a real sound server: a private PulseAudio with a null
# sink, its monitor remapped as the capture, and a LADSPA Butterworth
# high-pass at 2 kHz in front of the sink; the window under Xvfb with
# --input host. A multi-sweep through the filter follows the filter's
# computed response (within 1.5 dB on average at 500 Hz to 1 kHz and at 1 to
# 3 kHz) and reads the loopback's level in the pass band (within 2 dB), the
# loop's delay said on standard error; the tone's pitch, from the sink's
# monitor, holds within 0.02 % after its first second; F12 measures the
# delay again; a sink and a source unloaded mid-run are told on standard
# error and in the window's title, and the program still ends with Alt-X.
# Usage: xvfb_pulse.sh path/to/sonovia
set -uo pipefail
exe=$(realpath "$1")

here=$(dirname "$0")
source "$here/xvfb/window.sh"
source "$here/xvfb/pulse.sh"
need_tools Xvfb xdotool parec awk
start_pulse || { echo "SKIP: no private PulseAudio server could start (tools/setup.sh installs pulseaudio, pulseaudio-utils, swh-plugins)"; exit 77; }
start_xvfb 180 219 1024x768x24 || fail "no Xvfb display could be started"
cd "$work"

# The script of a multi-sweep at multiplier 32 from F-number 17 to 246
# (415 Hz to 6 kHz, 230 points), saved as NAME.snv.
sweep_script() {  # name
  local k
  {
    echo "wait 2700"
    echo "key 6"; echo "wait 300"
    for k in Right Right Right Right Right Down Down Down Down Left Down Left Left Down Left Down; do
      echo "key $k"; echo "wait 40"
    done
    echo "key F2"; echo "wait 600"
    for k in Right Right Right Right Up Left Up Up Up Left Up Left Up; do
      echo "key $k"; echo "wait 40"
    done
    echo "key F3"; echo "wait 600"
    # x ends the sweep after its first pass, which the waits outlast: through
    # the real loop each point waits for the capture's answer, which on a
    # loaded machine has taken the pass past 14 s.
    echo "key Alt-M"; echo "wait 100"; echo "key x"; echo "wait 30000"
    echo "key F9"; echo "wait 300"
    echo "mouse 11 168"; echo "wait 40"; echo "click left"; echo "wait 100"
    echo "mouse 25 165"; echo "wait 40"; echo "click left"; echo "wait 100"
    echo "type $1"; echo "key Enter"; echo "wait 300"
    echo "quit"
  } >"$1.txt"
}

# The loopback's reading of the same sweep through a flat chain: the level
# a unity real loop must read.
sweep_script flat
"$exe" --headless --script flat.txt >/dev/null 2>flat.err || fail "the loopback run failed: $(cat flat.err)"
"$exe" --export-csv flat.snv >flat.csv || fail "no CSV of the loopback's sweep"
# The CSV's columns by their names: the frequency the chip sounded, the level.
columns='NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
  { f = $col["frequency_hz"]; level = $col["sweep1"] }'
ref=$(awk -F, "$columns"' { s += level - 128; n++ } END { if (n) printf "%.3f", s / n }' flat.csv)
[ -n "$ref" ] || fail "the loopback's sweep is empty"

# Through the real loop and the filter, in the window.
sweep_script real
"$exe" --script real.txt --input host --input-device "$loop_capture" \
  --output-device "$highpass_sink" >stdout 2>stderr &
prog_pid=$!
wait "$prog_pid"
status=$?
prog_pid=
[ "$status" -eq 0 ] || fail "the real-loop sweep ended with status $status"
grep -q '^sonovia: the sound loop answers after [0-9.]* ms' stderr ||
  fail "the loop's delay was not said"
delay=$(sed -n 's/^sonovia: the sound loop answers after \([0-9.]*\) ms.*/\1/p' stderr)
"$exe" --export-csv real.snv >real.csv || fail "no CSV of the real sweep"
[ "$(wc -l <real.csv)" -eq 231 ] || fail "the real sweep has $(($(wc -l <real.csv) - 1)) points, not 230"
# Mean dB error against the filter at the sink's rate, by band, and the pass
# band's level against the loopback's.
read -r low mid pass < <(awk -F, -v ref="$ref" -v fc="$highpass_hz" -v r="$highpass_r" \
  -v fs="$pulse_rate" '
  function db(x) { return x > 0 ? 20 * log(x) / log(10) : -99 }
  function tn(x) { return sin(x) / cos(x) }
  BEGIN { pi = atan2(0, -1) }
  '"$columns"'
  {
    w = tn(pi * f / fs) / tn(pi * fc / fs)
    e = db(level - 128) - db(ref * sqrt(w ^ 4 / ((1 - w ^ 2) ^ 2 + r ^ 2 * w ^ 2)))
    if (f >= 500 && f <= 1000) { lo += e < 0 ? -e : e; nl++ }
    if (f > 1000 && f <= 3000) { mi += e < 0 ? -e : e; nm++ }
    if (f >= 4000) { pa += db(level - 128) - db(ref); np++ }
  }
  END { printf "%.2f %.2f %.2f\n", lo / nl, mi / nm, pa / np }' real.csv)
echo "through the 2 kHz high-pass (loop delay $delay ms): mean error $low dB at 500-1000 Hz," \
  "$mid dB at 1-3 kHz; pass band $pass dB from the loopback's level"
awk -v a="$low" -v b="$mid" -v c="$pass" 'BEGIN { exit !(a <= 1.5 && b <= 1.5 && c <= 2 && c >= -2) }' ||
  fail "the sweep does not follow the filter"

# The tone on the plain sink, recorded from its monitor: the pitch of every
# 200 ms after the first second, against the chip's 437.7156 Hz.
printf 'wait 3000\nkey Enter\nwait 4500\nquit\n' >tone.txt
parec -d loop.monitor --format=s16le --channels=1 --rate="$pulse_rate" --raw >tone.raw &
parec_pid=$!
"$exe" --script tone.txt --output-device "$loop_sink" >stdout 2>stderr
status=$?
kill "$parec_pid" 2>/dev/null
wait "$parec_pid" 2>/dev/null
[ "$status" -eq 0 ] || fail "the tone's run ended with status $status"
pitch=$(od -An -v -td2 -w2 tone.raw | awk -v fs="$pulse_rate" '
  { x = $1 }
  start == 0 && (x > 1000 || x < -1000) { start = NR }
  # Upward zero crossings, interpolated, from a second after the onset.
  start > 0 && NR > start + fs && prev < 0 && x >= 0 { z[n++] = NR - 1 - prev / (x - prev) }
  { prev = x }
  END {
    if (n < 100) { print "none"; exit }
    worst = 0; per = int(0.2 * 437.7)
    for (i = 0; i + per < n - 10; i += per) {
      f = per * fs / (z[i + per] - z[i]); d = (f / 437.7156 - 1) * 100
      if (d < 0) d = -d
      if (d > worst) worst = d
    }
    printf "%.4f\n", worst
  }')
[ "$pitch" != none ] || fail "no tone on the sink's monitor"
echo "the tone's pitch held within $pitch % after its first second"
awk -v p="$pitch" 'BEGIN { exit !(p <= 0.02) }' || fail "the tone's pitch wandered by $pitch %"

# The filter sink and the capture source unloaded mid-run: told on standard
# error and in the title; the program goes on and ends with Alt-X.
start=$(date +%s%N)
"$exe" --input host --input-device "$loop_capture" --output-device "$highpass_sink" \
  >stdout 2>stderr &
prog_pid=$!
wid=$(timeout 10 xdotool search --sync --name '^Sonovia$' 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window named Sonovia within 10 s"
while [ "$(now_ms)" -lt 3500 ]; do sleep 0.1; done
# F12 measures the loop again, as at the start.
timeout 5 xdotool key --window "$wid" F12
deadline=$(( $(now_ms) + 5000 ))
until [ "$(grep -c '^sonovia: the sound loop answers after' stderr)" -ge 2 ]; do
  [ "$(now_ms)" -lt "$deadline" ] || fail "F12 measured no second delay"
  sleep 0.1
done
echo "F12 measured again: $(grep '^sonovia: the sound loop answers after' stderr | tr '\n' ' ')"
timeout 5 xdotool key --window "$wid" Return
sleep 0.5
pactl unload-module module-ladspa-sink || fail "the filter sink could not be unloaded"
pactl unload-module module-remap-source || fail "the capture source could not be unloaded"
told() {
  local title
  grep -q '^sonovia: the sound output went away' "$work/stderr" || return 1
  grep -q '^sonovia: the sound input went away' "$work/stderr" || return 1
  title=$(timeout 5 xdotool getwindowname "$wid")
  [ "$title" = "Sonovia (sound output and sound input lost)" ] ||
    [ "$title" = "Sonovia (sound input and sound output lost)" ]
}
deadline=$(( $(now_ms) + 10000 ))
until told; do
  [ "$(now_ms)" -lt "$deadline" ] ||
    fail "the lost devices were not told (title: $(timeout 5 xdotool getwindowname "$wid"))"
  kill -0 "$prog_pid" 2>/dev/null || fail "the program ended when its devices went away"
  sleep 0.1
done
echo "the lost sink and source were told: $(timeout 5 xdotool getwindowname "$wid")"
# A sweep now reads silence and ends as any does.
timeout 5 xdotool key --window "$wid" F10
sleep 1
timeout 5 xdotool key --window "$wid" x
sleep 0.3
quit_with_alt_x
[ "$(grep -c '^sonovia: ' stderr)" -eq 4 ] || { cat stderr; fail "more lines than the two delays and the two losses"; }
