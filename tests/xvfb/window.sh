# What the real-window tests share, sourced by them: the tools they need, a
# work folder and the cleanup of the programs they start, a private Xvfb,
# and shots of a window read as pixels.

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
fail() {
  echo "FAIL: $*"
  [ -s "$work/stderr" ] && { echo "--- program's stderr:"; cat "$work/stderr"; }
  exit 1
}

# Starts Xvfb on a free display number from FIRST to LAST (no socket, no
# lock, and it comes up) with a screen of SIZE, and exports DISPLAY.
start_xvfb() {  # first last size
  local n
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$3" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
      if DISPLAY=":$n" timeout 2 xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$n"
        unset WAYLAND_DISPLAY
        return 0
      fi
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=
  done
  return 1
}

# Width, height of the window.
geometry() { timeout 5 xdotool getwindowgeometry "$1" | awk '/Geometry:/ { sub("x", " ", $2); print $2 }'; }

# Screenshot of the window as PPM; prints "width height header_bytes".
shoot() {
  timeout 10 import -window "$1" -depth 8 "ppm:$2" 2>>"$work/import.log" || { cat "$work/import.log"; return 1; }
  local magic size max
  { read -r magic; read -r size; read -r max; } <"$2"
  [ "$magic" = P6 ] && [ "$max" = 255 ] || return 1
  echo "$size $(head -n 3 "$2" | wc -c)"
}

# "r g b" of the pixels x0..x1 on line y of a PPM of width w, one a line.
pixels() {  # file header w y x0 x1
  local off=$(( $2 + ($4 * $3 + $5) * 3 ))
  od -An -v -tu1 -w3 -j "$off" -N $(( ($6 - $5 + 1) * 3 )) "$1" | awk '{ print $1, $2, $3 }'
}
pixel() { pixels "$1" "$2" "$3" "$4" "$5" "$5"; }

# Milliseconds since the test set `start` (date +%s%N) as it started the
# program.
now_ms() { echo $(( ($(date +%s%N) - start) / 1000000 )); }

# Reading the screen in its own pixels from the window's last shot (taken by
# shot_now into w, h, header): screen pixel (x, y) is the middle of its
# scale x scale block, the picture's top left corner at (ox, oy) in the
# window (0, 0 unless the test sets them).
ax() { echo $(( ${ox:-0} + $1 * scale + scale / 2 )); }
ay() { echo $(( ${oy:-0} + $1 * scale + scale / 2 )); }
shot_now() { read -r w h header < <(shoot "$wid" "$work/now.ppm"); }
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
# black (its phase pins the picture's offset to the pixel).
background_line() {  # y x0 x1
  line "$1" "$2" "$3" | awk -v y="$1" -v x0="$2" '
    BEGIN { split("129 66 36 24 24 36 66 129", rows, " ") }
    { x = x0 + NR - 1
      set = int(rows[y % 8 + 1] / 2 ^ (7 - x % 8)) % 2
      if ($0 != (set ? "0 170 170" : "0 0 0")) bad++ }
    END { exit bad > 0 }'
}
# Retakes the window's shot until the check passes; fails after 10 s, or
# after AWAIT_MS.
await() {  # description check...
  local what=$1 deadline=$(( $(now_ms) + ${AWAIT_MS:-10000} ))
  shift
  until shot_now && "$@"; do
    [ "$(now_ms)" -lt "$deadline" ] || { cp "$work/now.ppm" "$work/failed.ppm" 2>/dev/null; fail "$what"; }
    kill -0 "$prog_pid" 2>/dev/null || fail "the program ended while waiting for: $what"
    sleep 0.1
  done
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

# Waits up to 10 s for the program ($prog_pid) to end after `what`, and
# leaves its exit status in $status.
await_end() {  # what
  local deadline=$(( $(now_ms) + 10000 ))
  while kill -0 "$prog_pid" 2>/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the program did not end within 10 s of $1"
    sleep 0.05
  done
  wait "$prog_pid"
  status=$?
  prog_pid=
}

# Alt-X, a real key event to window $wid, must end the program ($prog_pid)
# within 10 s with status 0. xdotool may complain that the window is gone
# before it sent the releases.
quit_with_alt_x() {
  timeout 5 xdotool key --window "$wid" alt+x 2>/dev/null
  await_end "Alt-X"
  [ "$status" -eq 0 ] || fail "exit status $status after Alt-X"
  echo "Alt-X ended the program with status 0"
}
