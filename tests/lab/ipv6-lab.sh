#!/usr/bin/env bash
# The report's IPv6 lab: the IPv6 diagnosis beside the IPv4 one, against coturn in RFC 5780 mode
# on two IPv6 addresses, through each way a network treats IPv6 (routed openly, a stateful
# firewall, NPTv6, NAT66, NAT66 onto an address of the same checksum), and an IPv6-only client reaching the IPv4 servers through NAT64 with
# DNS64 (tayga and unbound in the router), also given the IPv4 servers by address, with a CLAT
# address and without one (then beside a container bridge's IPv4 address, with no IPv4 route
# out); last a dual-stack
# client behind an IPv4 NAT and an IPv6 firewall, whose report must not take longer than the
# IPv4-only one by more than one window, and the same client with its IPv4 UDP dropped.
#
#   client ns                     router ns                          internet ns
#   eth0 2001:db8:1::2/64 ---- lan 2001:db8:1::1/64                   coturn [2001:db8:3::10]:3478
#     or fd00:200::2/64            fd00:200::1/64                     and [2001:db8:3::11]:3479
#     (IPv4 10.0.0.2/24)           (10.0.0.1/24)                      stund 198.51.100.10/.11,
#                              wan 2001:db8:2::2/64 ------------ wan       198.51.100.20/.21
#                                  203.0.113.2/25                     2001:db8:2::1, 203.0.113.1
#                              nat64 (tayga): 2001:db8:64::/96 <-> 192.168.255.0/24, then
#                                  MASQUERADE out of wan; unbound (DNS64) on 2001:db8:1::1
#
# It reuses the NAT lab's helpers (tests/lab/nat-lab.sh, sourced): teardown, Wine, the built-in
# names. Namespaces carry the prefix "zv6-".
#
# Usage: tests/lab/ipv6-lab.sh [CLASS...]     (as root; default: every class)
set -Eeuo pipefail

# shellcheck source=tests/lab/nat-lab.sh
source "$(dirname "${BASH_SOURCE[0]}")/nat-lab.sh"
run_tag="zv6-$$x$(printf %04x "$RANDOM")"

v6_classes=(v6-open v6-firewall nptv6 nat66 nat66-neutral nat64 nat64-literal clat dual-stack v4-dead)
declare -A v6_title=(
  [v6-open]="IPv6 open"
  [v6-firewall]="IPv6 stateful firewall"
  [nptv6]="NPTv6"
  [nat66]="NAT66"
  [nat66-neutral]="NAT66 onto a checksum-neutral address"
  [nat64]="IPv6-only, NAT64 + DNS64"
  [nat64-literal]="IPv6-only, NAT64, IPv4 servers by address"
  [clat]="IPv6-only, NAT64 + CLAT"
  [dual-stack]="dual stack, NAT + firewall"
  [v4-dead]="dual stack, IPv4 UDP dropped"
)
EI=endpoint-independent APD=address-and-port-dependent
# What the IPv6 section must say: translation, mapping, filtering.
declare -A v6_expected=(
  [v6-open]="none $EI $EI"
  [v6-firewall]="none $EI $APD"
  [nptv6]="nptv6 $EI $EI"
  [nat66]="nat66 $EI $APD"
  [nat66-neutral]="nat66 $EI $APD"
  [nat64]="none $EI $EI"
  [nat64-literal]=""  # no IPv6 server given, so no IPv6 diagnosis: only the IPv4 side is checked
  [clat]="none $EI $EI"
  [dual-stack]="none $EI $APD"
  [v4-dead]="none $EI $APD"
)

client_v6=2001:db8:1::2 router_lan_v6=2001:db8:1::1
client_ula=fd00:200::2 router_lan_ula=fd00:200::1
router_wan_v6=2001:db8:2::2 internet_wan_v6=2001:db8:2::1
npt_prefix=2001:db8:203::/64
stun6_primary=2001:db8:3::10 stun6_alternate=2001:db8:3::11
stun6_single=2001:db8:3::20  # a second operator's server, one address, for the IPv6 list's :19302
nat64_prefix=2001:db8:64::/96 nat64_pool=192.168.255.0/24 tayga_v4=192.168.255.1
npt_mapped=2001:db8:203:0:cf44::2  # fd00:200::2 under the NPTv6 prefix, checksum-neutral
# One address whose one's-complement sum is fd00:200::2's (0xff02), in another prefix and with
# another interface identifier: a NAT66 onto it, whose sum alone would pass for NPTv6.
neutral_nat66=2001:db8:100::d049

# The client's IPv6 address for each class: a unique local one behind NPTv6 and NAT66.
client6_of() {
  case $1 in
    nptv6 | nat66 | nat66-neutral) echo "$client_ula" ;;
    *) echo "$client_v6" ;;
  esac
}

v6_lab_up() {
  local class=$1
  lab_count=$((lab_count + 1))
  local base="$run_tag-$lab_count"
  client_ns=$base-client router_ns=$base-router internet_ns=$base-internet
  stund_pids=()
  make_namespace "$client_ns"
  make_namespace "$router_ns"
  make_namespace "$internet_ns"
  ip -n "$router_ns" link add name lan type veth peer name eth0 netns "$client_ns"
  ip -n "$router_ns" link add name wan type veth peer name wan netns "$internet_ns"
  local ns
  for ns in "$client_ns" "$router_ns" "$internet_ns"; do
    in_ns "$ns" sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0
  done
  ip -n "$client_ns" link set eth0 up
  ip -n "$router_ns" link set lan up
  ip -n "$router_ns" link set wan up
  ip -n "$internet_ns" link set wan up

  # IPv6 everywhere; the internet routes the client's network (or the NPTv6 prefix) back.
  local client6 lan6
  client6=$(client6_of "$class")
  lan6=$router_lan_v6
  [[ $client6 == "$client_ula" ]] && lan6=$router_lan_ula
  ip -n "$client_ns" -6 addr add "$client6/64" dev eth0 nodad
  ip -n "$client_ns" -6 route add default via "$lan6"
  ip -n "$router_ns" -6 addr add "$lan6/64" dev lan nodad
  ip -n "$router_ns" -6 addr add "$router_wan_v6/64" dev wan nodad
  ip -n "$router_ns" -6 route add default via "$internet_wan_v6"
  in_ns "$router_ns" sysctl -qw net.ipv6.conf.all.forwarding=1
  ip -n "$internet_ns" -6 addr add "$internet_wan_v6/64" dev wan nodad
  ip -n "$internet_ns" -6 addr add "$stun6_primary/128" dev wan nodad
  ip -n "$internet_ns" -6 addr add "$stun6_alternate/128" dev wan nodad
  ip -n "$internet_ns" -6 addr add "$stun6_single/128" dev wan nodad
  ip -n "$internet_ns" -6 route add 2001:db8:1::/64 via "$router_wan_v6"
  ip -n "$internet_ns" -6 route add "$npt_prefix" via "$router_wan_v6"
  ip -n "$internet_ns" -6 route add "$neutral_nat66/128" via "$router_wan_v6"

  # IPv4 on the router and the internet (the NAT64's way out, the dual-stack client's NAT).
  ip -n "$router_ns" addr add "$router_wan/25" dev wan
  ip -n "$router_ns" route add default via "$internet_wan"
  in_ns "$router_ns" sysctl -qw net.ipv4.ip_forward=1
  ip -n "$internet_ns" addr add "$internet_wan/25" dev wan
  local address
  for address in "$a_primary" "$a_alternate" "$b_primary" "$b_alternate"; do
    ip -n "$internet_ns" addr add "$address/32" dev wan
  done

  local -a ipt6=(in_ns "$router_ns" ip6tables -w)
  case $class in
    v6-firewall | dual-stack | v4-dead)
      "${ipt6[@]}" -A FORWARD -i wan -o lan -m conntrack --ctstate ESTABLISHED,RELATED -j ACCEPT
      "${ipt6[@]}" -A FORWARD -i wan -o lan -j DROP
      ;;
    nptv6)
      # Stateless both ways, so conntrack must keep out of it.
      "${ipt6[@]}" -t raw -A PREROUTING -j NOTRACK
      "${ipt6[@]}" -t raw -A OUTPUT -j NOTRACK
      "${ipt6[@]}" -t mangle -A POSTROUTING -o wan -s fd00:200::/64 -j SNPT \
        --src-pfx fd00:200::/64 --dst-pfx "$npt_prefix"
      "${ipt6[@]}" -t mangle -A PREROUTING -i wan -d "$npt_prefix" -j DNPT \
        --src-pfx "$npt_prefix" --dst-pfx fd00:200::/64
      ;;
    nat66)
      "${ipt6[@]}" -t nat -A POSTROUTING -o wan -j MASQUERADE
      ;;
    nat66-neutral)
      "${ipt6[@]}" -t nat -A POSTROUTING -o wan -s "$client_ula" -j SNAT \
        --to-source "$neutral_nat66"
      ;;
  esac
  case $class in
    dual-stack | v4-dead)
      ip -n "$client_ns" addr add "$client_private/24" dev eth0
      ip -n "$client_ns" route add default via "$router_lan_private"
      ip -n "$router_ns" addr add "$router_lan_private/24" dev lan
      in_ns "$router_ns" iptables -w -t nat -A POSTROUTING -o wan -j MASQUERADE
      # Every forwarded IPv4 datagram of UDP dropped: only the IPv6 side can be answered.
      if [[ $class == v4-dead ]]; then in_ns "$router_ns" iptables -w -A FORWARD -p udp -j DROP; fi
      ;;
    nat64 | nat64-literal | clat) nat64_up "$class" ;;
  esac

  v6_write_resolver_files "$class"
  expected_sockets=12
  start_coturn6
  start_stund "$a_primary" "$a_alternate" a
  start_stund "$b_primary" "$b_alternate" b
  v6_wait_for_servers
  # Neighbour discovery on the fresh links holds the first datagrams for up to two seconds, as
  # no long-running network does: done once here, it is not counted in any report's time.
  local target
  for target in "$stun6_primary" "$stun6_single"; do
    in_ns "$client_ns" ping -6 -n -q -c 1 -W 5 "$target" >/dev/null 2>&1 || true
  done
}

# tayga translates the client's IPv6 to an address of its pool and back, under the lab's own
# prefix (tayga drops documentation and private IPv4 destinations under 64:ff9b::/96); the
# router then masquerades the pool as any home router does: a port-restricted cone through NAT64.
nat64_up() {
  local class=$1 conf=$workdir/tayga-$lab_count.conf
  mkdir -p "$workdir/tayga-$lab_count"
  cat >"$conf" <<EOF
tun-device nat64
ipv4-addr $tayga_v4
prefix $nat64_prefix
dynamic-pool $nat64_pool
data-dir $workdir/tayga-$lab_count
EOF
  in_ns "$router_ns" tayga -c "$conf" --mktun >/dev/null
  ip -n "$router_ns" link set nat64 up
  ip -n "$router_ns" addr add "$router_wan/32" dev nat64
  ip -n "$router_ns" -6 addr add "$router_lan_v6/128" dev nat64 nodad
  ip -n "$router_ns" route add "$nat64_pool" dev nat64
  ip -n "$router_ns" -6 route add "$nat64_prefix" dev nat64
  in_ns "$router_ns" iptables -w -t nat -A POSTROUTING -o wan -s "$nat64_pool" -j MASQUERADE
  in_ns "$router_ns" tayga -c "$conf" -d >"$workdir/tayga-$lab_count.log" 2>&1 &
  stund_pids+=("$!")
  start_unbound
  # (Veth pairs: this kernel has no dummy interfaces.)
  if [[ $class == clat ]]; then
    # The address a CLAT numbers the host from; the translation on the host itself is not built.
    ip -n "$client_ns" link add clat type veth peer name clat-peer
    ip -n "$client_ns" addr add 192.0.0.2/29 dev clat
    ip -n "$client_ns" link set clat up
    ip -n "$client_ns" link set clat-peer up
  else
    # A container bridge, as Docker gives a developer's machine: an IPv4 address with no route
    # off it, which must not pass for native IPv4 and hide the NAT64.
    ip -n "$client_ns" link add bridge0 type veth peer name bridge0-peer
    ip -n "$client_ns" addr add 172.17.0.1/16 dev bridge0
    ip -n "$client_ns" link set bridge0 up
    ip -n "$client_ns" link set bridge0-peer up
  fi
}

# DNS64 for the client: every built-in name, and ipv4only.arpa, as zones unbound treats as if
# they came from upstream, so that its dns64 module synthesizes their AAAA records; the IPv6
# list's names with AAAA records of the lab's coturn.
start_unbound() {
  local dir=$workdir/unbound-$lab_count conf zone name i
  local -a addresses=("$a_primary" "$b_primary" "${silent_addresses[@]}")
  mkdir -p "$dir"
  conf=$dir/unbound.conf
  {
    echo "server:"
    echo "  interface: $router_lan_v6"
    echo "  port: 53"
    echo "  access-control: ::/0 allow"
    echo "  do-ip4: no"
    echo "  username: \"\""
    echo "  chroot: \"\""
    echo "  directory: \"$dir\""
    echo "  pidfile: \"\""
    echo "  use-syslog: no"
    echo "  logfile: \"\""
    echo "  module-config: \"dns64 iterator\""
    echo "  dns64-prefix: $nat64_prefix"
    echo "  do-not-query-localhost: no"
  } >"$conf"
  add_zone() {
    local name=$1 type=$2 address=$3
    zone=$dir/$name.zone
    printf '%s. 60 IN SOA ns.%s. host.%s. 1 3600 600 86400 60\n%s. 60 IN %s %s\n' \
      "$name" "$name" "$name" "$name" "$type" "$address" >"$zone"
    printf 'auth-zone:\n  name: "%s"\n  zonefile: "%s"\n  for-upstream: yes\n' \
      "$name" "$zone" >>"$conf"
    printf '  for-downstream: no\n  fallback-enabled: no\n' >>"$conf"
  }
  for i in "${!builtin_servers[@]}"; do
    add_zone "${builtin_servers[$i]%:*}" A "${addresses[$i]}"
  done
  add_zone ipv4only.arpa A 192.0.0.170
  printf 'ipv4only.arpa. 60 IN A 192.0.0.171\n' >>"$dir/ipv4only.arpa.zone"
  for name in "${ipv6_servers[@]}"; do
    add_zone "${name%:*}" AAAA "$(ipv6_server_address "$name")"
  done
  in_ns "$router_ns" unbound -d -c "$conf" >"$dir/log" 2>&1 &
  stund_pids+=("$!")
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    in_ns "$router_ns" ss -Hlun | grep -q "\[$router_lan_v6\]:53 " && return 0
    sleep 0.05
  done
  die "unbound did not start: $(cat "$dir/log")"
}

# The hosts file names the built-in IPv4 servers and the IPv6 list (coturn), except where DNS64
# must answer: there only the resolver is named.
v6_write_resolver_files() {
  local class=$1 i name
  [[ -d /etc/netns ]] || {
    mkdir /etc/netns
    made_etc_netns=1
  }
  local dir=/etc/netns/$client_ns
  mkdir "$dir"
  made_netns_dirs+=("$dir")
  local -a addresses=("$a_primary" "$b_primary" "${silent_addresses[@]}")
  {
    echo "127.0.0.1 localhost"
    echo "::1 localhost"
    echo "127.0.1.1 $(hostname)"
    if [[ $class != nat64* && $class != clat ]]; then
      for i in "${!builtin_servers[@]}"; do
        echo "${addresses[$i]} ${builtin_servers[$i]%:*}"
      done
      for name in "${ipv6_servers[@]}"; do echo "$(ipv6_server_address "$name") ${name%:*}"; done
    fi
  } >"$dir/hosts"
  if [[ $class == nat64* || $class == clat ]]; then
    echo "nameserver $router_lan_v6" >"$dir/resolv.conf"
  else
    # No resolver: every name is in the hosts file.
    echo "nameserver 127.0.0.1" >"$dir/resolv.conf"
  fi
}

# The IPv6 list's names: those on port 3478 are the RFC 5780 coturn, the others the single one.
ipv6_server_address() {
  if [[ $1 == *:$stun_port ]]; then echo "$stun6_primary"; else echo "$stun6_single"; fi
}

start_coturn6() {
  local name single_port=""
  for name in "${ipv6_servers[@]}"; do
    [[ $name == *:$stun_port ]] || single_port=${name##*:}
  done
  if [[ -n $single_port ]]; then
    in_ns "$internet_ns" turnserver -n --stun-only --no-auth --no-cli --no-tls --no-dtls \
      -L "$stun6_single" --listening-port "$single_port" --log-file stdout --simple-log \
      >"$workdir/coturn6-single-$lab_count.log" 2>&1 &
    stund_pids+=("$!")
    expected_sockets=13
  fi
  in_ns "$internet_ns" turnserver -n --stun-only --no-auth --no-cli --no-tls --no-dtls \
    -L "$stun6_primary" -L "$stun6_alternate" --listening-port "$stun_port" \
    --alt-listening-port "$stun_alternate_port" --log-file stdout --simple-log \
    >"$workdir/coturn6-$lab_count.log" 2>&1 &
  stund_pids+=("$!")
}

v6_wait_for_servers() {
  local tries bound
  for ((tries = 0; tries < 100; tries++)); do
    bound=$(in_ns "$internet_ns" ss -Hlun | awk '{print $4}' | sort -u |
      grep -cE "^((\[($stun6_primary|$stun6_alternate)\]|$a_primary|$a_alternate|$b_primary|$b_alternate):($stun_port|$stun_alternate_port)|\[$stun6_single\]:[0-9]+)$" || true)
    ((bound == expected_sockets)) && return 0
    sleep 0.05
  done
  die "the lab's STUN servers did not bind their sockets in time"
}

v6_lab_down() {
  local ns
  for ns in "$client_ns" "$router_ns" "$internet_ns"; do remove_namespace "$ns"; done
  wait "${stund_pids[@]}" 2>/dev/null || true
  rm -rf -- "/etc/netns/$client_ns"
}

read_ipv6_servers() {
  local source=$repo/detect/servers/server_lists.cpp
  mapfile -t ipv6_servers < <(sed -n '/stunServersV6 = {/,/};/p' "$source" | grep -o '"[^"]*"' |
    tr -d '"')
  ((${#ipv6_servers[@]} > 0)) || die "no IPv6 servers found in $source"
}

# The IPv4 servers by address, which no resolver turns into NAT64 ones; alone, as an IPv6 server
# beside them could answer first and be taken for the second view.
literal_servers() {
  echo "--server $a_primary:$stun_port --server $b_primary:$stun_port"
}

# The report's JSON for a class: the built-in names where the class is about names (NAT64 and
# the dual-stack client), the lab's IPv6 server by its address otherwise.
report_args() {
  case $1 in
    nat64 | clat | dual-stack | v4-dead) echo "--report --json --no-router" ;;
    nat64-literal) echo "--report --json --no-router $(literal_servers)" ;;
    *) echo "--report --json --no-router --server [$stun6_primary]:$stun_port" ;;
  esac
}

run_report() {
  local frontend=$1 class=$2 out=$3
  # shellcheck disable=SC2046 # the arguments split on purpose
  if [[ $frontend == linux-console ]]; then
    timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
      $(report_args "$class") >"$out" 2>"$workdir/err"
  else
    run_with_wine "$client_ns" "${frontend_binary[windows-console]}" $(report_args "$class") \
      >"$out" 2>"$workdir/err"
  fi
}

declare -A results
failures=0

check_class() {
  local frontend=$1 class=$2
  local label="${v6_title[$class]} / ${frontend_title[$frontend]}"
  local out=$workdir/$class-$frontend.json status=0 ok=1 got
  v6_lab_up "$class"
  run_report "$frontend" "$class" "$out" || status=$?
  if [[ $frontend == linux-console && ($class == nat64 || $class == dual-stack) ]]; then
    # The classic run, as the window does it, with the built-in names.
    timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
      --classic --lang zh >"$workdir/classic.out" 2>&1 || true
  fi
  if [[ $frontend == linux-console && $class == nat64-literal ]]; then
    # shellcheck disable=SC2046 # the arguments split on purpose
    timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
      --classic --lang zh $(literal_servers) >"$workdir/classic.out" 2>&1 || true
    # shellcheck disable=SC2046
    timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
      --check-servers --json $(literal_servers) >"$workdir/check.json" 2>/dev/null || true
  fi
  if [[ $frontend == windows-console && $class == nat64 ]]; then
    # The Windows console's classic run and the window (where its driver is built) through the
    # translator, with the built-in names: the window's log ends in the same verdict.
    run_windows_console "$client_ns" >"$workdir/classic.out" 2>&1 || true
    if [[ -x ${frontend_binary[windows-window]} && -e $window_driver ]]; then
      run_windows_window "$client_ns" >"$workdir/window.out" 2>&1 || true
      sed -i 's/\r$//' "$workdir/window.out"
    fi
  fi
  if [[ $class == dual-stack && $frontend == linux-console ]]; then
    # The same client without IPv6: the IPv4-only report's time, to hold the dual one against.
    ip -n "$client_ns" -6 addr del "$client_v6/64" dev eth0
    timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
      --report --json --no-router >"$workdir/v4only.json" 2>/dev/null || true
  fi
  v6_lab_down
  sed -i 's/\r$//' "$out"
  # ZELVO_IPV6_LAB_KEEP=DIR keeps each run's JSON there (for the docs' samples).
  if [[ -n ${ZELVO_IPV6_LAB_KEEP:-} ]]; then cp "$out" "$ZELVO_IPV6_LAB_KEEP/"; fi

  if ! got=$(jq -r '[.ipv6.translation, .ipv6.mapping, .ipv6.filtering] | join(" ")' "$out" \
    2>/dev/null); then
    fail "$label: no JSON (status $status):"
    cat "$out" "$workdir/err"
    results[$class,$frontend]="no JSON (FAIL)"
    return
  fi
  # Given IPv4 servers only, the IPv6 diagnosis has none to ask.
  if [[ $class != nat64-literal && $got != "${v6_expected[$class]}" ]]; then
    fail "$label: IPv6 got '$got', expected '${v6_expected[$class]}'"
    ok=0
  fi
  [[ $class == nat64-literal ]] ||
    jq -e '.ipv6.available == true and (.ipv6.servers | length) >= 1' "$out" >/dev/null ||
    { fail "$label: the IPv6 diagnosis did not run"; ok=0; }
  case $class in
    v6-firewall)
      # The report's own verdict, from the IPv6 server alone: no NAT, a stateful firewall.
      jq -e '.verdict == "open-internet" and .firewall == "stateful" and .nat == false' "$out" \
        >/dev/null ||
        { fail "$label: verdict $(jq -c '[.verdict, .firewall, .nat]' "$out")"; ok=0; }
      ;;
    nptv6)
      jq -e --arg m "$npt_mapped" '(.ipv6.mapped | startswith("[" + $m + "]:")) and
        (.ipv6.mapped | split(":") | last) == (.ipv6.local | split(":") | last)' "$out" \
        >/dev/null || { fail "$label: NPTv6 mapped $(jq -r .ipv6.mapped "$out")"; ok=0; }
      ;;
    nat66-neutral)
      jq -e --arg m "$neutral_nat66" '.ipv6.mapped | startswith("[" + $m + "]:")' "$out" \
        >/dev/null || { fail "$label: NAT66 mapped $(jq -r .ipv6.mapped "$out")"; ok=0; }
      ;;
    nat64 | nat64-literal | clat)
      jq -e --arg p "$nat64_prefix" '.nat64.prefix == $p and .nat64.source == "dns64" and
        .verdict == "port-restricted-cone" and .filtering == "address-and-port-dependent"' \
        "$out" >/dev/null ||
        { fail "$label: NAT64 $(jq -c '[.nat64, .verdict, .filtering]' "$out")"; ok=0; }
      local clat=false
      [[ $class == clat ]] && clat=true
      [[ $(jq -r .clat "$out") == "$clat" ]] || { fail "$label: clat is not $clat"; ok=0; }
      ;;
    v4-dead)
      # The verdict is the IPv6 side's, said so, with exit status 0.
      jq -e '.verdict == "open-internet" and .verdict_family == "ipv6"' "$out" >/dev/null &&
        ((status == 0)) ||
        { fail "$label: status $status, $(jq -c '[.verdict, .verdict_family]' "$out")"; ok=0; }
      ;;
    dual-stack)
      jq -e '.verdict == "port-restricted-cone" and .nat == true' "$out" >/dev/null ||
        { fail "$label: IPv4 side $(jq -c '[.verdict, .nat]' "$out")"; ok=0; }
      if [[ $frontend == linux-console ]]; then
        local dual v4
        dual=$(jq -r .duration_ms "$out")
        v4=$(jq -r .duration_ms "$workdir/v4only.json")
        dual_ms=$dual v4only_ms=$v4
        ((dual <= v4 + 2600)) ||
          { fail "$label: $dual ms, more than a window past the IPv4-only $v4 ms"; ok=0; }
      fi
      ;;
  esac
  if [[ -s $workdir/check.json ]]; then
    # Each IPv4 literal checked through the NAT64 prefix, and answering there.
    jq -e --arg a "$a_primary:$stun_port" --arg b "$b_primary:$stun_port" --arg p "${nat64_prefix%/*}" \
      '[.servers[] | select(.name == $a or .name == $b) | select(.reachable and
        (.endpoint | startswith("[" + $p)))] | length == 2' "$workdir/check.json" >/dev/null ||
      { fail "$label: --check-servers $(jq -c '[.servers[] | [.name, .endpoint, .reachable]]' \
        "$workdir/check.json")"; ok=0; }
    : >"$workdir/check.json"
  fi
  if [[ -s $workdir/classic.out ]]; then
    grep -q '检测结果: Port-Restricted Cone NAT' "$workdir/classic.out" ||
      { fail "$label: the classic run says:"; cat "$workdir/classic.out"; ok=0; }
    : >"$workdir/classic.out"
  fi
  if [[ -s $workdir/window.out ]]; then
    grep -q '检测结果: Port-Restricted Cone NAT' "$workdir/window.out" ||
      { fail "$label: the window's log says:"; cat "$workdir/window.out"; ok=0; }
    ((ok)) && echo "ok   ${v6_title[$class]} / Windows window: Port-Restricted Cone NAT"
    : >"$workdir/window.out"
  fi
  if ((ok)); then
    results[$class,$frontend]=$got
    printf 'ok   %-50s %-70s %5s ms\n' "$label" "$got" "$(jq -r .duration_ms "$out")"
  else
    results[$class,$frontend]="$got (FAIL)"
    jq -r '.ipv6.reasons[], .reasons[]' "$out" 2>/dev/null | sed 's/^/     reason: /'
  fi
}

v6_main() {
  lab_check_host
  local tool
  for tool in turnserver tayga unbound jq ip6tables; do
    command -v "$tool" >/dev/null || die "$tool is missing: run tools/install-deps lab"
  done
  [[ -e /dev/net/tun ]] || die "/dev/net/tun is missing: tayga needs it"
  [[ -x ${frontend_binary[linux-console]} ]] ||
    die "${frontend_binary[linux-console]} is missing: build it first"
  selected=("$@")
  ((${#selected[@]})) || selected=("${v6_classes[@]}")
  local class
  for class in "${selected[@]}"; do
    [[ -n ${v6_title[$class]:-} ]] || die "unknown class '$class' (known: ${v6_classes[*]})"
  done
  lab_begin
  read_ipv6_servers
  # The Windows console under Wine in the NAT64 class and a firewall class, where it is built.
  local -a wine_classes=()
  [[ -x ${frontend_binary[windows-console]} ]] && wine_classes=(nat64 v6-firewall)
  dual_ms="" v4only_ms=""
  for class in "${selected[@]}"; do
    check_class linux-console "$class"
    if [[ " ${wine_classes[*]} " == *" $class "* ]]; then check_class windows-console "$class"; fi
  done
  [[ -n $dual_ms ]] && echo "dual-stack report: $dual_ms ms; the same client IPv4-only: $v4only_ms ms"
  if ((failures)); then
    echo "ipv6-lab: $failures check(s) failed"
    exit 1
  fi
  echo "ipv6-lab: every class gave the expected IPv6 report (${SECONDS}s)"
}

# The benchmark's figures (bench/run --dual-stack): the dual-stack client's report, wall time, beside
# the same client's IPv4-only one, RUNS times each in fresh labs, the release build by default.
v6_bench() {
  local runs=$1 program=${2:-${frontend_binary[linux-console]}} n kind started
  lab_check_host
  lab_begin
  read_ipv6_servers
  local -a dual=() v4=()
  for ((n = 1; n <= runs; n++)); do
    for kind in dual v4; do
      v6_lab_up dual-stack
      [[ $kind == v4 ]] && ip -n "$client_ns" -6 addr del "$client_v6/64" dev eth0
      started=$(now_ms)
      in_ns "$client_ns" "$program" --report --json --no-router >"$workdir/bench.json" 2>/dev/null ||
        true
      if [[ $kind == dual ]]; then dual+=($(($(now_ms) - started))); else v4+=($(($(now_ms) - started))); fi
      jq -e '.verdict == "port-restricted-cone"' "$workdir/bench.json" >/dev/null ||
        die "bench run $n ($kind): $(cat "$workdir/bench.json")"
      v6_lab_down
    done
  done
  summary() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {printf "%d (%d-%d)", a[int((NR + 1) / 2)], a[1], a[NR]}'; }
  local worst_gap=0
  for ((n = 0; n < runs; n++)); do
    ((dual[n] - v4[n] > worst_gap)) && worst_gap=$((dual[n] - v4[n]))
  done
  echo
  echo "Dual-stack report beside the same client's IPv4-only report (--report --json --no-router,"
  echo "IPv4 port-restricted NAT, IPv6 stateful firewall); wall time in ms, median (min-max) of $runs"
  echo "runs; target: each dual-stack run within one window + 100 ms (2600 ms) of its IPv4-only run"
  echo
  printf '%-28s %-20s %-20s %s\n' "client" "dual stack" "IPv4 only" "largest gap"
  printf '%-28s %-20s %-20s %s\n' "dual stack, NAT + firewall" "$(summary "${dual[@]}")" \
    "$(summary "${v4[@]}")" "$worst_gap ms ($( ((worst_gap <= 2600)) && echo met || echo MISSED))"
  ((worst_gap <= 2600))
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  if [[ ${1:-} == --bench ]]; then
    shift
    v6_bench "$@"
  else
    v6_main "$@"
  fi
fi
