#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, and only those that are missing; with
# package names as arguments, those instead (the runs that need more than the build).
# Another package manager at work (unattended upgrades after a boot, a second install)
# holds apt's locks: this waits for them, up to $APT_LOCK_SECONDS (300 by default).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libhidapi-dev libcli11-dev nlohmann-json3-dev
  libboost-dev libssl-dev libavahi-client-dev libsystemd-dev esbuild fonttools python3-brotli
  libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev dbus-daemon
  fonts-liberation2 fonts-wqy-microhei
  clang libclang-rt-14-dev
  dpkg-dev file appstream desktop-file-utils groff-base man-db lintian systemd iproute2 curl
  xvfb xauth python3
)
[ $# -eq 0 ] || packages=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
lock_seconds=${APT_LOCK_SECONDS:-300}
# dpkg's locks are waited for by apt itself; the package lists' lock (apt-get update) is
# not, so the update is tried again while that lock is what stops it.
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_seconds" "$@"; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "Installing: ${missing[*]}"
deadline=$((SECONDS + lock_seconds))
until apt_get update -qq >"$log" 2>&1; do
  if ! grep -qi 'lock' "$log" || [ "$SECONDS" -ge "$deadline" ]; then
    cat "$log" >&2
    echo "install-deps: apt-get update failed (above); trying the install with the package lists as they are" >&2
    break
  fi
  sleep 2
done
if ! apt_get install -y -qq --no-install-recommends "${missing[@]}"; then
  still=()
  for p in "${missing[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || still+=("$p")
  done
  echo "install-deps: could not install ${still[*]:-${missing[*]}}: apt-get's message is above" >&2
  exit 1
fi
