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

# Under AddressSanitizer: the desktop's libraries (D-Bus, the X libraries SDL
# loads and unloads itself) keep allocations to the end; the headless tests
# check this program's own memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
