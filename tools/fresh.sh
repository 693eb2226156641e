#!/usr/bin/env bash
# Runs the README's two commands as a new user would, in a freshly
# bootstrapped Debian: fresh.sh bookworm|trixie [DIR]
#
# Bootstraps a minimal Debian of that release into DIR (default
# /var/tmp/sonovia-fresh-RELEASE, made anew each time), copies the committed
# tree of this checkout (HEAD, nothing uncommitted) into it, and runs
# `bash tools/run.sh && bash tools/test.sh` there as root with a clean
# environment and no display. Needs root, debootstrap and a Debian mirror
# (MIRROR, default deb.debian.org). The chroot's /proc, /sys, /dev and
# /dev/shm are the host's, unmounted again however the run ends; DIR is
# left for a look afterwards. Exits with the status of the two commands.
set -euo pipefail
release=${1:-}
case $release in
  bookworm | trixie) ;;
  *)
    echo "usage: fresh.sh bookworm|trixie [DIR]" >&2
    exit 2
    ;;
esac
dir=${2:-/var/tmp/sonovia-fresh-$release}
mirror=${MIRROR:-http://deb.debian.org/debian}
root=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh.sh: run as root (it bootstraps and chroots)" >&2; exit 1; }
command -v debootstrap >/dev/null ||
  { echo "fresh.sh: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
}
trap unmount_all EXIT
bind() {  # host path, mounted at the same path inside
  mkdir -p "$dir$1"
  mount --bind "$1" "$dir$1"
  mounted+=("$dir$1")
}

# A leftover mount from a killed run would make rm reach the host's /dev.
if [ -d "$dir" ]; then
  grep -q " $dir/" /proc/mounts &&
    { echo "fresh.sh: something is still mounted under $dir" >&2; exit 1; }
  rm -rf "$dir"
fi
echo "fresh.sh: bootstrapping Debian $release into $dir"
start=$(date +%s)
debootstrap --variant=minbase "$release" "$dir" "$mirror" >"$dir.debootstrap.log" 2>&1 ||
  { tail -n 20 "$dir.debootstrap.log" >&2; exit 1; }
cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true

mkdir -p "$dir/proc" "$dir/sys"
mount -t proc proc "$dir/proc" && mounted+=("$dir/proc")
mount -t sysfs sys "$dir/sys" && mounted+=("$dir/sys")
bind /dev
bind /dev/pts
mkdir -p "$dir/dev/shm"
mount -t tmpfs -o mode=1777 shm "$dir/dev/shm" && mounted+=("$dir/dev/shm")

mkdir -p "$dir/root/sonovia"
git -C "$root" archive HEAD | tar -x -C "$dir/root/sonovia"
echo "fresh.sh: $(git -C "$root" rev-parse --short HEAD) copied; running the README's commands"

status=0
chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 TERM=dumb CI=true \
  bash -c 'cd /root/sonovia && bash tools/run.sh && bash tools/test.sh' || status=$?
echo "fresh.sh: Debian $release: status $status after $(($(date +%s) - start)) s"
exit $status
