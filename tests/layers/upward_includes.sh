#!/usr/bin/env bash
# The layer check finds an include that goes up or sideways, names its file
# and line, and fails; one that goes down passes. Each case plants one line
# in a copy of the tree.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# file | the include planted at its line 3 | what the check must say ("" passes)
cases=(
  "host/host.h|pc/display/screen.h|host includes pc/display/screen.h"
  "base/raster.cpp|host/host.h|base includes host/host.h"
  "report/plot.h|app/graph.h|report includes app/graph.h"
  "report/export.cpp|pc/machine/machine.h|report includes pc/machine/machine.h"
  "pc/sound/audio.cpp|app/sonovia.h|pc includes app/sonovia.h"
  "app/graph.cpp|host/sdl_host.h|modules includes host/sdl_host.h"
  "app/graph.cpp|report/plot.h|modules includes report/plot.h"
  "base/script.cpp|report/mask.h|base includes report/mask.h"
  "pc/sound/audio.cpp|host/host.h|"
  "app/graph.cpp|pc/display/graphics.h|"
  "report/plot.cpp|base/raster.h|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file header says <<<"$c"
  rm -rf "$work/src"
  cp -r "$root/src" "$work/src"
  sed -i "3i #include \"$header\"" "$work/src/$file"
  out=$(bash "$root/tools/check_layers.sh" "$work/src")
  status=$?
  if [ -z "$says" ]; then
    [ $status -eq 0 ] || fail "$file including $header was refused: $out"
  else
    [ $status -eq 1 ] || fail "$file including $header passed (status $status)"
    grep -qF "$work/src/$file:3: $says" <<<"$out" || fail "$file including $header: said \"$out\""
    [ "$(wc -l <<<"$out")" -eq 1 ] || fail "$file including $header: more than one line: $out"
  fi
done
echo "each upward or sideways include refused with its file and line; downward ones pass"
