#!/usr/bin/env bash
# Sets up, builds and runs Sonovia: in a window where a display is reachable,
# otherwise the headless demo (tools/demo.txt), which measures a band-pass
# device under test and leaves its screenshots, files, plots and printout
# in out/demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh" build
exe="$root/build/sonovia"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi
out="$root/out/demo"
# A fresh folder each time, so every file in it is from this run.
rm -rf "$out"
mkdir -p "$out"
cd "$out"
"$exe" --headless --script "$root/tools/demo.txt" --dut highpass:200,lowpass:3000:2 \
  --lpt1 page.png --record demo.wav "$@"
# The measurement as a plot (log frequency, dB), beside the window's graph.
"$exe" --export-png demo1.snv -o demo1.png
"$exe" --export-svg demo1.snv -o demo1.svg
ls "$out"
echo "No display: ran the headless demo. Its screenshots (*.png), measurement"
echo "file (demo1.snv) and its plots (demo1.png, demo1.svg), PCX export"
echo "(demo1.pcx), printed page (page.png) and line out (demo.wav) are in $out"
