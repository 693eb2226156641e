# What the real-window tests share, sourced by them: the tools they need, a
# work folder and the cleanup of the programs they start, a private Xvfb,
# the program's own window, shots of it read as pixels, and waits that
# retry what they wait for and fail naming it.

# Exits 77 (a skipped test) when one of the tools is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/setup.sh)"; exit 77; }
  done
}

work=$(mktemp -d)
xvfb_pid= prog_pid=
cleanup() {
  [ -n "$prog_pid" ] && kill -9 "$prog_pid" 2>/dev/null && wait "$prog_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# XVFB_KEEP=DIR keeps the work folder of a failed test there (its last shot
# is now.ppm).
fail() {
  echo "FAIL: $*"
  [ -s "$work/stderr" ] && { echo "--- program's stderr:"; cat "$work/stderr"; }
  [ -n "${XVFB_KEEP:-}" ] && cp -r "$work" "$XVFB_KEEP" && echo "(kept in $XVFB_KEEP)"
  exit 1
}

# Milliseconds of the wall clock.
clock_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Runs CHECK until it passes, every 0.1 s (or WAIT_STEP); fails naming WHAT
# once SECONDS have gone by, or once the program ($prog_pid, while one runs)
# has ended without it. A check may leave what it last saw in `seen`, told with the
# failure.
seen=
wait_for() {  # what seconds check...
  local what=$1 seconds=$2 deadline=$(( $(clock_ms) + $2 * 1000 ))
  shift 2
  seen=
  until "$@"; do
    if [ -n "$prog_pid" ] && ! kill -0 "$prog_pid" 2>/dev/null; then
      "$@" && return 0
      fail "the program ended while waiting for: $what${seen:+ ($seen)}"
    fi
    [ "$(clock_ms)" -lt "$deadline" ] || fail "not within $seconds s: $what${seen:+ ($seen)}"
    sleep "${WAIT_STEP:-0.1}"
  done
}

# Starts a private Xvfb with a screen of SIZE and exports DISPLAY. Xvfb picks
# the display number itself (-displayfd): the first whose sockets and lock it
# takes whole, so no other server (of a test beside this one, or of another
# root sharing the abstract sockets) answers under it. It writes the number
# once it takes connections. By default an X server resets when its last
# client leaves and kills the clients still in their setup: the program
# that connects just after the check below (or a tool just after another),
# on a loaded machine before the server saw the last one go, would be shut
# out with "cannot open the display"; -noreset keeps it up.
start_xvfb() {  # size
  local n= deadline=$(( $(clock_ms) + 30000 ))
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  until read -r n <"$work/display" && [ -n "$n" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    [ "$(clock_ms)" -lt "$deadline" ] || fail "Xvfb told no display within 30 s: $(cat "$work/xvfb.log")"
    sleep 0.05
  done
  export DISPLAY=":$n"
  unset WAYLAND_DISPLAY
  # The display answers with this server's screen.
  local size=${1%x*}
  [ "$(timeout 10 xdotool getdisplaygeometry 2>&1)" = "${size/x/ }" ] ||
    fail "display $DISPLAY is not this test's Xvfb (${size}): $(timeout 10 xdotool getdisplaygeometry 2>&1)"
}

# The program's window: shown (mapped), of the program's own process
# ($prog_pid, which SDL sets as _NET_WM_PID) and named Sonovia; its id in wid.
window_found() {
  wid=$(timeout 10 xdotool search --all --onlyvisible --pid "$prog_pid" --name '^Sonovia' 2>/dev/null |
    head -n 1)
  [ -n "$wid" ]
}
find_window() { wait_for "the program's window shown, named Sonovia" 60 window_found; }

# Width, height of the window.
geometry() { timeout 10 xdotool getwindowgeometry "$1" | awk '/Geometry:/ { sub("x", " ", $2); print $2 }'; }
has_geometry() {  # "w h"
  local g
  g=$(geometry "$wid")
  seen="the window is $g"
  [ "$g" = "$1" ]
}
await_geometry() { wait_for "the window at $1" 60 has_geometry "$1"; }  # "w h"

# Screenshot of the window as PPM into FILE: sets w, h and header (the
# header's bytes), or fails leaving why in shot_error, w, h and header as
# they were: a shot that failed is never read as a picture. import is
# ImageMagick 6's and 7's alike; for a window that is gone it waits without
# end, hence the bound.
shot_error=
shoot() {  # window file
  local magic size max sw sh bytes
  rm -f "$2"
  if ! timeout 20 import -window "$1" -depth 8 "ppm:$2" 2>"$work/import.err"; then
    shot_error="the shot of window $1 failed: $(tr '\n' ' ' <"$work/import.err")"
    return 1
  fi
  [ -s "$2" ] && { read -r magic; read -r size; read -r max; } <"$2"
  read -r sw sh <<<"${size:-}"
  bytes=$(head -n 3 "$2" 2>/dev/null | wc -c)
  if [ "${magic:-}" != P6 ] || [ "${max:-}" != 255 ] ||
    ! [[ "$sw" =~ ^[0-9]+$ && "$sh" =~ ^[0-9]+$ ]] ||
    [ "$(stat -c %s "$2")" -ne $(( bytes + sw * sh * 3 )) ]; then
    shot_error="the shot of window $1 is no whole 8-bit PPM (${magic:-} ${size:-} ${max:-})"
    return 1
  fi
  w=$sw h=$sh header=$bytes shot_error=
}

# "r g b" of the pixels x0..x1 on line y of a PPM of width w, one a line.
pixels() {  # file header w y x0 x1
  local off=$(( $2 + ($4 * $3 + $5) * 3 ))
  od -An -v -tu1 -w3 -j "$off" -N $(( ($6 - $5 + 1) * 3 )) "$1" | awk '{ print $1, $2, $3 }'
}
pixel() { pixels "$1" "$2" "$3" "$4" "$5" "$5"; }

# Reading the screen in its own pixels from the window's last shot (taken by
# shot_now): screen pixel (x, y) is the middle of its
# scale x scale block, the picture's top left corner at (ox, oy) in the
# window (0, 0 unless the test sets them).
ax() { echo $(( ${ox:-0} + $1 * scale + scale / 2 )); }
ay() { echo $(( ${oy:-0} + $1 * scale + scale / 2 )); }
shot_now() { shoot "$wid" "$work/now.ppm"; }
# "r g b" of the screen pixels x0..x1 on screen line y, one a line.
line() {  # y x0 x1
  pixels "$work/now.ppm" "$header" "$w" "$(ay "$1")" "$(ax "$2")" "$(ax "$3")" |
    awk -v s="$scale" '(NR - 1) % s == 0'
}
colour() { line "$2" "$1" "$1"; }  # x y
is() { [ "$(colour "$1" "$2")" = "$3" ]; }  # x y "r g b"
# How many white screen pixels the rectangle x0..x1, y0..y1 holds.
white_in() {  # x0 x1 y0 y1
  local y n=0
  for y in $(seq "$3" "$4"); do
    n=$(( n + $(line "$y" "$1" "$2" | grep -c '^255 255 255$') ))
  done
  echo "$n"
}
# Whether x0..x1 on line y show the background: heavy cross-hatch, cyan on
# black (its phase pins the picture's offset to the pixel); or, with a
# fourth argument, the background under a white XOR line (light red on
# white), as the toolkit draws a dragged frame's outline.
background_line() {  # y x0 x1 [xor]
  line "$1" "$2" "$3" | awk -v y="$1" -v x0="$2" -v xor="${4:-}" '
    BEGIN { split("129 66 36 24 24 36 66 129", rows, " ")
            on = xor ? "255 85 85" : "0 170 170"; off = xor ? "255 255 255" : "0 0 0" }
    { x = x0 + NR - 1
      set = int(rows[y % 8 + 1] / 2 ^ (7 - x % 8)) % 2
      if ($0 != (set ? on : off)) bad++ }
    END { exit bad > 0 }'
}
# "r g b" of the screen pixels (x, y0..y1), one a line: one read of the
# lines they cross.
column() {  # x y0 y1
  local top
  top=$(ay "$2")
  od -An -v -tu1 -w3 -j $(( header + top * w * 3 )) -N $(( ($(ay "$3") - top + 1) * w * 3 )) \
    "$work/now.ppm" |
    awk -v w="$w" -v x="$(ax "$1")" -v s="$scale" \
      '(NR - 1) % w == x && int((NR - 1) / w) % s == 0 { print $1, $2, $3 }'
}
# Whether column x holds colour c between lines y0 and y1; prints the first
# such line.
find_in_column() {  # x y0 y1 colour
  column "$1" "$2" "$3" |
    awk -v c="$4" -v y0="$2" '$0 == c { print y0 + NR - 1; found = 1; exit } END { exit !found }'
}
trace_in() { find_in_column "$@" >/dev/null; }
no_trace_in() { ! trace_in "$@"; }

# Retakes the window's shot until the check passes: fails after AWAIT_S
# seconds (30 unless set), naming what it waited for; a shot that cannot be
# taken is retried, and said.
shot_passes() {
  shot_now || { seen=$shot_error; return 1; }
  seen=
  "$@"
}
await() {  # what check...
  local what=$1
  shift
  wait_for "$what" "${AWAIT_S:-30}" shot_passes "$@"
}

# The mouse driver's arrow, drawn by the host over the screen with its hot
# spot top left: X its black outline, . its white inside, the rest what lies
# beneath (here the background).
arrow=(
  "X          " "XX         " "X.X        " "X..X       " "X...X      " "X....X     "
  "X.....X    " "X......X   " "X.......X  " "X........X " "X.....XXXXX" "X..X..X    "
  "X.X X..X   " "XX  X..X   " "X    X..X  " "     X..X  " "      X..X " "      X..X "
  "       XX  "
)
arrow_at() {  # x y
  local row col got want
  for row in "${!arrow[@]}"; do
    mapfile -t got < <(line $(( $2 + row )) "$1" $(( $1 + 10 )))
    for col in $(seq 0 10); do
      case "${arrow[$row]:$col:1}" in
        X) want="0 0 0" ;;
        .) want="255 255 255" ;;
        *) continue ;;
      esac
      [ "${got[$col]}" = "$want" ] || return 1
    done
    background_line $(( $2 + row )) $(( $1 + 11 )) $(( $1 + 20 )) || return 1
  done
}

# Under AddressSanitizer: the desktop's libraries (D-Bus, the X libraries SDL
# loads and unloads itself) keep allocations to the end; the headless tests
# check this program's own memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Waits for the program ($prog_pid) to end after `what`, up to 60 s (an
# instrumented build on a loaded machine closes its sound devices slowly),
# and leaves its exit status in $status.
await_end() {  # what
  local deadline=$(( $(clock_ms) + 60000 ))
  while kill -0 "$prog_pid" 2>/dev/null; do
    [ "$(clock_ms)" -lt "$deadline" ] || fail "the program did not end within 60 s of $1"
    sleep 0.05
  done
  wait "$prog_pid"
  status=$?
  prog_pid=
}

# Alt-X, a real key event to window $wid, must end the program ($prog_pid)
# with status 0. xdotool may complain that the window is gone before it sent
# the releases.
quit_with_alt_x() {
  timeout 10 xdotool key --window "$wid" alt+x 2>/dev/null
  await_end "Alt-X"
  [ "$status" -eq 0 ] || fail "exit status $status after Alt-X"
  echo "Alt-X ended the program with status 0"
}
