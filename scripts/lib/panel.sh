# Sourced, after base.sh and netns.sh, by the scripts that drive the browser panel
# (its check and its benchmark): the node built, a work folder, a network namespace of
# their own, virtual nodes and headless Chromium in it, each awaited before use.
panel_address=127.0.0.1
panel_devtools=9222

panel_setup() {  # panel_setup BUILD-DIR: sets panel_build, panel_work, panel_ns
  scripts/install-deps.sh esbuild chromium python3-websocket
  [ -f "$1/build.ninja" ] || cmake -S . -B "$1" -G Ninja
  cmake --build "$1" --target velkor-node -j2 >/dev/null
  panel_build=$1
  panel_work=$(mktemp -d "/var/tmp/velkor-$script_name.XXXX")
  on_exit rm -rf "$panel_work"
  panel_ns="velkor-panel-$$"
  netns_add "$panel_ns"
}

# A node is up once it lists its three virtual converters.
panel_three_devices() {  # panel_three_devices PORT
  [ "$(ip netns exec "$panel_ns" curl -sf --max-time 2 "http://$panel_address:$1/x-nmos/node/v1.3/devices/" |
    python3 -c 'import json, sys; print(len(json.load(sys.stdin)))' 2>/dev/null)" = 3 ]
}

# `velkor-node --virtual` with the configuration lines given, and no registry unless one
# of them names one; its pid in $background_pid. Awaited with panel_await_node.
panel_node() {  # panel_node NAME PORT [CONFIGURATION-LINE...]
  local lines=("${@:3}")
  printf '%s\n' "${lines[@]}" | grep -q '^registry' || lines=('registry = none' "${lines[@]}")
  printf '%s\n' "${lines[@]}" >"$panel_work/$1.conf"
  in_background ip netns exec "$panel_ns" "$panel_build/velkor-node/velkor-node" --virtual \
    --config "$panel_work/$1.conf" --listen "$panel_address:$2" --state-dir "$panel_work/state-$1" 2>"$panel_work/$1.log"
  on_failure tail -n 20 "$panel_work/$1.log"
}

panel_await_node() {  # panel_await_node NAME PORT
  await 15 "the $1 node's three converters listed" panel_three_devices "$2"
}

# Registered once the node names its registry to its panel.
panel_registered() {  # panel_registered PORT
  ip netns exec "$panel_ns" curl -sf --max-time 2 "http://$panel_address:$1/panel/facility.json" | grep -q '"query":"http'
}

panel_await_registered() {  # panel_await_registered NAME PORT
  await 15 "the $1 node registered" panel_registered "$2"
}

panel_browser() {  # headless Chromium, its DevTools on $panel_devtools; awaited
  in_background ip netns exec "$panel_ns" chromium --headless=new --no-sandbox --disable-gpu --no-first-run \
    --no-default-browser-check --user-data-dir="$panel_work/chromium" --remote-debugging-address=127.0.0.1 \
    --remote-debugging-port=$panel_devtools about:blank 2>"$panel_work/chromium.log"
  on_failure tail -n 20 "$panel_work/chromium.log"
  await 15 "the browser's DevTools answering" ip netns exec "$panel_ns" curl -sf --max-time 2 -o /dev/null \
    "http://127.0.0.1:$panel_devtools/json/version"
}
