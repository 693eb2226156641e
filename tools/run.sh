#!/usr/bin/env bash
# Sets up, builds and runs Sonovia: in a window where a display is reachable,
# otherwise a headless demo that writes its screenshots to out/demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh" build
exe="$root/build/sonovia"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi
mkdir -p "$root/out/demo"
cd "$root/out/demo"
"$exe" --headless --script "$root/tools/demo.txt" --record demo.wav "$@"
echo "No display: ran the headless demo. Screenshots and sound are in $root/out/demo/:"
ls "$root/out/demo"
