#!/usr/bin/env bash
# A network namespace for the guest's connection attempts: its loopback
# holds the IPv6 address 2001:db8:24::1 and the IPv4 address 192.0.2.24, and
# its own hosts file (ip netns exec puts /etc/netns/NAME/hosts in place of
# /etc/hosts for what it runs) gives both to the name room.test.
#
#   dual_stack_rig.sh up ID          makes yoriba-dual-ID
#   dual_stack_rig.sh drop-ipv6 ID   drops every TCP packet to 2001:db8:24::1,
#                                    so that connecting there hangs unanswered
#   dual_stack_rig.sh down ID        removes the namespace and its hosts file
#
# "up" says on standard error why it failed and leaves nothing behind.
set -uo pipefail

readonly action=${1:?action} id=${2:?id}
readonly ns=yoriba-dual-$id
readonly etc=/etc/netns/$ns

fail() {
  echo "dual-stack rig: $*" >&2
  exit 1
}

run() {  # run COMMAND...: runs it, failing the rig with its words
  local output
  output=$("$@" 2>&1) || fail "'$*' failed: $output"
}

down() {
  if [[ -e /run/netns/$ns ]]; then
    local pid
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  fi
  rm -rf "$etc"
  rmdir /etc/netns 2>/dev/null  # when no other namespace keeps files there
}

up() {
  [[ $(id -u) -eq 0 ]] || fail "needs root for network namespaces"
  local tool
  for tool in ip nft; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
  done
  run ip netns add "$ns"
  run ip -n "$ns" link set lo up
  run ip -n "$ns" addr add 2001:db8:24::1/128 dev lo nodad
  run ip -n "$ns" addr add 192.0.2.24/32 dev lo
  run mkdir -p "$etc"
  printf '127.0.0.1 localhost\n2001:db8:24::1 room.test\n192.0.2.24 room.test\n' >"$etc/hosts" ||
    fail "cannot write $etc/hosts"
}

drop_ipv6() {
  run ip netns exec "$ns" nft add table inet yoriba_dual
  run ip netns exec "$ns" nft add chain inet yoriba_dual input '{ type filter hook input priority 0; }'
  run ip netns exec "$ns" nft add rule inet yoriba_dual input ip6 daddr 2001:db8:24::1 meta l4proto tcp drop
}

case $action in
  up)
    trap '[[ $? -eq 0 ]] || down' EXIT
    up
    ;;
  drop-ipv6) drop_ipv6 ;;
  down) down ;;
  *) fail "unknown action $action" ;;
esac
