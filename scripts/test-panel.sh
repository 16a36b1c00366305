#!/usr/bin/env bash
# Drives the browser panel that velkor-node serves in Debian's headless Chromium, over the
# DevTools protocol (Debian's python3 with python3-websocket), against `velkor-node
# --virtual` and a second, read-only one: nodes, browser and check share a network
# namespace of their own (tests/panel/panel_check.py says what it checks).
#
#   scripts/test-panel.sh [SCREENSHOT-DIR]     (as root; screenshots kept only when named)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "test-panel: needs root for its network namespace" >&2; exit 2; }
build_dir=${BUILD_DIR:-build}
shots=${1:-}
address=127.0.0.1
port=8080
read_only_port=8081  # a second node, read-only: a refusal the page must say
devtools=9222

scripts/install-deps.sh esbuild chromium python3-websocket
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target velkor-node -j2 >/dev/null

work=$(mktemp -d /var/tmp/velkor-test-panel.XXXX)
ns="velkor-panel-$$"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  ip netns delete "$ns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$ns"
ip netns exec "$ns" ip link set lo up

printf 'registry = none\n' >"$work/node.conf"
ip netns exec "$ns" "$build_dir/velkor-node/velkor-node" --virtual --config "$work/node.conf" \
  --listen "$address:$port" --state-dir "$work/state" 2>"$work/node.log" &
pids+=($!)
printf 'registry = none\nread-only = true\n' >"$work/read-only.conf"
ip netns exec "$ns" "$build_dir/velkor-node/velkor-node" --virtual --config "$work/read-only.conf" \
  --listen "$address:$read_only_port" --state-dir "$work/state-read-only" 2>"$work/read-only.log" &
read_only_pid=$!
pids+=($read_only_pid)
ip netns exec "$ns" chromium --headless=new --no-sandbox --disable-gpu --no-first-run --no-default-browser-check \
  --user-data-dir="$work/chromium" --remote-debugging-address=127.0.0.1 --remote-debugging-port=$devtools \
  about:blank 2>"$work/chromium.log" &
pids+=($!)

# Both up: the node's devices listed, the browser's DevTools answering.
ready() {
  ip netns exec "$ns" python3 - "$address" "$port" "$read_only_port" "$devtools" <<'PY'
import json, sys, time, urllib.request
address, port, read_only_port, devtools = sys.argv[1:5]
def devices(at):
    return json.load(urllib.request.urlopen(f"http://{address}:{at}/x-nmos/node/v1.3/devices/", timeout=2))
for _ in range(150):
    try:
        urllib.request.urlopen(f"http://127.0.0.1:{devtools}/json/version", timeout=2)
        if len(devices(port)) == 3 and len(devices(read_only_port)) == 3:
            sys.exit(0)
    except OSError:
        pass
    time.sleep(0.1)
sys.exit("the node or the browser did not come up")
PY
}
if ! ready; then
  tail -20 "$work/node.log" "$work/chromium.log"
  exit 1
fi

mkdir -p "$work/shots"
if ! ip netns exec "$ns" /usr/bin/python3 tests/panel/panel_check.py "http://$address:$port" \
    "http://$address:$read_only_port" $read_only_pid $devtools "$work/shots"; then
  echo "test-panel: the node's log:"
  tail -40 "$work/node.log"
  exit 1
fi
[ -z "$shots" ] || cp "$work"/shots/*.png "$shots"/
