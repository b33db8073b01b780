#!/usr/bin/env bash
# A home network in three network namespaces, for the port-mapping tests:
#
#   LAN 192.168.77.2 (this machine) -- 192.168.77.1 ROUTER 203.0.113.1 -- 203.0.113.9 WAN (a guest)
#
# and, for the kind upnp6, IPv6 as well, with no NAT but the router's
# firewall, which lets nothing in from the WAN unless miniupnpd opens a
# pinhole (UPnP IGD v2 WANIPv6FirewallControl):
#
#   LAN 2001:db8:77::2 -- 2001:db8:77::1 ROUTER 2001:db8:113::1 -- 2001:db8:113::9 WAN
#
# The router forwards and masquerades with nftables; miniupnpd answers UPnP
# IGD and NAT-PMP on its LAN side. 203.0.113.0/24 is a reserved range, which
# miniupnpd will not map for unless a STUN answer confirms it as the outside
# address: a STUN responder in the WAN namespace gives that answer.
# Nothing leaves the three namespaces.
#
#   router_rig.sh up ID KIND STUN_RESPONDER   KIND: upnp      UPnP IGD and NAT-PMP
#                                                   upnp6     the same, and IPv6 with pinholes
#                                                   natpmp    NAT-PMP only
#                                                   refusing  UPnP IGD and NAT-PMP, every mapping denied
#                                                   silent    no router daemon at all
#   router_rig.sh down ID
#   router_rig.sh sweep                        removes every rig whose test process has ended
#
# The namespaces are yoriba-{lan,router,wan}-ID and the router's files sit in
# /tmp/yoriba-rig-ID. "up" says on standard error why it failed; "down"
# ends every process inside the namespaces (only this rig's own) and
# removes everything "up" made, also after a half-finished "up". A test
# process that dies before its "down" (a crash, a sanitizer's abort) leaves
# its rig behind: "up" names the rig's owner (YORIBA_RIG_OWNER, the test's
# pid) in /tmp/yoriba-rig-ID/owner, and "sweep", run by CTest after the rig's
# tests and by every "up", takes down the rigs whose owner is gone.
set -uo pipefail

readonly action=${1:?action} id=${2:-}
readonly lan=yoriba-lan-$id router=yoriba-router-$id wan=yoriba-wan-$id
readonly dir=/tmp/yoriba-rig-$id

fail() {
  echo "router rig: $*" >&2
  exit 1
}

run() {  # run COMMAND...: runs it, failing the rig with its words
  local output
  output=$("$@" 2>&1) || fail "'$*' failed: $output"
}

down() {
  local ns pid
  for ns in "$lan" "$router" "$wan"; do
    [[ -e /run/netns/$ns ]] || continue
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null; done
  done
  for ns in "$lan" "$router" "$wan"; do
    [[ -e /run/netns/$ns ]] || continue
    for _ in $(seq 50); do
      [[ -z $(ip netns pids "$ns" 2>/dev/null) ]] && break
      sleep 0.1
    done
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
    ip netns del "$ns" 2>/dev/null
  done
  rm -rf "$dir"
}

wait_for_log() {  # wait_for_log FILE TEXT: up to 10 s
  for _ in $(seq 100); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

up() {
  local kind=${1:?kind} stun=${2:?stun responder}
  case $kind in upnp | upnp6 | natpmp | refusing | silent) ;; *) fail "unknown kind $kind" ;; esac
  [[ $(id -u) -eq 0 ]] || fail "needs root for network namespaces"
  local tool
  for tool in ip nft miniupnpd; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
  done
  [[ -x $stun ]] || fail "no STUN responder at $stun"
  mkdir -p "$dir" || fail "cannot make $dir"
  echo "${YORIBA_RIG_OWNER:-}" >"$dir/owner"

  run ip netns add "$lan"
  run ip netns add "$router"
  run ip netns add "$wan"
  local ns
  if [[ $kind == upnp6 ]]; then
    # Addresses usable at once, without duplicate address detection.
    for ns in "$lan" "$router" "$wan"; do
      run ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0
    done
  fi
  run ip -n "$lan" link add eth0 type veth peer name lan0 netns "$router"
  run ip -n "$wan" link add eth0 type veth peer name wan0 netns "$router"
  for ns in "$lan" "$router" "$wan"; do run ip -n "$ns" link set lo up; done
  run ip -n "$lan" addr add 192.168.77.2/24 dev eth0
  run ip -n "$lan" link set eth0 up
  run ip -n "$lan" route add default via 192.168.77.1
  run ip -n "$router" addr add 192.168.77.1/24 dev lan0
  run ip -n "$router" link set lan0 up
  run ip -n "$router" addr add 203.0.113.1/24 dev wan0
  run ip -n "$router" link set wan0 up
  run ip -n "$wan" addr add 203.0.113.9/24 dev eth0
  run ip -n "$wan" link set eth0 up
  run ip netns exec "$router" sysctl -qw net.ipv4.ip_forward=1
  if [[ $kind == upnp6 ]]; then
    run ip -n "$lan" addr add 2001:db8:77::2/64 dev eth0 nodad
    run ip -n "$lan" route add default via 2001:db8:77::1
    run ip -n "$router" addr add 2001:db8:77::1/64 dev lan0 nodad
    run ip -n "$router" addr add 2001:db8:113::1/64 dev wan0 nodad
    run ip -n "$wan" addr add 2001:db8:113::9/64 dev eth0 nodad
    run ip -n "$wan" route add default via 2001:db8:113::1
    run ip netns exec "$router" sysctl -qw net.ipv6.conf.all.forwarding=1
  fi

  # miniupnpd fills the chains named *miniupnpd but does not create them.
  cat >"$dir/router.nft" <<NFT
table inet filter {
  chain forward {
    type filter hook forward priority 0; policy drop;
    ct state established,related accept
    iifname "lan0" oifname "wan0" accept
    jump miniupnpd
  }
  chain miniupnpd {
  }
  chain prerouting {
    type nat hook prerouting priority -100; policy accept;
    jump prerouting_miniupnpd
  }
  chain postrouting {
    type nat hook postrouting priority 100; policy accept;
    jump postrouting_miniupnpd
    oifname "wan0" masquerade
  }
  chain prerouting_miniupnpd {
  }
  chain postrouting_miniupnpd {
  }
}
NFT
  run ip netns exec "$router" nft -f "$dir/router.nft"

  ip netns exec "$wan" "$stun" 203.0.113.9 3478 >"$dir/stun.log" 2>&1 &
  [[ $kind == silent ]] && return 0

  local rules="allow 1024-65535 192.168.77.0/24 1024-65535"
  [[ $kind == refusing ]] && rules="deny 0-65535 0.0.0.0/0 0-65535"
  local upnp=yes ipv6=""
  [[ $kind == natpmp ]] && upnp=no
  [[ $kind == upnp6 ]] && ipv6="ext_ifname6=wan0"
  cat >"$dir/miniupnpd.conf" <<CONF
ext_ifname=wan0
$ipv6
listening_ip=lan0
http_port=0
enable_upnp=$upnp
enable_natpmp=yes
secure_mode=yes
system_uptime=yes
ext_perform_stun=yes
ext_stun_host=203.0.113.9
ext_stun_port=3478
lease_file=$dir/leases
uuid=8f3a1c52-7d6e-4b0a-9e21-$(printf '%012d' "$id")
$rules
deny 0-65535 0.0.0.0/0 0-65535
CONF
  ip netns exec "$router" miniupnpd -d -f "$dir/miniupnpd.conf" -P "$dir/miniupnpd.pid" \
    >"$dir/miniupnpd.log" 2>&1 &
  local ready="HTTP listening on port"
  [[ $kind == natpmp ]] && ready="Listening for NAT-PMP"
  wait_for_log "$dir/miniupnpd.log" "$ready" ||
    fail "miniupnpd did not start: $(tail -n 5 "$dir/miniupnpd.log" | tr '\n' ' ')"
}

sweep() {
  local rig owner
  for rig in /tmp/yoriba-rig-*; do
    [[ -d $rig ]] || continue
    owner=$(cat "$rig/owner" 2>/dev/null)
    [[ -n $owner ]] && kill -0 "$owner" 2>/dev/null && continue
    # A rig being made this moment has no owner yet.
    [[ -z $owner && -z $(find "$rig" -maxdepth 0 -mmin +1) ]] && continue
    [[ $rig == "$dir" ]] && continue
    "$0" down "${rig#/tmp/yoriba-rig-}"
  done
}

case $action in
  sweep) sweep ;;
  up)
    [[ -n $id ]] || fail "up needs an ID"
    sweep
    shift 2
    trap '[[ $? -eq 0 ]] || down' EXIT  # a failed "up" leaves nothing behind
    up "$@"
    ;;
  down)
    [[ -n $id ]] || fail "down needs an ID"
    down
    ;;
  *) fail "unknown action $action" ;;
esac
