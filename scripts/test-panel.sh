#!/usr/bin/env bash
# Drives the browser panel that velkor-node serves in Debian's headless Chromium, over the
# DevTools protocol (Debian's python3 with python3-websocket), against `velkor-node
# --virtual` and a second, read-only one, both registered with a registry double whose
# Query API the facility view reads: registry, nodes, browser and check share a network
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
registry_port=8090
devtools=9222

scripts/install-deps.sh esbuild chromium python3-websocket
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target velkor-node -j2 >/dev/null

. scripts/lib/base.sh
. scripts/lib/netns.sh
work=$(mktemp -d /var/tmp/velkor-test-panel.XXXX)
on_exit rm -rf "$work"
ns="velkor-panel-$$"
netns_add "$ns"

in_background ip netns exec "$ns" /usr/bin/python3 tests/panel/facility_registry.py $registry_port
printf 'registry = %s:%s\nlabel = Machine Room\n' $address $registry_port >"$work/node.conf"
in_background ip netns exec "$ns" "$build_dir/velkor-node/velkor-node" --virtual --config "$work/node.conf" \
  --listen "$address:$port" --state-dir "$work/state" 2>"$work/node.log"
printf 'registry = %s:%s\nlabel = Gallery\nread-only = true\n' $address $registry_port >"$work/read-only.conf"
in_background ip netns exec "$ns" "$build_dir/velkor-node/velkor-node" --virtual --config "$work/read-only.conf" \
  --listen "$address:$read_only_port" --state-dir "$work/state-read-only" 2>"$work/read-only.log"
read_only_pid=$background_pid
in_background ip netns exec "$ns" chromium --headless=new --no-sandbox --disable-gpu --no-first-run \
  --no-default-browser-check --user-data-dir="$work/chromium" --remote-debugging-address=127.0.0.1 \
  --remote-debugging-port=$devtools about:blank 2>"$work/chromium.log"
on_failure tail -n 20 "$work/node.log" "$work/chromium.log"

# A node is up once it lists its three virtual converters; the browser once DevTools answers.
three_devices() {  # three_devices PORT
  [ "$(ip netns exec "$ns" curl -sf --max-time 2 "http://$address:$1/x-nmos/node/v1.3/devices/" |
    python3 -c 'import json, sys; print(len(json.load(sys.stdin)))' 2>/dev/null)" = 3 ]
}
await 15 "the node's three converters listed" three_devices "$port"
await 15 "the read-only node's three converters listed" three_devices "$read_only_port"
# Registered once the node names the registry to its panel.
registered() {  # registered PORT
  ip netns exec "$ns" curl -sf --max-time 2 "http://$address:$1/panel/facility.json" | grep -q '"query":"http'
}
await 15 "the node registered" registered "$port"
await 15 "the read-only node registered" registered "$read_only_port"
await 15 "the browser's DevTools answering" ip netns exec "$ns" curl -sf --max-time 2 -o /dev/null \
  "http://127.0.0.1:$devtools/json/version"

mkdir -p "$work/shots"
ip netns exec "$ns" /usr/bin/python3 tests/panel/panel_check.py "http://$address:$port" \
  "http://$address:$read_only_port" "$read_only_pid" "http://$address:$registry_port" $devtools "$work/shots"
[ -z "$shots" ] || cp "$work"/shots/*.png "$shots"/
