#!/usr/bin/env bash
# The browser panel's benchmark (bench/panel_bench.py says what it measures), in headless
# Chromium against `velkor-node --virtual`, in a network namespace of its own, set up as
# the panel's check sets up.
#
#   scripts/bench-panel.sh     (as root, for its network namespace)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "bench-panel: needs root for its network namespace" >&2; exit 2; }
build_dir=${BUILD_DIR:-build}
port=8080

. scripts/lib/base.sh
. scripts/lib/netns.sh
. scripts/lib/panel.sh
panel_setup "$build_dir"
panel_node node "$port"
panel_browser
panel_await_node node "$port"
ip netns exec "$panel_ns" /usr/bin/python3 bench/panel_bench.py "http://$panel_address:$port" "$panel_devtools"
