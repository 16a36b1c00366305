# Sourced by the scripts whose network tests run in namespaces of their own: made with
# loopback up, and deleted on exit with the resolver files made for them.
netns_add() {  # netns_add NAME
  ip netns add "$1"
  on_exit netns_delete "$1"
  ip netns exec "$1" ip link set lo up
}

netns_delete() {  # netns_delete NAME
  ip netns delete "$1" 2>/dev/null || true
  rm -rf "/etc/netns/$1"
}

# Resolves names inside the namespace through a DNS server there, in a search domain.
netns_resolver() {  # netns_resolver NAME SERVER DOMAIN
  mkdir -p "/etc/netns/$1"
  printf 'nameserver %s\nsearch %s\noptions timeout:1 attempts:1\n' "$2" "$3" >"/etc/netns/$1/resolv.conf"
}

netns_hosts() {  # netns_hosts NAME LINE...: the namespace's own hosts file
  mkdir -p "/etc/netns/$1"
  printf '%s\n' "127.0.0.1 localhost" "${@:2}" >"/etc/netns/$1/hosts"
}
