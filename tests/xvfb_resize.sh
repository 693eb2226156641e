#!/usr/bin/env bash
# The real window resized under a private Xvfb: it tells the window manager
# it is resizable, the picture is drawn at the largest whole scale the new
# size takes, centred with black borders, the host's arrow lands where the X
# pointer is (over the picture and over the borders, clamped to the edge),
# and F11 twice leaves the window and its picture as they were. Xvfb has no
# window manager, which alone would make the window fill the screen: in
# between the window keeps its size and is not checked.
# Usage: xvfb_resize.sh path/to/sonovia
set -uo pipefail
exe=$(realpath "$1")

source "$(dirname "$0")/xvfb/window.sh"
need_tools Xvfb xdotool xprop import od
# Large enough for the whole resized window: a shot of a window reaching
# past the screen is cut.
start_xvfb 1600x1200x24

cd "$work"
SDL_AUDIODRIVER=dummy "$exe" --scale 1 2>"$work/stderr" &
prog_pid=$!
find_window

# A fixed size would show as a maximum size in the hints.
xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'maximum size' &&
  fail "the window is not resizable: $(xprop -id "$wid" WM_NORMAL_HINTS)"

await_geometry "640 480"
echo "the window followed the graphics mode at scale 1"

# Wholly on the screen, then sized by hand: 1400 x 1000 takes scale 2, the
# picture 1280 x 960 at (60, 20).
timeout 10 xdotool windowmove "$wid" 0 0
timeout 10 xdotool windowsize "$wid" 1400 1000
await_geometry "1400 1000"
scale=2 ox=60 oy=20

# The window's own pixels x0..x1 on window line y are all black.
black_window() {  # y x0 x1
  ! pixels "$work/now.ppm" "$header" "$w" "$1" "$2" "$3" | grep -qv '^0 0 0$'
}
green="0 170 0"
# The main frame titled "Sonovia 1.43" over the background, black borders
# all round the picture.
picture_shown() {
  [ "$w" -eq 1400 ] && [ "$h" -eq 1000 ] && is 20 11 "$green" && is 620 11 "$green" &&
    [ "$(white_in 263 298 8 15)" -gt 20 ] && background_line 300 0 639 &&
    background_line 479 0 620 && black_window 0 0 1399 && black_window 19 0 1399 &&
    black_window 980 0 1399 && black_window 999 0 1399 && black_window 500 0 59 &&
    black_window 500 1340 1399
}
await "the picture at scale 2 at (60, 20) with black borders" picture_shown
echo "the picture is drawn at scale 2, centred with black borders"

timeout 10 xdotool mousemove --window "$wid" "$(ax 400)" "$(ay 400)"
await "the arrow at (400, 400) where the X pointer is" arrow_at 400 400
# Over the left border: the arrow at the picture's left edge.
timeout 10 xdotool mousemove --window "$wid" 10 "$(ay 300)"
await "the arrow at (0, 300) for the pointer over the left border" arrow_at 0 300
# Over the bottom right corner: its tip on the last pixel, cyan beneath.
timeout 10 xdotool mousemove --window "$wid" 1395 995
corner_tip() { is 639 479 "0 0 0" && is 638 478 "0 170 170" && background_line 300 0 639; }
await "the arrow's tip at (639, 479) for the pointer in the corner" corner_tip
echo "the arrow follows the X pointer over the picture and its borders"

# F11 twice: no window manager makes the window fill the screen here, but
# the window and its picture must come back as they were, the pointer
# still landing on its pixel, and no window of the program opened by it.
timeout 10 xdotool key --window "$wid" F11
timeout 10 xdotool key --window "$wid" F11
await_geometry "1400 1000"
await "the picture as before after F11 twice" picture_shown
# SDL sends a last motion to where the pointer was when full screen ended,
# which may come after the pointer's move: then, now and again, the pointer
# moves off its pixel and back, as a user would move it again.
arrow_looks=0
arrow_came() {
  arrow_at 200 420 && return 0
  arrow_looks=$(( arrow_looks + 1 ))
  if [ $(( arrow_looks % 10 )) -eq 0 ]; then
    timeout 10 xdotool mousemove --sync --window "$wid" "$(ax 210)" "$(ay 420)"
    timeout 10 xdotool mousemove --sync --window "$wid" "$(ax 200)" "$(ay 420)"
  fi
  return 1
}
timeout 10 xdotool mousemove --sync --window "$wid" "$(ax 200)" "$(ay 420)"
await "the arrow at (200, 420) where the X pointer is after F11 twice" arrow_came
echo "F11 twice leaves the window as it was"

quit_with_alt_x
