#!/usr/bin/env bash
# The router lab: what the router offers (UPnP IGD, NAT-PMP, PCP) and whether a second NAT or a
# carrier-grade NAT stands behind it, end to end against Debian's miniupnpd and the kernel's NAT.
#
# For each topology it builds fresh network namespaces, runs miniupnpd (with a config file the
# lab writes) inside the home router's namespace only, and runs `zelvo-nat --report --json
# --try-mapping` in the client namespace against stund on the lab's "internet" (and, when built,
# zelvo-nat-cli.exe under Wine). The report's JSON is checked as a whole and its router members
# one by one; `upnpc -s` and `natpmpc` run in the same lab and their answers are printed beside.
#
#   client ns             home ns (miniupnpd)         [provider ns]            internet ns
#   eth0 192.168.1.2 ---- lan 192.168.1.1                                     stund 11.2.2.10 + .11
#                         wan 11.1.1.2/24 -------------------------------- wan 11.1.1.1/24
#   cgnat topology:       wan 100.64.0.2/24 ------- lan 100.64.0.1/24
#                                                   wan 11.1.1.2/24 ------ wan 11.1.1.1/24
#
#   ipv6-server:  the single topology, plus IPv6 routed without NAT (client 2001:db8:1::2, home
#                 2001:db8:1::1 / 2001:db8:2::2, internet 2001:db8:2::1) and coturn on
#                 [2001:db8:3::10]:3478 as the one server
#   vpn-split:    the single topology, plus a VPN link from the client (tun0 10.8.0.2 ---- vpn ns
#                 10.8.0.1, NAT out as 11.3.3.2) carrying the split routes 0/1 and 128/1, while
#                 the main table's default still names 192.168.1.1; the route to stund leaves
#                 by tun0, so the report names that tunnel (JSON tunnel, and two lines of text;
#                 the Windows build's JSON under Wine too)
#
# miniupnpd refuses a WAN address in any reserved range, so the "public" side uses addresses
# outside them (11.0.0.0/8). They exist only on the lab's own interfaces, which have no route out
# of the lab: nothing reaches or leaves this machine's own network.
#
# Usage: tests/lab/router-lab.sh [TOPOLOGY...]   (as root; default: every topology)
# Every namespace, process and file it makes is removed on every way out.
set -Eeuo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_linux=${ZELVO_LAB_LINUX_BUILD:-$repo/build/linux}
build_windows=${ZELVO_LAB_MINGW_BUILD:-$repo/build/mingw}
program_linux=$build_linux/zelvo-nat
program_windows=$build_windows/zelvo-nat-cli.exe

client_address=192.168.1.2
home_lan=192.168.1.1
home_wan_public=11.1.1.2
home_wan_shared=100.64.0.2
provider_lan=100.64.0.1
provider_wan=11.1.1.2
internet_wan=11.1.1.1
stun_primary=11.2.2.10
stun_alternate=11.2.2.11
stun_port=3478
stun_alternate_port=3479
public_mapped=11.1.1.2  # what stund sees in every topology but vpn-split
client_v6=2001:db8:1::2
home_lan_v6=2001:db8:1::1
home_wan_v6=2001:db8:2::2
internet_wan_v6=2001:db8:2::1
stun_v6=2001:db8:3::10
vpn_client=10.8.0.2
vpn_inside=10.8.0.1
vpn_wan=11.3.3.2
internet_vpn=11.3.3.1

topologies=(single no-upnp-daemon cgnat natpmp-only ipv6-server vpn-split)
declare -A topology_title=(
  [single]="one router, miniupnpd"
  [no-upnp-daemon]="one router, no miniupnpd"
  [cgnat]="home router behind CGNAT"
  [natpmp-only]="NAT-PMP on, UPnP off"
  [ipv6-server]="IPv6 server, IPv4 router"
  [vpn-split]="VPN split routes 0/1+128/1"
)
# The cases where the router is not on the path to the STUN server: one Linux run each, which
# must not claim double NAT from the router's IPv4 address.
path_topologies=" ipv6-server vpn-split "

# The report's router members, as jq prints them compactly (mapping_works apart: only the single
# router's mapping is checked, below), then double_nat and cgnat.
expected_router() {
  local gw="\"gateway\":\"$home_lan\"" ext="\"$public_mapped\""
  local none='"upnp":{"found":false,"external":null,"connected":null}'
  case $1 in
    single)
      echo "{$gw,\"upnp\":{\"found\":true,\"external\":$ext,\"connected\":true},\"nat_pmp\":{\"found\":true,\"result\":0,\"external\":$ext},\"pcp\":{\"found\":true,\"result\":0}} false false"
      ;;
    no-upnp-daemon)
      echo "{$gw,$none,\"nat_pmp\":{\"found\":false,\"result\":null,\"external\":null},\"pcp\":{\"found\":false,\"result\":null}} null null"
      ;;
    cgnat)
      echo "{$gw,\"upnp\":{\"found\":true,\"external\":null,\"connected\":true},\"nat_pmp\":{\"found\":true,\"result\":3,\"external\":null},\"pcp\":{\"found\":true,\"result\":0}} true true"
      ;;
    natpmp-only)
      echo "{$gw,$none,\"nat_pmp\":{\"found\":true,\"result\":0,\"external\":$ext},\"pcp\":{\"found\":true,\"result\":0}} false false"
      ;;
  esac
}

# The advice line of the text output each topology must give (a part of it).
declare -A expected_advice=(
  [single]="可以自行打开端口"
  [no-upnp-daemon]="手动设置端口转发"
  [cgnat]="运营商级 NAT (CGNAT) 之后"
  [natpmp-only]="可以自行打开端口"
)

# ---------------------------------------------------------------------------------------------
# Lab life cycle, in the manner of nat-lab.sh: everything made is recorded and undone.

# shellcheck source=SCRIPTDIR/namespaces.sh
source "$(dirname "${BASH_SOURCE[0]}")/namespaces.sh"
lab_name=router-lab
run_tag="zr$$x$(printf %04x "$RANDOM")"
lab_count=0
made_namespaces=()
workdir=""

teardown() {
  local status=$? ns
  trap - EXIT ERR INT TERM HUP
  for ns in "${made_namespaces[@]}"; do remove_namespace "$ns"; done
  wait 2>/dev/null || true
  [[ -n $workdir ]] && rm -rf -- "$workdir"
  exit "$status"
}

# miniupnpd's iptables backend adds its rules to chains it expects to exist (what Debian's
# iptables_init.sh makes for the system's own daemon, here for the lab's WAN interface). It goes
# through libiptc, which sees the legacy tables only, not those of Debian's default iptables-nft.
miniupnpd_chains() {
  local -a ipt=(in_ns "$home_ns" iptables-legacy -w)
  "${ipt[@]}" -t nat -N MINIUPNPD
  "${ipt[@]}" -t nat -A PREROUTING -i wan -j MINIUPNPD
  "${ipt[@]}" -t nat -N MINIUPNPD-POSTROUTING
  "${ipt[@]}" -t nat -I POSTROUTING -o wan -j MINIUPNPD-POSTROUTING
  "${ipt[@]}" -t filter -N MINIUPNPD
  "${ipt[@]}" -t filter -A FORWARD -i wan ! -o wan -j MINIUPNPD
}

# start_miniupnpd UPNP(yes|no): NAT-PMP (and with it PCP) always on.
start_miniupnpd() {
  local upnp=$1 conf=$workdir/miniupnpd-$lab_count.conf
  cat >"$conf" <<CONF
ext_ifname=wan
listening_ip=lan
http_port=5000
enable_natpmp=yes
enable_upnp=$upnp
secure_mode=yes
system_uptime=yes
notify_interval=60
clean_ruleset_interval=600
uuid=3e2f6b1c-5a7d-4b8e-9c0d-$(printf %012x "$lab_count")
friendly_name=Zelvo router lab
allow 1024-65535 192.168.1.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
  miniupnpd_chains
  in_ns "$home_ns" miniupnpd -f "$conf" -d -P "$workdir/miniupnpd-$lab_count.pid" \
    >"$workdir/miniupnpd-$lab_count.log" 2>&1 &
  local pid=$! tries
  # Ready once it listens on the NAT-PMP port (and on HTTP when UPnP is on).
  for ((tries = 0; tries < 100; tries++)); do
    kill -0 "$pid" 2>/dev/null || die "miniupnpd exited: $(cat "$workdir/miniupnpd-$lab_count.log")"
    if in_ns "$home_ns" ss -Hlun | grep -q ":5351 " &&
      { [[ $upnp == no ]] || in_ns "$home_ns" ss -Hltn | grep -q ":5000 "; }; then
      return 0
    fi
    sleep 0.05
  done
  die "miniupnpd did not start listening: $(cat "$workdir/miniupnpd-$lab_count.log")"
}

start_stund() {
  in_ns "$internet_ns" stund -h "$stun_primary" -a "$stun_alternate" -p "$stun_port" \
    -o "$stun_alternate_port" >"$workdir/stund-$lab_count.log" 2>&1 &
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    in_ns "$internet_ns" ss -Hlun | grep -q "$stun_primary:$stun_port " && return 0
    sleep 0.05
  done
  die "stund did not bind in time"
}

# link NS_A IF_A NS_B IF_B
link() {
  ip -n "$1" link add name "$2" type veth peer name "$4" netns "$3"
  ip -n "$1" link set "$2" up
  ip -n "$3" link set "$4" up
}

lab_up() {
  local topology=$1
  lab_count=$((lab_count + 1))
  local base="$run_tag-$lab_count"
  client_ns=$base-client home_ns=$base-home provider_ns=$base-provider internet_ns=$base-internet
  vpn_ns=$base-vpn
  make_namespace "$client_ns"
  make_namespace "$home_ns"
  make_namespace "$internet_ns"

  link "$home_ns" lan "$client_ns" eth0
  ip -n "$client_ns" addr add "$client_address/24" dev eth0
  ip -n "$client_ns" route add default via "$home_lan"
  ip -n "$home_ns" addr add "$home_lan/24" dev lan
  in_ns "$home_ns" sysctl -qw net.ipv4.ip_forward=1

  if [[ $topology == cgnat ]]; then
    make_namespace "$provider_ns"
    link "$home_ns" wan "$provider_ns" lan
    ip -n "$home_ns" addr add "$home_wan_shared/24" dev wan
    ip -n "$home_ns" route add default via "$provider_lan"
    ip -n "$provider_ns" addr add "$provider_lan/24" dev lan
    link "$provider_ns" wan "$internet_ns" wan
    ip -n "$provider_ns" addr add "$provider_wan/24" dev wan
    ip -n "$provider_ns" route add default via "$internet_wan"
    in_ns "$provider_ns" sysctl -qw net.ipv4.ip_forward=1
    # Linux's own ICMP rate limit, said here so the class does not rest on the kernel's default.
    in_ns "$provider_ns" sysctl -qw net.ipv4.icmp_ratelimit=1000
    in_ns "$provider_ns" iptables -w -t nat -A POSTROUTING -o wan -j MASQUERADE
  else
    link "$home_ns" wan "$internet_ns" wan
    ip -n "$home_ns" addr add "$home_wan_public/24" dev wan
    ip -n "$home_ns" route add default via "$internet_wan"
  fi
  in_ns "$home_ns" iptables -w -t nat -A POSTROUTING -o wan -j MASQUERADE
  # The internet knows no way back to 192.168.1.0/24 or 100.64.0.0/10.
  ip -n "$internet_ns" addr add "$internet_wan/24" dev wan
  ip -n "$internet_ns" addr add "$stun_primary/32" dev wan
  ip -n "$internet_ns" addr add "$stun_alternate/32" dev wan

  start_stund
  case $topology in
    single | cgnat | ipv6-server | vpn-split) start_miniupnpd yes ;;
    natpmp-only) start_miniupnpd no ;;
  esac
  case $topology in
    ipv6-server) ipv6_up ;;
    vpn-split) vpn_up ;;
  esac
}

# IPv6 routed end to end without NAT, and coturn on the internet's IPv6 address only.
ipv6_up() {
  local -a v6=(-6 addr add)
  ip -n "$client_ns" "${v6[@]}" "$client_v6/64" dev eth0 nodad
  ip -n "$client_ns" -6 route add default via "$home_lan_v6"
  ip -n "$home_ns" "${v6[@]}" "$home_lan_v6/64" dev lan nodad
  ip -n "$home_ns" "${v6[@]}" "$home_wan_v6/64" dev wan nodad
  ip -n "$home_ns" -6 route add default via "$internet_wan_v6"
  in_ns "$home_ns" sysctl -qw net.ipv6.conf.all.forwarding=1
  ip -n "$internet_ns" "${v6[@]}" "$internet_wan_v6/64" dev wan nodad
  ip -n "$internet_ns" "${v6[@]}" "$stun_v6/128" dev wan nodad
  ip -n "$internet_ns" -6 route add "${client_v6%::*}::/64" via "$home_wan_v6"
  in_ns "$internet_ns" turnserver -n --stun-only --no-auth --no-cli --no-tls --no-dtls \
    -L "$stun_v6" --listening-port "$stun_port" --log-file stdout --simple-log \
    >"$workdir/coturn-$lab_count.log" 2>&1 &
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    in_ns "$internet_ns" ss -Hlun | grep -q "\[$stun_v6\]:$stun_port " && return 0
    sleep 0.05
  done
  die "coturn did not bind $stun_v6 in time"
}

# A VPN as OpenVPN sets it up: 0/1 and 128/1 through the tunnel, the LAN's default left alone.
vpn_up() {
  make_namespace "$vpn_ns"
  link "$client_ns" tun0 "$vpn_ns" inside
  ip -n "$client_ns" addr add "$vpn_client/24" dev tun0
  ip -n "$client_ns" route add 0.0.0.0/1 via "$vpn_inside"
  ip -n "$client_ns" route add 128.0.0.0/1 via "$vpn_inside"
  ip -n "$vpn_ns" addr add "$vpn_inside/24" dev inside
  link "$vpn_ns" wan "$internet_ns" vpn
  ip -n "$vpn_ns" addr add "$vpn_wan/24" dev wan
  ip -n "$vpn_ns" route add default via "$internet_vpn"
  in_ns "$vpn_ns" sysctl -qw net.ipv4.ip_forward=1
  in_ns "$vpn_ns" iptables -w -t nat -A POSTROUTING -o wan -j MASQUERADE
  ip -n "$internet_ns" addr add "$internet_vpn/24" dev vpn
}

lab_down() {
  local ns
  for ns in "$client_ns" "$home_ns" "$provider_ns" "$internet_ns" "$vpn_ns"; do
    remove_namespace "$ns"
  done
  wait 2>/dev/null || true
}

# ---------------------------------------------------------------------------------------------
# Runs.

declare -A table
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A short form of the report's router members for the table.
summary() {
  jq -r '.router as $r | "upnp \($r.upnp.found) \($r.upnp.external) \($r.upnp.connected)" +
    (if $r.upnp.mapping_works != null then " map=\($r.upnp.mapping_works)" else "" end) +
    " | nat-pmp \($r.nat_pmp.found) \($r.nat_pmp.result) \($r.nat_pmp.external)" +
    " | pcp \($r.pcp.found) \($r.pcp.result) | double_nat \(.double_nat) cgnat \(.cgnat)"' "$1"
}

# What `upnpc -s` makes of the IGD, in a few words.
upnpc_view() {
  local out=$1 ext
  ext=$(sed -n 's/^ExternalIPAddress = //p' "$out" | head -1)
  if grep -q "^Found valid IGD" "$out"; then
    echo "valid IGD, external ${ext:-none}"
  elif grep -q "^Found a (not connected?) IGD" "$out"; then
    echo "IGD \"not connected?\", external ${ext:-none}"
  elif grep -q "No IGD UPnP Device found" "$out"; then
    echo "no IGD"
  else
    echo "unrecognised output"
  fi
}

# What `natpmpc` got: the public address, or libnatpmp's words for the failure.
natpmpc_view() {
  local out=$1 ext failure
  ext=$(sed -n 's/^Public IP address : //p' "$out" | head -1)
  failure=$(sed -n 's/^readnatpmpresponseorretry() failed : //p' "$out" | head -1)
  if [[ -n $ext ]]; then
    echo "external $ext"
  elif [[ -n $failure ]]; then
    echo "failed: $failure"
  else
    echo "unrecognised output"
  fi
}

# The peers' views the lab itself must produce: a check on the lab, as `stun` is in nat-lab.sh.
expected_peer_views() {
  case $1 in
    single) echo "valid IGD, external $public_mapped|external $public_mapped" ;;
    no-upnp-daemon) echo "no IGD|failed: the gateway does not support nat-pmp" ;;
    cgnat) echo "IGD \"not connected?\", external none|failed: network failure" ;;
    natpmp-only) echo "no IGD|external $public_mapped" ;;
  esac
}

# The Linux console program in the client namespace, with the lab's stund as its one server (and
# so the hop probe's target). Extra arguments go after.
run_linux() {
  local ns=$1
  shift
  timeout 30 ip netns exec "$ns" "$program_linux" --report --server "$stun_primary:$stun_port" "$@"
}

# The Windows build under Wine, whose wineserver must run inside the client namespace: Winsock's
# sockets are the wineserver's.
wine_prefix=$build_windows/wineprefix
run_windows() {
  local ns=$1 status=0
  local -a wineserver=(ip netns exec "$ns" env WINEPREFIX="$wine_prefix" wineserver)
  mkdir -p "$wine_prefix"
  timeout 60 "${wineserver[@]}" -w || true
  "${wineserver[@]}" -p15 || return 125
  timeout -k 10 300 ip netns exec "$ns" env WINEPREFIX="$wine_prefix" \
    "$repo/tools/wine-run" "$wine_prefix" "$program_windows" --report --json --try-mapping \
    --server "$stun_primary:$stun_port" | sed 's/\r$//' || status=$?
  "${wineserver[@]}" -k 2>/dev/null || true
  return "$status"
}

# check_report TOPOLOGY FRONTEND OUTPUT: the whole report valid, the router members as expected.
check_report() {
  local topology=$1 frontend=$2 out=$3 ok=1 got want
  local label="${topology_title[$topology]} / $frontend"
  if ! jq -e '.schema == "zelvo-nat/1" and .mode == "report" and
      (.verdict | IN("open-internet", "full-cone", "restricted-cone", "port-restricted-cone",
        "symmetric")) and (.mapping | type) == "string" and (.reasons | type) == "array" and
      (.duration_ms | type) == "number" and (.router | type) == "object" and
      (([.double_nat, .cgnat] | map(select(. == null)) | length) == 0 or
       (.reasons | map(select(startswith("double NAT / CGNAT: "))) | length) == 1)' \
      "$out" >/dev/null 2>&1; then
    fail "$label: not a whole report, or a null without its reason:"
    cat "$out"
    ok=0
  fi
  got=$(jq -c '(.router | del(.upnp.mapping_works)), .double_nat, .cgnat' "$out" 2>/dev/null |
    paste -sd' ' || true)
  want=$(expected_router "$topology")
  if [[ $got != "$want" ]]; then
    fail "$label: router members"
    echo "     got:      $got"
    echo "     expected: $want"
    ok=0
  fi
  if [[ $topology == single ]] && [[ $(jq -r .router.upnp.mapping_works "$out" 2>/dev/null) != true ]]; then
    fail "$label: --try-mapping did not add and delete a mapping"
    ok=0
  fi
  if [[ $(jq -r .mapped "$out" 2>/dev/null) != "$public_mapped":* ]]; then
    fail "$label: mapped $(jq -r .mapped "$out" 2>/dev/null), not $public_mapped"
    ok=0
  fi
  # The route to stund leaves by eth0: no tunnel carries the run.
  if ! jq -e 'has("tunnel") and .tunnel == null' "$out" >/dev/null 2>&1; then
    fail "$label: tunnel $(jq -c .tunnel "$out" 2>/dev/null), not null"
    ok=0
  fi
  if ((ok)); then
    printf 'ok   %-40s %s | %s | %s ms\n' "$label" "$(summary "$out")" "$(jq -r .verdict "$out")" \
      "$(jq -r .duration_ms "$out")"
    table[$topology,$frontend]="$(summary "$out") | $(jq -r .duration_ms "$out") ms"
    if [[ $frontend == linux ]]; then echo "     json: $(cat "$out")"; fi
  else
    jq -r '.reasons[]?' "$out" 2>/dev/null | sed 's/^/     reason: /'
    echo "     miniupnpd's log:"
    sed 's/^/       /' "$workdir"/miniupnpd-$lab_count.log 2>/dev/null | tail -15 || true
    table[$topology,$frontend]="FAIL"
  fi
}

# A router limits the ICMP errors it sends to one host (Linux: about one a second after a burst of
# six), and a report's hairpin probes toward the provider's own address draw on that allowance.
# The JSON run meets a provider whose allowance something just spent (a run before it, a game's
# probes), so its hop probe must find the refilled allowance within the window; the other runs
# get a fresh lab.
spend_icmp_allowance() {
  [[ $1 == cgnat ]] || return 0
  # Datagrams to a closed port of the provider's NAT, each drawing a port-unreachable.
  in_ns "$home_ns" bash -c "for i in {1..12}; do echo x >/dev/udp/$provider_lan/9; done" 2>/dev/null ||
    true
}

check_topology() {
  local topology=$1
  lab_up "$topology"
  spend_icmp_allowance "$topology"
  local out=$workdir/$topology-linux.json status=0
  run_linux "$client_ns" --json --try-mapping >"$out" 2>"$workdir/$topology-linux.err" || status=$?
  if ((status != 0)) || [[ -s $workdir/$topology-linux.err ]]; then
    fail "${topology_title[$topology]} / linux: zelvo-nat exited with $status:"
    cat "$out" "$workdir/$topology-linux.err"
    table[$topology,linux]="FAIL"
  else
    check_report "$topology" linux "$out"
  fi
  # The Chinese text: its router section ends in the advice for this topology.
  lab_down
  lab_up "$topology"
  local text=$workdir/$topology-linux.txt advice
  run_linux "$client_ns" --lang zh >"$text" 2>&1 || true
  advice=$(grep '^  路由器建议: ' "$text" || true)
  if [[ $advice != *"${expected_advice[$topology]}"* ]]; then
    fail "${topology_title[$topology]} / linux text: advice '$advice', expected '${expected_advice[$topology]}'"
    cat "$text"
  fi
  sed -n '/^路由器 (Router)/,/^  路由器建议: /s/^/     text: /p' "$text"
  if [[ -e $program_windows ]]; then
    lab_down
    lab_up "$topology"
    out=$workdir/$topology-windows.json
    status=0
    run_windows "$client_ns" >"$out" 2>"$workdir/$topology-windows.err" || status=$?
    if ((status != 0)); then
      fail "${topology_title[$topology]} / windows: zelvo-nat-cli.exe exited with $status:"
      tail -5 "$workdir/$topology-windows.err"
      table[$topology,windows]="FAIL"
    else
      check_report "$topology" windows "$out"
    fi
  else
    table[$topology,windows]="not built"
  fi
  # The peers, in the same lab: what miniupnpc and libnatpmp's own clients see.
  timeout 20 ip netns exec "$client_ns" upnpc -s >"$workdir/$topology-upnpc.out" 2>&1 || true
  timeout 20 ip netns exec "$client_ns" natpmpc -g "$home_lan" \
    >"$workdir/$topology-natpmpc.out" 2>&1 || true
  table[$topology,upnpc]=$(upnpc_view "$workdir/$topology-upnpc.out")
  table[$topology,natpmpc]=$(natpmpc_view "$workdir/$topology-natpmpc.out")
  local peers="${table[$topology,upnpc]}|${table[$topology,natpmpc]}"
  if [[ $peers != "$(expected_peer_views "$topology")" ]]; then
    fail "${topology_title[$topology]}: the peers say '$peers', not '$(expected_peer_views "$topology")':"
    cat "$workdir/$topology-upnpc.out" "$workdir/$topology-natpmpc.out"
  fi
  lab_down
}

# The router is off the path to the server: its IPv4 address must not make a double NAT, nor its
# absence a single one. The NAT-PMP answer shows the router did report 11.1.1.2; the decision must
# say why it was not used.
check_path_case() {
  local topology=$1 out=$workdir/$1-linux.json status=0 server want_mapped want_layers got
  local want_tunnel
  lab_up "$topology"
  if [[ $topology == ipv6-server ]]; then
    # No NAT on the IPv6 path says nothing of the IPv4 router, which the run did not measure.
    server="[$stun_v6]:$stun_port" want_mapped="[$client_v6]:" want_layers="null null"
    want_tunnel=null
  else
    server="$stun_primary:$stun_port" want_mapped="$vpn_wan:" want_layers="null null"
    want_tunnel='"tun0"'
  fi
  timeout 30 ip netns exec "$client_ns" "$program_linux" --report --json --server "$server" \
    >"$out" 2>"$workdir/$topology-linux.err" || status=$?
  got=$(jq -r '"\(.router.nat_pmp.external) \(.mapped) \(.double_nat) \(.cgnat)"' "$out" 2>/dev/null ||
    true)
  local label="${topology_title[$topology]} / linux"
  if ((status != 0)); then
    fail "$label: zelvo-nat exited with $status:"
    cat "$out" "$workdir/$topology-linux.err"
    table[$topology,linux]="FAIL"
  elif [[ $(jq -c .tunnel "$out" 2>/dev/null) != "$want_tunnel" ]]; then
    fail "$label: tunnel $(jq -c .tunnel "$out" 2>/dev/null), expected $want_tunnel"
    cat "$out"
    table[$topology,linux]="FAIL"
  elif [[ $got != "$public_mapped $want_mapped"*" $want_layers" ]] ||
    { [[ $want_layers == "null null" ]] &&
      ! jq -e '.reasons | any(startswith("double NAT / CGNAT: ") and
        contains("not on that path"))' "$out" >/dev/null; }; then
    fail "$label: nat_pmp.external mapped double_nat cgnat: '$got', expected" \
      "'$public_mapped $want_mapped* $want_layers' and the reason"
    cat "$out"
    table[$topology,linux]="FAIL"
  else
    printf 'ok   %-40s %s | mapped %s | %s ms\n' "$label" "$(summary "$out")" \
      "$(jq -r .mapped "$out")" "$(jq -r .duration_ms "$out")"
    jq -r '.reasons[] | select(startswith("double NAT"))' "$out" | sed 's/^/     reason: /'
    table[$topology,linux]="$(summary "$out") | $(jq -r .duration_ms "$out") ms"
  fi
  table[$topology,windows]="not built"
  if [[ $topology == vpn-split ]]; then
    check_tunnel_text "$server"
    check_tunnel_windows
  fi
  lab_down
}

# The Windows build finds the same tunnel through its own lookup (Wine lists tun0 as an adapter of
# that name).
check_tunnel_windows() {
  [[ -e $program_windows ]] || return 0
  local out=$workdir/vpn-split-windows.json status=0 label="${topology_title[vpn-split]} / windows"
  run_windows "$client_ns" >"$out" 2>"$workdir/vpn-split-windows.err" || status=$?
  if ((status != 0)) || [[ $(jq -c .tunnel "$out" 2>/dev/null) != '"tun0"' ]]; then
    fail "$label: exited with $status, tunnel $(jq -c .tunnel "$out" 2>/dev/null), expected \"tun0\""
    cat "$out"
    tail -5 "$workdir/vpn-split-windows.err"
    table[vpn-split,windows]="FAIL"
  else
    printf 'ok   %-40s tunnel %s | mapped %s | %s ms\n' "$label" "$(jq -c .tunnel "$out")" \
      "$(jq -r .mapped "$out")" "$(jq -r .duration_ms "$out")"
    table[vpn-split,windows]="tunnel $(jq -c .tunnel "$out") | $(jq -r .duration_ms "$out") ms"
  fi
}

# Through the tunnel the text says whose NAT the verdict is, and that the router part saw only
# the local gateway.
check_tunnel_text() {
  local text=$workdir/vpn-split-linux.txt line
  timeout 30 ip netns exec "$client_ns" "$program_linux" --report --lang en --server "$1" \
    >"$text" 2>&1 || true
  for line in "Through the VPN tunnel tun0: this result describes the tunnel's exit" \
    "  Only the local gateway was measured: the VPN tunnel tun0 carries the traffic past it"; do
    if ! grep -qF -- "$line" "$text"; then
      fail "${topology_title[vpn-split]} / linux text: no line '$line'"
      cat "$text"
      return
    fi
  done
  grep -F -e "VPN tunnel tun0" "$text" | sed 's/^/     text: /'
}

print_table() {
  local topology
  echo
  printf '%-28s | %-92s | %-34s | %s\n' "topology" "zelvo-nat --report --json --try-mapping (Linux)" \
    "upnpc -s" "natpmpc"
  printf '%s\n' "$(printf -- '-%.0s' $(seq 1 170))"
  for topology in "${selected[@]}"; do
    printf '%-28s | %-92s | %-34s | %s\n' "${topology_title[$topology]}" \
      "${table[$topology,linux]:-}" "${table[$topology,upnpc]:-}" "${table[$topology,natpmpc]:-}"
    if [[ ${table[$topology,windows]:-} != "not built" ]]; then
      printf '%-28s | %-92s |\n' "  zelvo-nat-cli.exe (Wine)" "${table[$topology,windows]:-}"
    fi
  done
}

main() {
  [[ $(id -u) -eq 0 ]] || die "must run as root (network namespaces and iptables)"
  local tool
  for tool in ip iptables iptables-legacy stund turnserver miniupnpd upnpc natpmpc ss timeout jq; do
    command -v "$tool" >/dev/null || die "$tool is missing: run tools/install-deps lab router"
  done
  [[ -x $program_linux ]] || die "$program_linux is missing: build it first (cmake --build --preset linux)"
  selected=("$@")
  ((${#selected[@]})) || selected=("${topologies[@]}")
  local topology
  for topology in "${selected[@]}"; do
    [[ -n ${topology_title[$topology]:-} ]] || die "unknown topology '$topology' (known: ${topologies[*]})"
  done
  workdir=$(mktemp -d /tmp/router-lab.XXXXXX)
  trap teardown EXIT
  trap 'echo "router-lab: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  [[ -e $program_windows ]] || echo "not built: $program_windows, the Windows rows are skipped"

  for topology in "${selected[@]}"; do
    if [[ $path_topologies == *" $topology "* ]]; then
      check_path_case "$topology"
    else
      check_topology "$topology"
    fi
  done

  print_table
  if ((failures)); then
    echo "router-lab: $failures check(s) failed"
    exit 1
  fi
  echo "router-lab: every topology as expected (${SECONDS}s)"
}

main "$@"
