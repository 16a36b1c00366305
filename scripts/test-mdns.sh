#!/usr/bin/env bash
# velkor-node on the local link, with an avahi-daemon and a D-Bus system bus of its own
# in a network namespace joined to a second, empty one by a veth pair (no packet leaves
# the two):
#   1. with no registry, the node advertises _nmos-node._tcp with its TXT records;
#   2. once a registry is advertised by mDNS, the node registers with it there and
#      withdraws its advertisement;
#   3. on SIGTERM it deletes itself from that registry.
# The registry is a mock that answers as a registry does and logs each request
# (scripts/lib/ci_tools.py). Needs root (namespaces), avahi-daemon and avahi-utils (installed if missing).
#
# Environment: BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/base.sh
. scripts/lib/netns.sh
[ "$(id -u)" -eq 0 ] || { echo "test-mdns: needs root for its network namespaces" >&2; exit 2; }
scripts/install-deps.sh avahi-daemon avahi-utils dbus-daemon python3

build_dir="${BUILD_DIR:-build}"
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target velkor-node -j2
node_program=$(realpath "$build_dir/velkor-node/velkor-node")

ns="velkor-mdns-$$"
peer="velkor-mdns-peer-$$"
link="vkm$$"
address=10.78.0.1
node_port=8080
registry_port=8235
work=$(mktemp -d /tmp/velkor-mdns.XXXX)
on_exit rm -rf "$work"
show_logs() {
  for log in node avahi registry; do echo "--- $log.log"; tail -20 "$work/$log.log" || true; done
}
on_failure show_logs
# Not for what runs in the background: its pid would be a subshell's, not the program's.
in_ns() { ip netns exec "$ns" "$@"; }

netns_add "$ns"
netns_add "$peer"
# Avahi leaves loopback alone: the node's address is on a veth whose far end sits in the
# empty namespace.
ip link add "${link}a" netns "$ns" type veth peer name "${link}b" netns "$peer"
in_ns ip addr add "$address/24" dev "${link}a"
in_ns ip link set "${link}a" up multicast on
ip netns exec "$peer" ip link set "${link}b" up

# A system bus of our own: the host's bus, and any avahi-daemon on it, stay out of it.
cat > "$work/bus.conf" <<XML
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
XML
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
in_background ip netns exec "$ns" dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile > "$work/dbus.log" 2>&1
await 30 "the D-Bus daemon starting" test -S "$work/bus"

printf '[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=%s\n[wide-area]\nenable-wide-area=no\n[publish]\npublish-hinfo=no\npublish-workstation=no\n' \
  "${link}a" > "$work/avahi.conf"
# Its pid file and socket go to a folder of this run's own, not the host's /run.
in_background ip netns exec "$ns" unshare -m sh -c "mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon &&
  exec avahi-daemon -f '$work/avahi.conf' --no-drop-root --no-chroot --no-rlimits" > "$work/avahi.log" 2>&1
await 30 "avahi-daemon starting" grep -q "Server startup complete" "$work/avahi.log"

# No unicast DNS-SD here: an empty resolver configuration makes the node go to mDNS at once.
mkdir -p "$work/state"
: > "$work/resolv.conf"
: > "$work/node.conf"
in_background ip netns exec "$ns" unshare -m sh -c "mount --bind '$work/resolv.conf' /etc/resolv.conf &&
  exec '$node_program' --virtual --listen '$address:$node_port' --state-dir '$work/state' --config '$work/node.conf'" \
  > "$work/node.log" 2>&1
node_pid=$background_pid

node_adverts() { in_ns avahi-browse -rpt _nmos-node._tcp 2>/dev/null | grep '^=' || true; }
advertised_with_counters() {
  node_adverts | grep -q "$address;$node_port;\"api_proto=http\" \"api_ver=v1.3\" \"api_auth=false\" \"ver_slf=0\".*\"ver_dvc=[0-9]*\".*\"ver_rcv=0\""
}
await 30 "the node advertising _nmos-node._tcp with its TXT records" advertised_with_counters ||
  die "seen: $(node_adverts)"
echo "test-mdns: with no registry the node advertises itself: $(node_adverts | head -1)"

: > "$work/requests.log"
in_background ip netns exec "$ns" python3 scripts/lib/ci_tools.py mock-registry "$registry_port" "$work/requests.log" \
  > "$work/registry.log" 2>&1
in_background ip netns exec "$ns" avahi-publish -s velkor-test-registry _nmos-register._tcp "$registry_port" pri=10 \
  api_ver=v1.2,v1.3 api_proto=http api_auth=false >> "$work/avahi.log" 2>&1

registered() { grep -q "^POST /x-nmos/registration/v1.3/resource$" "$work/requests.log"; }
await 30 "the node registering with the registry advertised by mDNS" registered
withdrawn() { [ -z "$(node_adverts)" ]; }
await 30 "the node withdrawing its advertisement with a registry found" withdrawn
echo "test-mdns: the node registered with the mDNS registry and withdrew its advertisement"

node_id=$(cat "$work/state/node-id")
kill -TERM "$node_pid"
started=$(date +%s)
wait "$node_pid" || die "the node exited with status $? on SIGTERM"
[ $(($(date +%s) - started)) -le 5 ] || die "the node took more than 5 s to stop"
grep -q "^DELETE /x-nmos/registration/v1.3/resource/nodes/$node_id$" "$work/requests.log" ||
  die "the node did not delete itself from the registry on SIGTERM"
echo "test-mdns: on SIGTERM the node deleted itself from the registry"
