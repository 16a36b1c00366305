#!/usr/bin/env bash
# Drives the browser panel's sign-in in Debian's headless Chromium, over the DevTools
# protocol, against `velkor-node --virtual` with `authorization = true`, trusting a double
# of the facility's authorization server (tests/panel/authorization_server.py, configured
# as the node's server): node, server, browser and check share a network namespace of
# their own (tests/panel/panel_auth.py says what it checks).
#
#   scripts/test-panel-auth.sh      (as root)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "test-panel-auth: needs root for its network namespace" >&2; exit 2; }
build_dir=${BUILD_DIR:-build}
port=8080
server_port=8095
audience=panel.test  # the name tokens are meant for: the node's host-name
client_id=velkor-panel-check-client

. scripts/lib/base.sh
. scripts/lib/netns.sh
. scripts/lib/panel.sh
scripts/install-deps.sh python3-jwt python3-cryptography
panel_setup "$build_dir"
server="http://$panel_address:$server_port"
node="http://$panel_address:$port"
in_background ip netns exec "$panel_ns" /usr/bin/python3 tests/panel/authorization_server.py $server_port \
  "$audience" "$client_id" "$node/panel/"
await 15 "the authorization server double answering" ip netns exec "$panel_ns" curl -sf --max-time 2 -o /dev/null \
  "$server/.well-known/oauth-authorization-server"
panel_node node "$port" 'authorization = true' "authorization-server = $server" "host-name = $audience" \
  "panel-client-id = $client_id"
panel_browser
# Its converters are behind tokens now: up once the panel is told where to sign in.
await 15 "the node naming its authorization server to its panel" sh -c \
  "ip netns exec '$panel_ns' curl -sf --max-time 2 '$node/panel/authorization.json' | grep -q token_endpoint.:.http"

ip netns exec "$panel_ns" /usr/bin/python3 tests/panel/panel_auth.py "$node" "$server" "$client_id" "$panel_devtools"
