#!/usr/bin/env bash
# The demo's first view drawn by the Windows build under wine against the Linux build's,
# in one virtual X display: each is captured from the screen (what wine's windows
# platform plugin and Qt's xcb plugin actually put there) and the two are compared
# pixel by pixel (tests/look/look_compare: the skin exact, text within a small
# tolerance). Fails on any difference beyond that, keeping both captures and a
# picture of the differences in build-windows/look/.
#
# Needs the Windows build (scripts/build-windows.sh); builds what it needs of the Linux
# one. Run by scripts/test-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/base.sh
. scripts/lib/xvfb.sh
. scripts/lib/wine.sh
scripts/install-deps.sh xvfb imagemagick
linux_build=$(realpath "${LINUX_BUILD_DIR:-build}")
windows_build=$(realpath "${BUILD_DIR:-build-windows}")
[ -f "$linux_build/build.ninja" ] || cmake -S . -B "$linux_build" -G Ninja >/dev/null
cmake --build "$linux_build" --target velkor-usb-control-demo look_compare -j2 >/dev/null
out="$windows_build/look"
rm -rf "$out"
mkdir -p "$out"

work=$(mktemp -d)
on_exit rm -rf "$work"
start_xvfb 1024x700x24
# A prefix of its own, made on this display: wine's desktop process, which shows every
# window of a prefix, stays on the display it started with.
wine_session "$work/wine-prefix"

grab() { import -window root -crop 800x611+0+0 +repage "$1" 2>/dev/null; }
grab "$work/empty.png"

# The window's place has settled: not the empty screen, and the same in two captures a
# moment apart.
settled_capture() {  # settled_capture FILE
  cp "$1" "$work/previous.png" 2>/dev/null || true
  sleep 0.2
  grab "$1" && ! cmp -s "$1" "$work/empty.png" && cmp -s "$1" "$work/previous.png"
}
screen_empty() { grab "$work/gone.png" && cmp -s "$work/gone.png" "$work/empty.png"; }

# Runs one demo, captures its first view, ends it and waits until its window is gone.
show_and_capture() {
  local file=$1
  shift
  in_background "$@" >/dev/null 2>&1
  local pid=$background_pid
  await 60 "a settled window to capture for $(basename "$file")" settled_capture "$file"
  stop_process "$pid"
  await 10 "the window of $(basename "$file") going away" screen_empty
}

QT_QPA_PLATFORM=xcb show_and_capture "$out/linux.png" "$linux_build/app/velkor-usb-control-demo"
show_and_capture "$out/windows.png" "$wine" "$windows_build/deploy/velkor-usb-control-demo.exe"

if "$linux_build/tests/look/look_compare" "$out/linux.png" "$out/windows.png" "$out/difference.png"; then
  rm -rf "$out"
else
  echo "test-windows-look: the captures and the differences are in $out" >&2
  exit 1
fi
