#!/usr/bin/env bash
# Measuring through a real sound server: a private PulseAudio with a null
# sink, its monitor remapped as the capture, and a LADSPA Butterworth
# high-pass at 2 kHz in front of the sink; the window under Xvfb with
# --input host. A multi-sweep through the filter follows the filter's
# computed response (within 1.5 dB on average at 500 Hz to 1 kHz and at 1 to
# 3 kHz, a few glitched points aside) and reads the loopback's level in the
# pass band (within 2 dB), the loop's delay said on standard error; the
# tone's pitch, from the sink's monitor, moves after its first second only
# as the output's clock trim moves it, its glitches aside; F12 measures the
# delay again; a sink and a source unloaded mid-run are told on standard
# error and in the window's title, and the program still ends with Alt-X.
# Usage: xvfb_pulse.sh path/to/sonovia
set -uo pipefail
exe=$(realpath "$1")

here=$(dirname "$0")
source "$here/xvfb/window.sh"
source "$here/xvfb/pulse.sh"
need_tools Xvfb xdotool import od parec awk
start_pulse || { echo "SKIP: no private PulseAudio server could start (tools/setup.sh installs pulseaudio, pulseaudio-utils, swh-plugins)"; exit 77; }
start_xvfb 1024x768x24
cd "$work"

# The script of a multi-sweep at multiplier 32 from F-number 17 to 246
# (415 Hz to 6 kHz, 230 points), which x ends after its first pass; then
# `save NAME` saves it as NAME.snv, `hold` leaves the program to the test.
# A window's run takes the script's keys as device time reaches them, and a
# program held up meanwhile (a loaded machine) gets those due at once, into a
# keyboard buffer of 15: 100 ms apart, a hold-up of 1.5 s still loses none.
sweep_script() {  # file save NAME | hold
  local k
  {
    echo "wait 2700"
    echo "key 6"; echo "wait 300"
    for k in Right Right Right Right Right Down Down Down Down Left Down Left Left Down Left Down; do
      echo "key $k"; echo "wait 100"
    done
    echo "key F2"; echo "wait 600"
    for k in Right Right Right Right Up Left Up Up Up Left Up Left Up; do
      echo "key $k"; echo "wait 100"
    done
    echo "key F3"; echo "wait 600"
    echo "key Alt-M"; echo "wait 100"; echo "key x"
    if [ "$2" = save ]; then
      # Device time without a window passes as fast as the program runs.
      echo "wait 30000"
      echo "key F9"; echo "wait 300"
      echo "mouse 11 168"; echo "wait 40"; echo "click left"; echo "wait 100"
      echo "mouse 25 165"; echo "wait 40"; echo "click left"; echo "wait 100"
      echo "type $3"; echo "key Enter"; echo "wait 300"
      echo "quit"
    else
      echo "wait 3600000"
    fi
  } >"$1"
}

# The loopback's reading of the same sweep through a flat chain: the level
# a unity real loop must read.
sweep_script flat.txt save flat
"$exe" --headless --script flat.txt >/dev/null 2>flat.err || fail "the loopback run failed: $(cat flat.err)"
"$exe" --export-csv flat.snv >flat.csv || fail "no CSV of the loopback's sweep"
# The CSV's columns by their names: the frequency the chip sounded, the level.
columns='NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
  { f = $col["frequency_hz"]; level = $col["sweep1"] }'
ref=$(awk -F, "$columns"' { s += level - 128; n++ } END { if (n) printf "%.3f", s / n }' flat.csv)
[ -n "$ref" ] || fail "the loopback's sweep is empty"

# The window at scale 1 (the screen is too small for 2), read as
# xvfb_smoke.sh does.
scale=1
key() { timeout 10 xdotool key --window "$wid" "$@"; }
press_until() {  # x y what check...: the left button held down until the check passes
  timeout 10 xdotool mousemove --sync --window "$wid" "$(ax "$1")" "$(ay "$2")"
  timeout 10 xdotool mousedown 1
  shift 2
  await "$@"
  timeout 10 xdotool mouseup 1
}
green="0 170 0" grey="170 170 170" red="255 85 85" light_blue="85 85 255"
said() {  # count: lines of the loop's delay on standard error
  local n
  n=$(grep -c '^sonovia: the sound loop answers after' "$work/stderr")
  seen="$n said"
  [ "$n" -ge "$1" ]
}

# Through the real loop and the filter, in the window: the script sets the
# sweep up and starts it, the test sees its pass end (its last point at the
# canvas's last column, in the SweepGraf window's canvas from (118, 327)) and
# saves it from the graph window ("S", the name in its text field).
sweep_script real.txt hold
"$exe" --script real.txt --input host --input-device "$loop_capture" \
  --output-device "$highpass_sink" >stdout 2>stderr &
prog_pid=$!
find_window
# Each point waits for the capture's answer: on a loaded machine the pass
# has taken past 14 s.
AWAIT_S=180 await "the real-loop multi-sweep's pass to its end" trace_in 544 327 470 "$light_blue"
key F9
# Its title "Graph" alone on the top bar: the light blue is the graph's, not
# a label of the main frame's.
graph_trace() {
  [ "$(white_in 263 298 8 15)" -eq 0 ] && [ "$(white_in 299 338 8 15)" -gt 20 ] &&
    { trace_in 300 23 330 "$light_blue" || trace_in 400 23 330 "$light_blue"; }
}
await "the real sweep in the graph window (its canvas from (18, 23))" graph_trace
# Each press held until it shows, as a hand holds it: "S" drawn pressed (its
# top edge black), the field's cursor.
save_window_shown() { is 60 130 "$green" && is 60 122 "$grey" && is 60 140 "$grey" && is 100 150 "$grey"; }
s_pressed() { is 6 162 "0 0 0" && is 14 162 "0 0 0"; }
press_until 11 168 "the S button pressed" s_pressed
await "the save filename window" save_window_shown
press_until 25 165 "the save field's light red cursor" is 20 169 "$red"
timeout 10 xdotool type --delay 50 real
key Return
saved() { [ -s "$work/real.snv" ]; }
await "the real sweep saved as real.snv" saved
wait_for "the loop's delay said" 10 said 1
quit_with_alt_x
delay=$(sed -n 's/^sonovia: the sound loop answers after \([0-9.]*\) ms.*/\1/p' stderr | head -n 1)
"$exe" --export-csv real.snv >real.csv || fail "no CSV of the real sweep"
[ "$(wc -l <real.csv)" -eq 231 ] || fail "the real sweep has $(($(wc -l <real.csv) - 1)) points, not 230"
# Mean dB error against the filter at the sink's rate, by band, and the pass
# band's level against the loopback's. A point read well is within 2 dB (at
# 500 Hz the filter leaves some six of the digitizer's steps, each over a dB
# there); one a starved capture glitched reads 6 dB off and more. Points
# more than 3 dB off are left out of the means, a tenth of a band's at the
# most: more are no glitches but a sweep that does not follow the filter.
read -r low mid pass off_low in_low off_mid in_mid < <(awk -F, -v ref="$ref" \
  -v fc="$highpass_hz" -v r="$highpass_r" -v fs="$pulse_rate" '
  function db(x) { return x > 0 ? 20 * log(x) / log(10) : -99 }
  function tn(x) { return sin(x) / cos(x) }
  BEGIN { pi = atan2(0, -1) }
  '"$columns"'
  {
    w = tn(pi * f / fs) / tn(pi * fc / fs)
    e = db(level - 128) - db(ref * sqrt(w ^ 4 / ((1 - w ^ 2) ^ 2 + r ^ 2 * w ^ 2)))
    a = e < 0 ? -e : e
    if (f >= 500 && f <= 1000) { if (a > 3) xl++; else { lo += a; nl++ } }
    if (f > 1000 && f <= 3000) { if (a > 3) xm++; else { mi += a; nm++ } }
    if (f >= 4000) { pa += db(level - 128) - db(ref); np++ }
  }
  END {
    printf "%.2f %.2f %.2f %d %d %d %d\n", nl ? lo / nl : 99, nm ? mi / nm : 99, pa / np,
      xl, nl + xl, xm, nm + xm
  }' real.csv)
[ $(( 10 * off_low )) -le "$in_low" ] && [ $(( 10 * off_mid )) -le "$in_mid" ] ||
  fail "more than a tenth of a band's points off the filter by 3 dB: $off_low of $in_low" \
    "at 500-1000 Hz, $off_mid of $in_mid at 1-3 kHz"
echo "through the 2 kHz high-pass (loop delay $delay ms): mean error $low dB at 500-1000 Hz," \
  "$mid dB at 1-3 kHz, points more than 3 dB off left out: $off_low, $off_mid;" \
  "pass band $pass dB from the loopback's level"
awk -v a="$low" -v b="$mid" -v c="$pass" 'BEGIN { exit !(a <= 1.5 && b <= 1.5 && c <= 2 && c >= -2) }' ||
  fail "the sweep does not follow the filter"

# The tone on the plain sink, recorded from its monitor: the pitch of each
# 200 ms after the first second, against the chip's 437.7156 Hz. Enter once
# the main frame shows; the tone sounds while 4.5 s more of the monitor's
# sound comes (16-bit mono).
parec -d loop.monitor --format=s16le --channels=1 --rate="$pulse_rate" --raw >tone.raw &
parec_pid=$!
"$exe" --output-device "$loop_sink" >stdout 2>stderr &
prog_pid=$!
find_window
main_frame_shown() { is 20 11 "$green" && is 620 11 "$green" && background_line 300 0 639; }
await "the main frame" main_frame_shown
key Return
await "the light red readout after Enter" is 29 406 "$red"
monitor_bytes() { stat -c %s tone.raw 2>/dev/null || echo 0; }
monitor_reached() { seen="$(monitor_bytes) bytes"; [ "$(monitor_bytes)" -ge "$1" ]; }
wait_for "4.5 s of the tone on the sink's monitor" 60 monitor_reached \
  $(( $(monitor_bytes) + 9 * pulse_rate ))
quit_with_alt_x
kill "$parec_pid" 2>/dev/null
wait "$parec_pid" 2>/dev/null
# A process starved on a loaded machine glitches: the line out stretches a
# callback up to 12.5 % low, or the server skips, the tone's phase jumping.
# That shows as a period far off, not as the trim's drift (it moves at most
# 0.02 %/s): a period, between interpolated crossings, off the median by
# more than 0.3 % is a glitch (a clean one is within 0.2 %: a tenth of a
# sample's step at each of the line out's buffers), and the 200 ms windows
# that hold one are left out. A stretch too small to be seen moves a window
# by less than 0.3 % of a 10 ms buffer in 200 ms, 0.015 %; a jump of whole
# periods moves none. The clean windows must be at least half of them, and
# 5 at the least (a second of the tone): with more glitched the sound is
# glitches, and holds no pitch to judge. Their pitch may move only as the
# output's clock trim moves it: within its 0.5 % range, and from one clean
# window to the next by at most its slew of 0.02 %/s over the time between
# them, and 0.005 % for the measurement. On a quiet machine the pitch holds
# within some 0.006 %; after a glitch under load the trim refills the ring
# at its slew, which a fixed bound tighter than the range would fail.
read -r pitch clean windows slew < <(od -An -v -td2 -w2 tone.raw | awk -v fs="$pulse_rate" '
  function sort(a, lo, hi,   i, last, t) {
    if (lo >= hi) return
    t = a[lo]; a[lo] = a[int((lo + hi) / 2)]; a[int((lo + hi) / 2)] = t
    last = lo
    for (i = lo + 1; i <= hi; i++)
      if (a[i] < a[lo]) { t = a[++last]; a[last] = a[i]; a[i] = t }
    t = a[lo]; a[lo] = a[last]; a[last] = t
    sort(a, lo, last - 1); sort(a, last + 1, hi)
  }
  { x = $1 }
  start == 0 && (x > 1000 || x < -1000) { start = NR }
  # Upward zero crossings, interpolated, from a second after the onset.
  start > 0 && NR > start + fs && prev < 0 && x >= 0 { z[n++] = NR - 1 - prev / (x - prev) }
  { prev = x }
  END {
    if (n < 100) { print "none 0 0 0"; exit }
    n -= 10  # the key-off at the end
    for (i = 0; i + 1 < n; i++) { p[i] = z[i + 1] - z[i]; q[i] = p[i] }
    sort(q, 0, n - 2)
    median = q[int((n - 2) / 2)]
    for (i = 0; i + 1 < n; i++) { d = p[i] / median - 1; glitch[i] = d > 0.003 || d < -0.003 }
    worst = 0; slew = 0; per = int(0.2 * 437.7)
    for (i = 0; i + per < n; i += per) {
      windows++
      for (j = i; j < i + per && !glitch[j]; j++) {}
      if (j < i + per) continue
      clean++
      f = per * fs / (z[i + per] - z[i]); d = (f / 437.7156 - 1) * 100
      t = z[i] / fs
      if (clean > 1) {
        step = d - last_d; if (step < 0) step = -step
        over = step - (0.02 * (t - last_t) + 0.005)
        if (over > slew) slew = over
      }
      last_d = d; last_t = t
      if (d < 0) d = -d
      if (d > worst) worst = d
    }
    printf "%.4f %d %d %.4f\n", worst, clean, windows, slew
  }')
[ "$pitch" != none ] || fail "no tone on the sink's monitor"
echo "the tone's pitch held within $pitch % after its first second in $clean of its $windows" \
  "200 ms windows, $(( windows - clean )) left out for a glitch"
[ "$clean" -ge 5 ] && [ $(( 2 * clean )) -ge "$windows" ] ||
  fail "too few windows of the tone without a glitch to judge its pitch: $clean of $windows"
awk -v p="$pitch" 'BEGIN { exit !(p <= 0.5) }' || fail "the tone's pitch wandered by $pitch %"
awk -v s="$slew" 'BEGIN { exit !(s <= 0) }' ||
  fail "the tone's pitch moved $slew % faster than the clock trim's slew between two windows"

# The filter sink and the capture source unloaded mid-run: told on standard
# error and in the title; the program goes on and ends with Alt-X.
"$exe" --input host --input-device "$loop_capture" --output-device "$highpass_sink" \
  >stdout 2>stderr &
prog_pid=$!
find_window
# F12 measures the loop again, as at the start; a measurement under way
# takes no other, so F12 comes once the first has been said.
wait_for "the loop's delay said at the start" 60 said 1
key F12
wait_for "the loop's delay said again after F12" 60 said 2
echo "F12 measured again: $(grep '^sonovia: the sound loop answers after' stderr | tr '\n' ' ')"
key Return
await "the light red readout: the tone on before the devices go" is 29 406 "$red"
pactl unload-module module-ladspa-sink || fail "the filter sink could not be unloaded"
pactl unload-module module-remap-source || fail "the capture source could not be unloaded"
told() {
  local title
  grep -q '^sonovia: the sound output went away' "$work/stderr" || return 1
  grep -q '^sonovia: the sound input went away' "$work/stderr" || return 1
  title=$(timeout 10 xdotool getwindowname "$wid")
  seen="title: $title"
  [ "$title" = "Sonovia (sound output and sound input lost)" ] ||
    [ "$title" = "Sonovia (sound input and sound output lost)" ]
}
wait_for "the lost devices told" 60 told
echo "the lost sink and source were told: $(timeout 10 xdotool getwindowname "$wid")"
# A sweep now reads silence and ends as any does: limits marked (the keys
# wait in the keyboard's buffer while a mark flashes), F10 sweeps between
# them into the SweepGraf window (its title bar at line 315, its canvas from
# (118, 327)), silence its zero level; x ends it.
key F2 Right Right Right Right Up Up Up F3 F10
sweep_of_silence() { is 200 315 "$green" && is 500 315 "$green" && trace_in 150 327 470 "$light_blue"; }
await "the sweep of silence in the SweepGraf window after F10" sweep_of_silence
key x
quit_with_alt_x
[ "$(grep -c '^sonovia: ' stderr)" -eq 4 ] || { cat stderr; fail "more lines than the two delays and the two losses"; }
