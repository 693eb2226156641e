#!/usr/bin/env bash
# The real window under a private Xvfb, driven by real X input: the title
# screen shows in the window, the window follows the graphics mode, F9 and
# Escape open and close the graph window, the host draws the mouse driver's
# arrow where the X pointer is, the X mouse drags the main frame by its
# title bar; the tone as a new user tries it: Enter sounds it on the host's
# sound output (SDL's disk driver writes what the device gets) with the light
# red readout, the arrows and digits move frequency, step and multiplier, +
# and - the attenuation, F1 shows the help, BURST GO keys the tone until a
# key; the analyser: limits marked, a response sweep, a multi-sweep shown in
# the graph, the cursor readout, the reference sweep and correction, the
# scope, a save; Alt-X ends the program with status 0, and the saved file
# exports as CSV and FRD.
# Usage: xvfb_smoke.sh path/to/sonovia
set -uo pipefail
exe=$(realpath "$1")

source "$(dirname "$0")/xvfb/window.sh"
need_tools Xvfb xdotool import od
start_xvfb 1024x768x24

cd "$work"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" "$exe" 2>"$work/stderr" &
prog_pid=$!
find_window

# The title screen, shown for 2.5 s: 640 x 400 at a whole scale, a blue panel
# on black with yellow text (the title on text row 9, columns 32 to 43). The
# window is black until the program draws it; shots as fast as they come.
at() { ax "$1"; }  # the picture at the window's corner: x and y alike
title_drawn() {
  shoot "$wid" "$work/title.ppm" || { seen=$shot_error; return 1; }
  scale=$(( w / 640 ))
  seen="a ${w}x${h} window"
  [ "$scale" -ge 1 ] && [ "$w" -eq $(( 640 * scale )) ] ||
    fail "the window is ${w}x${h}, not 640 wide at a whole scale"
  [ "$h" -ne $(( 480 * scale )) ] || fail "the graphics mode came before a shot saw the title screen"
  [ "$h" -eq $(( 400 * scale )) ] && [ "$(pixel title.ppm "$header" "$w" "$(at 176)" "$(at 320)")" = "0 0 170" ]
}
wait_for "the title screen's blue panel" 30 title_drawn
[ "$(pixel title.ppm "$header" "$w" "$(at 20)" "$(at 20)")" = "0 0 0" ] ||
  fail "the title screen is not black around the panel"
[ "$(pixel title.ppm "$header" "$w" "$(at 176)" "$(at 80)")" = "0 0 170" ] &&
  [ "$(pixel title.ppm "$header" "$w" "$(at 176)" "$(at 79)")" = "0 0 0" ] ||
  fail "the panel does not start at column 11"
yellow=0
for line in $(seq $(( 128 * scale )) $(( 144 * scale - 1 ))); do
  n=$(pixels title.ppm "$header" "$w" "$line" $(( 248 * scale )) $(( 344 * scale - 1 )) |
    grep -c '^255 255 85$')
  yellow=$(( yellow + n ))
done
[ "$yellow" -gt $(( 100 * scale * scale )) ] || fail "no yellow title text ($yellow pixels)"
echo "title screen shown at scale $scale"

# After the title the graphics screen: the window grows to 640 x 480.
await_geometry "$(( 640 * scale )) $(( 480 * scale ))"
echo "the window follows the graphics mode"

green="0 170 0"
# The main frame at the top, titled "Sonovia 1.43" (its text from x 263), the
# background below it.
main_frame_shown() {
  [ "$w" -eq $(( 640 * scale )) ] && [ "$h" -eq $(( 480 * scale )) ] &&
    [ "$(colour 20 11)" = "$green" ] && [ "$(colour 620 11)" = "$green" ] &&
    [ "$(white_in 263 298 8 15)" -gt 20 ] && background_line 300 0 639
}
# The graph window over it: its title "Graph" alone on the bar (x 299 to 338),
# its canvas with the empty graph: black, the yellow level axis.
graph_window_shown() {
  [ "$(colour 20 11)" = "$green" ] && [ "$(white_in 263 298 8 15)" -eq 0 ] &&
    [ "$(white_in 299 338 8 15)" -gt 20 ] && [ "$(colour 320 300)" = "0 0 0" ] &&
    [ "$(colour 40 123)" = "255 255 85" ] && background_line 340 0 639
}
await "the main frame over the hatched background, 640 x 480 at scale $scale" main_frame_shown
echo "graphics screen shown: the main frame"

key() { timeout 10 xdotool key --window "$wid" "$@"; }
pointer_to() { timeout 10 xdotool mousemove --sync --window "$wid" "$(at "$1")" "$(at "$2")"; }  # x y
key F9
await "the graph window after F9" graph_window_shown
echo "F9 opened the graph window"
key Escape
await "the main frame again after Escape" main_frame_shown
echo "Escape closed it"

[ "$(white_in 400 410 400 418)" -eq 0 ] || fail "white at (400, 400) before the pointer came"
pointer_to 400 400
await "the driver's arrow at (400, 400) where the X pointer is" arrow_at 400 400
echo "the driver's arrow follows the X pointer"

# Drag the main frame's title bar 100 px down with the X mouse: the toolkit
# drags the frame's outline (0, 0)-(639, 250), a white XOR line, its bottom
# edge over the background, and moves the frame where it was let go.
moved_down() {
  [ "$(colour 20 111)" = "$green" ] && [ "$(white_in 263 298 108 115)" -gt 20 ] &&
    background_line 11 0 639 && background_line 50 0 639 &&
    [ "$(colour 20 349)" = "170 170 170" ] && background_line 351 0 639
}
pointer_to 300 10
timeout 10 xdotool mousedown 1
pointer_to 300 60
await "the dragged outline's bottom edge 50 px down" background_line 300 1 638 xor
pointer_to 300 110
outline_moved() { background_line 350 1 638 xor && background_line 300 1 638; }
await "the dragged outline's bottom edge 100 px down" outline_moved
timeout 10 xdotool mouseup 1
await "the main frame 100 px lower after the drag" moved_down
echo "the X mouse dragged the main frame 100 px down"

# The tone, with the main frame 100 px lower: its controls are 100 px down.
click_at() {  # x y
  pointer_to "$1" "$2"
  timeout 10 xdotool click 1
}
press_until() {  # x y what check...: the left button held down until the check passes
  pointer_to "$1" "$2"
  timeout 10 xdotool mousedown 1
  shift 2
  await "$@"
  timeout 10 xdotool mouseup 1
}
red="255 85 85" light_green="85 255 85" yellow="255 255 85" grey="170 170 170" black="0 0 0"
# The frequency readout's cells at scale 2: the first digit's upper left
# segment, the first digit's middle, the last digit's middle.
key Return
await "the light red readout after Enter" is 29 406 "$red"
# Two seconds of the tone reach the sound device (16-bit mono at 48000 Hz)
# before the frequency changes; each look logs the file's size and the time
# of the write that left it so (one stat: no delay of the look's between),
# the device's pace.
sound_bytes() { stat -c %s "$work/sound.raw" 2>/dev/null || echo 0; }
sound_paced() {  # bytes
  local t b
  read -r t b < <(stat -c '%.9Y %s' "$work/sound.raw" 2>/dev/null || echo "0 0")
  echo "$t $b" >>"$work/pace"
  seen="$b bytes"
  [ "$b" -ge "$1" ]
}
WAIT_STEP=0.02 wait_for "two seconds of the tone in the sound device's file" 60 sound_paced \
  $(( $(sound_bytes) + 192000 ))
key Up
await "440.8 after Up: the last digit an 8" is 233 418 "$red"
key Down
await "439.2 after Down: the second digit a 3" is 89 406 "$black"
key 2
await "878.5 at multiplier 2: the first digit an 8" is 43 418 "$red"
key Right
await "step 2 chosen by the Right arrow" is 39 173 "$green"
key minus
await "the attenuation readout after level -" is 513 418 "$grey"
key plus
await "0.0 dB after level +" is 513 418 "$black"
key F1
await "the help window after F1" is 450 111 "255 255 255"
key Escape
await "the help window closed by Escape" is 450 111 "$green"
click_at 319 322
await "yellow digits while the burst runs" is 29 406 "$yellow"
key x
await "light green digits after the key ended the burst" is 29 406 "$light_green"
echo "the tone's keys and buttons work in the window"

# The analyser, the main frame still 100 px down. Marking a limit flashes
# the readout in the limit's colour for 0.5 s: shots as fast as they come.
blue="0 0 170" light_blue="85 85 255" magenta="255 85 255" cyan="85 255 255"
key F2
WAIT_STEP=0 await "the start limit's blue flash" is 57 406 "$blue"
await "the readout light green again after the flash" is 57 406 "$light_green"
# Step 100 Hz: the stop limit 300 Hz higher, 390 F-numbers.
key Right Right Right Right Up Up Up
key F3
WAIT_STEP=0 await "the stop limit's light blue flash" is 57 406 "$light_blue"
# F10: the live trace in the SweepGraf window (its canvas from (118, 327)).
key F10
await "the live trace of F10" trace_in 150 327 470 "$light_blue"
# x ends it and is then read as a command (none); Alt-M after it in the
# keyboard's buffer starts the multi-sweep, whose x ends it after its pass.
key x alt+m
await "the multi-sweep's trace" trace_in 150 327 470 "$light_blue"
key x
# The pass's last point is drawn at the canvas's last column.
AWAIT_S=120 await "the multi-sweep's pass to its end" trace_in 544 327 470 "$light_blue"
# The graph window shows the stored sweep: its canvas from (18, 23).
# Its title "Graph" alone on the top bar: the light blue in column 300 is
# the graph's, not a label of the main frame's.
graph_title_shown() { [ "$(white_in 263 298 8 15)" -eq 0 ] && [ "$(white_in 299 338 8 15)" -gt 20 ]; }
graph_with() { graph_title_shown && trace_in 300 23 330 "$1"; }  # colour
key F9
await "the sweep in the graph window" graph_with "$light_blue"
# The cursor readout: the pointer on the trace sets the frequency, shown in
# light magenta. On a loaded machine the first move, right after the graph
# was drawn, has gone unanswered. The program sees the pointer move only as
# a new place at its next read of the mouse, so a move off the trace and
# back between two of its reads shows it nothing: now and again, then, the
# pointer goes to another point of the trace, two columns on or back, as a
# user would move it again.
trace_y=$(find_in_column 300 23 330 "$light_blue")
trace_y2=$(find_in_column 302 23 330 "$light_blue") || fail "no trace in column 302 of the graph"
readout_looks=0
readout_shown() {
  is 57 406 "$magenta" && return 0
  readout_looks=$((readout_looks + 1))
  if [ $((readout_looks % 10)) -eq 0 ]; then
    if [ $((readout_looks % 20)) -eq 0 ]; then
      pointer_to 300 "$trace_y"
    else
      pointer_to 302 "$trace_y2"
    fi
  fi
  return 1
}
pointer_to 300 "$trace_y"
AWAIT_S=60 await "the cursor readout's light magenta frequency" readout_shown
# F7's reference sweep runs through 998 points in real time, then F8
# switches the correction on: "Cor" of GraCor chosen.
key F7
await "the reference sweep's fresh trace" no_trace_in 530 327 470 "$light_blue"
# On a loaded machine its points come slower than 180 s allows: the wait
# goes on as long as the trace grows (seen in a column of the canvas each
# 50 px, some 120 points), and fails once it has stood still for two minutes.
trace_reach=0 trace_grew=$(clock_ms)
sweep_ended() {
  local x reach=0
  for x in 150 200 250 300 350 400 450 500 544; do trace_in "$x" 327 470 "$light_blue" && reach=$x; done
  [ "$reach" -gt "$trace_reach" ] && trace_reach=$reach trace_grew=$(clock_ms)
  seen="the trace reaches column $trace_reach"
  [ "$(clock_ms)" -lt $(( trace_grew + 120000 )) ] ||
    fail "the reference sweep's trace stood still for 120 s ($seen)"
  [ "$reach" -eq 544 ]
}
AWAIT_S=900 await "the reference sweep's trace to its end" sweep_ended
key F8
AWAIT_S=60 await "the correction on" is 392 273 "$green"
# The oscilloscope in the graph window: its light cyan trace; Esc ends it.
key alt+o
await "the scope's light cyan trace" trace_in 300 23 330 "$cyan"
key Escape
echo "the analyser's sweeps, graph, cursor, reference and scope work in the window"

# The measurement saved from the graph window: "S" opens "save filename",
# a click on its text field edits it.
key F9
await "the graph window for saving, the scope's capture in it" graph_with "$cyan"
# Each press held until it shows, as a hand holds it: "S" drawn pressed (its
# top edge black), the field's cursor.
save_window_shown() { is 60 130 "$green" && is 60 122 "$grey" && is 60 140 "$grey" && is 100 150 "$grey"; }
s_pressed() { is 6 162 "$black" && is 14 162 "$black"; }
press_until 11 168 "the S button pressed" s_pressed
await "the save filename window" save_window_shown
press_until 30 166 "the save field's light red cursor" is 20 169 "$red"
timeout 10 xdotool type --delay 50 run1
key Return
saved() { [ -s "$work/run1.snv" ]; }
await "the measurement saved as run1.snv" saved
echo "the measurement was saved"

# Enter still holds "on" from before the burst: the first switches off.
key Return Return
await "the tone on again before Alt-X" is 57 406 "$red"

quit_with_alt_x

# What the sound device got (signed 16-bit mono at 48000 Hz): the tone after
# Enter, the chip's 437.7 Hz at the device's own pace. SDL's disk driver
# sleeps a buffer's time after each write, so it takes its samples slower
# than real time, much slower under load, and the line out follows it (its
# trim, or skips of a few samples to hold its latency): the tone's period
# in the file is the samples the device took a second over 437.7, and the
# median period, over the span of the pace's log, rides out the skips.
read -r period expected < <(od -An -v -td2 -w2 "$work/sound.raw" | awk -v pace="$work/pace" '
  BEGIN {
    m = 0
    while ((getline line <pace) > 0) {
      split(line, f, " ")
      if (f[2] > 0 && (m == 0 || f[2] != b[m - 1] * 2)) { t[m] = f[1]; b[m++] = f[2] / 2 }
    }
  }
  { x = $1 }
  start == 0 && (x > 1000 || x < -1000) { start = NR }
  start > 0 && prev < 0 && x >= 0 { z[n++] = NR - 1 - prev / (x - prev) }
  { prev = x }
  END {
    for (i = 0; i < m && b[i] < start + 2400; i++) {}
    if (i + 1 >= m || b[m - 1] - b[i] < 48000) { print 0, 0; exit }
    for (j = 0; j + 1 < n; j++)
      if (z[j] >= b[i] && z[j + 1] <= b[m - 1]) p[k++] = z[j + 1] - z[j]
    for (j = 1; j < k; j++) {  # few hundred: an insertion sort
      v = p[j]
      for (l = j - 1; l >= 0 && p[l] > v; l--) p[l + 1] = p[l]
      p[l + 1] = v
    }
    printf "%.2f %.2f\n", k ? p[int(k / 2)] : 0, (b[m - 1] - b[i]) / (t[m - 1] - t[i]) / 437.7156
  }')
awk -v p="$period" -v e="$expected" 'BEGIN { exit !(e > 0 && p >= 0.95 * e && p <= 1.05 * e) }' ||
  fail "the sound device did not get the 437.7 Hz tone (median period $period samples, $expected at its pace)"
echo "the sound device got the tone: median period $period samples, $expected at its pace"

# Alt-X keyed the sounding tone off, and the device got that: its sound
# ends in silence, not cut off in the middle of the tone.
tail_peak=$(tail -c 960 "$work/sound.raw" | od -An -v -td2 -w2 |
  awk '{ x = $1 < 0 ? -$1 : $1; if (x > m) m = x } END { print m + 0 }')
[ "$tail_peak" -le 64 ] || fail "the sound did not end silent (peak $tail_peak in its last 10 ms)"
echo "the program ended silent"

# The saved file exported: CSV with its header and a row a point, FRD with
# frequency, dB and phase.
"$exe" --export-csv "$work/run1.snv" >"$work/run1.csv" 2>"$work/export.err" ||
  fail "--export-csv failed: $(cat "$work/export.err")"
head -n 1 "$work/run1.csv" | grep -q '^frequency_hz,' || fail "no CSV header: $(head -n 1 "$work/run1.csv")"
[ "$(wc -l <"$work/run1.csv")" -gt 10 ] || fail "the CSV holds no points"
"$exe" --export-frd "$work/run1.snv" >"$work/run1.frd" 2>"$work/export.err" ||
  fail "--export-frd failed: $(cat "$work/export.err")"
awk 'NF != 3 || $3 != 0 { bad++ } END { exit bad > 0 || NR < 10 }' "$work/run1.frd" ||
  fail "the FRD text is not lines of Hz, dB and 0"
echo "the saved measurement exports as CSV and FRD"
