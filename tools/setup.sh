#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and
# benchmarking need, on Debian 12 or 13. Versioned packages come through the
# release's own unversioned names (libclang-rt-dev is the runtime of the
# release's default clang), so no version is written here.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev libadplug-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  console-data hershey-fonts-data
  xvfb xauth xdotool x11-utils imagemagick desktop-file-utils
  clang libclang-rt-dev jq nlohmann-json3-dev
  pulseaudio pulseaudio-utils swh-plugins
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "setup: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
