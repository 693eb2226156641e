#!/usr/bin/env bash
# Installs the build directory of the given binary into a scratch prefix and
# checks what a desktop gets: the program, its menu entry, icon and man page.
# Usage: install.sh PATH/TO/sonovia   (exit 77: cannot run here)
set -uo pipefail
exe=$1
build=$(cd "$(dirname "$exe")" && pwd)
command -v cmake >/dev/null || { echo "skip: no cmake"; exit 77; }
[ -f "$build/cmake_install.cmake" ] || { echo "skip: $build has no install rules"; exit 77; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log"; fail "cmake --install"; exit 1; }

bin=$prefix/bin/sonovia
desktop=$prefix/share/applications/sonovia.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/sonovia.svg
man=$prefix/share/man/man1/sonovia.1
for f in "$bin" "$desktop" "$icon" "$man"; do
  [ -s "$f" ] || fail "not installed: ${f#"$prefix"/}"
done
[ "$failed" -eq 0 ] || exit 1

# The installed program runs from its new place.
[ -x "$bin" ] || fail "bin/sonovia is not executable"
"$bin" --version | grep -q '^sonovia ' || fail "installed bin/sonovia --version"

# The menu entry: valid, and it starts the installed name with the installed icon.
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate warns: $out"
else
  echo "note: no desktop-file-validate (desktop-file-utils); checking the keys only"
  head -n 1 "$desktop" | grep -qx '\[Desktop Entry\]' || fail "no [Desktop Entry] group first"
  grep -qx 'Type=Application' "$desktop" || fail "no Type=Application"
  grep -q '^Name=' "$desktop" || fail "no Name"
fi
grep -qE '^Exec=sonovia( |$)' "$desktop" || fail "Exec does not run sonovia"
grep -qx 'Icon=sonovia' "$desktop" || fail "Icon is not sonovia"
grep -qE '^Categories=([^;]*;)*AudioVideo;([^;]*;)*Audio;' "$desktop" ||
  fail "Categories lacks AudioVideo;Audio;"

# The icon is well-formed SVG.
grep -q '<svg' "$icon" || fail "icon has no <svg> element"
if command -v xmllint >/dev/null; then
  xmllint --noout "$icon" 2>&1 || fail "icon is not well-formed XML"
fi

# The man page renders without a warning and names every option of --help.
if command -v groff >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$man" 2>&1)
  [ -z "$warnings" ] || fail "groff warns: $warnings"
  page=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$man" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES EXAMPLES; do
    grep -qx "$section" <<<"$page" || fail "man page has no $section section"
  done
  # Rendering may turn '-' into a Unicode hyphen: compare in plain ASCII.
  page=$(sed 's/‐/-/g; s/−/-/g' <<<"$page")
  for option in $("$bin" --help | grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u); do
    grep -qF -- "$option" <<<"$page" || fail "man page does not describe $option"
  done
else
  echo "note: no groff; the man page is not rendered"
fi

exit "$failed"
