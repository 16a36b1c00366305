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
port=8080
read_only_port=8081  # a second node, read-only: a refusal the page must say
registry_port=8090

. scripts/lib/base.sh
. scripts/lib/netns.sh
. scripts/lib/panel.sh
panel_setup "$build_dir"
# The window's settings files, written and read as the window does, for the page's.
cmake --build "$build_dir" --target velkorctl -j2 >/dev/null
in_background ip netns exec "$panel_ns" /usr/bin/python3 tests/panel/facility_registry.py $registry_port
registry="registry = $panel_address:$registry_port"
panel_node node "$port" "$registry" 'label = Machine Room'
panel_node read-only "$read_only_port" "$registry" 'label = Gallery' 'read-only = true'
read_only_pid=$background_pid
panel_browser
panel_await_node node "$port"
panel_await_node read-only "$read_only_port"
panel_await_registered node "$port"
panel_await_registered read-only "$read_only_port"

mkdir -p "$panel_work/shots"
VELKORCTL="$(realpath "$build_dir")/velkorctl/velkorctl" ip netns exec "$panel_ns" /usr/bin/python3 tests/panel/panel_check.py "http://$panel_address:$port" \
  "http://$panel_address:$read_only_port" "$read_only_pid" "http://$panel_address:$registry_port" \
  "$panel_devtools" "$panel_work/shots"
[ -z "$shots" ] || cp "$panel_work"/shots/*.png "$shots"/
