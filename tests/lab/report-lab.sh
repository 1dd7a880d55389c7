#!/usr/bin/env bash
# The report's lab: `zelvo-nat --report --json` in every class of NAT the kernel can be made to
# be, against stund (RFC 3489) and coturn (RFC 5780) in turn, each answer checked member by
# member; coturn's own `turnutils_natdiscovery` run in the same labs, its answers beside ours.
#
# It uses the NAT lab's namespaces, addressing and teardown (tests/lab/nat-lab.sh, sourced), and
# adds classes of its own on top of the lab's: an open host behind a stateful firewall, a full
# cone NAT that hairpins, a server caught answering change requests from the wrong source, one
# whose other address is silent, one that drops every change request, a path on which each
# server address gets one answer through, then nothing more (UDP blocked after the first answer),
# and a full cone for UDP only whose TCP goes through MASQUERADE --random-fully (the "fake full
# cone"), and a port-restricted NAT 300 ms of round trip away from its servers (the groups'
# window sized from that round trip). Each class's TCP mapping is checked too: coturn answers STUN over TCP on both its
# addresses and ports, stund not at all (TCP unknown, with the reason).
#
# Usage: tests/lab/report-lab.sh [CLASS...]     (as root; default: every class)
# Sourced, it only defines the classes (bench/run does that): report_lab_up CLASS, then lab_down.
set -Eeuo pipefail

# shellcheck source=tests/lab/nat-lab.sh
source "$(dirname "${BASH_SOURCE[0]}")/nat-lab.sh"

report_classes=(open open-firewall full-cone hairpin restricted-cone port-restricted symmetric
  wrong-source silent-alternate drops-change udp-once fake-full-cone slow-path)
declare -A report_title=(
  [open]="Open Internet"
  [open-firewall]="Open, stateful firewall"
  [full-cone]="Full Cone"
  [hairpin]="Full Cone, hairpinning"
  [restricted-cone]="Restricted Cone"
  [port-restricted]="Port-Restricted Cone"
  [symmetric]="Symmetric (random)"
  [wrong-source]="server: wrong source"
  [silent-alternate]="server: silent other"
  [drops-change]="server: drops change requests"
  [udp-once]="UDP blocked after one answer"
  [fake-full-cone]="Full Cone for UDP only"
  [slow-path]="Port-Restricted, 300 ms"
)
# The lab class each is built on; the extra rules come after.
declare -A base_class=(
  [open]=open [open-firewall]=open [full-cone]=full-cone [hairpin]=full-cone
  [restricted-cone]=restricted-cone [port-restricted]=port-restricted [symmetric]=symmetric
  [wrong-source]=full-cone [silent-alternate]=full-cone [drops-change]=full-cone
  [udp-once]=full-cone [fake-full-cone]=full-cone [slow-path]=port-restricted
)
# The round trip a class adds between the router and the internet (the NAT lab's lab_delay).
declare -A class_delay=([slow-path]=300)
EI=endpoint-independent AD=address-dependent APD=address-and-port-dependent
# What the report must say: verdict, nat, mapping, filtering, hairpinning, port_predictable (a
# random symmetric NAT's ports cannot be told in advance; one port for all destinations can).
# Behind a symmetric NAT with a port filter the other socket's hairpin probe is dropped by the
# filter anyway, so hairpinning is unknown there; with the primary's other address silent, the
# second server's same mapping still shows the mapping endpoint-independent. Last, the TCP
# mapping against coturn (against stund it is always unknown): the kernel keeps a TCP source port
# where it can, so the cone classes are endpoint-independent over TCP too, --random-fully gives
# a port per connection; where the router's filter drops what it has not seen go out over UDP
# (restricted cone), TCP is unknown. A path that blocks UDP after one answer leaves TCP alone.
declare -A expected=(
  [open]="open-internet false $EI $EI true true $EI"
  [open-firewall]="open-internet false $EI $APD true true $EI"
  [full-cone]="full-cone true $EI $EI false true $EI"
  [hairpin]="full-cone true $EI $EI true true $EI"
  [restricted-cone]="restricted-cone true $EI $AD false true unknown"
  [port-restricted]="port-restricted-cone true $EI $APD false true $EI"
  [symmetric]="symmetric true $APD $APD null false $APD"
  [wrong-source]="port-restricted-cone true $EI unknown false true $EI"
  [silent-alternate]="port-restricted-cone true $EI unknown false true $EI"
  [drops-change]="port-restricted-cone true $EI unknown false true $EI"
  [udp-once]="udp-blocked null unknown unknown null null $EI"
  [fake-full-cone]="full-cone true $EI $EI false true $APD"
  [slow-path]="port-restricted-cone true $EI $APD false true $EI"
)
# The exit status where it is not 0, and the classic run's beside it where the report must agree.
declare -A expected_status=([udp-once]=2)

# How many of the slowest round trip the groups' window holds, read from the source.
window_round_trips=$(sed -n 's/.*kWindowRoundTrips = \([0-9]*\);.*/\1/p' \
  "$repo/detect/report/silence_window.h")

server_kinds=(stund coturn)
server_kind=stund

# The lab starts its servers through start_stund; here that starts whichever kind is under test.
# coturn: two listening addresses, the other port for change requests, RFC 5780 on (its default
# with two addresses), plain STUN only, no TLS, no command port: nothing outside the namespace.
start_stund() {
  local primary=$1 alternate=$2 name=$3
  if [[ $server_kind == coturn ]]; then
    in_ns "$internet_ns" turnserver -n --stun-only --no-auth --no-cli --no-tls --no-dtls \
      -L "$primary" -L "$alternate" --listening-port "$stun_port" \
      --alt-listening-port "$stun_alternate_port" --log-file stdout --simple-log \
      >"$workdir/coturn-$name.log" 2>&1 &
  else
    in_ns "$internet_ns" stund -h "$primary" -a "$alternate" \
      -p "$stun_port" -o "$stun_alternate_port" >"$workdir/stund-$name.log" 2>&1 &
  fi
  stund_pids+=("$!")
}

# coturn opens each socket once per thread, so count distinct sockets, not lines.
wait_for_stund() {
  local tries bound pid
  local listened="$a_primary|$a_alternate|$b_primary|$b_alternate"
  local sockets="^($listened):($stun_port|$stun_alternate_port)$"
  for ((tries = 0; tries < 100; tries++)); do
    for pid in "${stund_pids[@]}"; do
      kill -0 "$pid" 2>/dev/null || die "$server_kind exited: $(cat "$workdir"/*-[ab].log)"
    done
    bound=$(in_ns "$internet_ns" ss -Hlun | awk '{print $4}' | grep -E "$sockets" | sort -u |
      grep -c . || true)
    if ((bound == 8)) && [[ $server_kind == coturn ]]; then
      # coturn answers STUN over TCP on the same four endpoints a server: the TCP mapping test's.
      bound=$(in_ns "$internet_ns" ss -Hltn | awk '{print $4}' | grep -E "$sockets" | sort -u |
        grep -c . || true)
    fi
    ((bound == 8)) && return 0
    sleep 0.05
  done
  die "$server_kind did not bind its sockets in time"
}

# The rules each report class adds to its lab class.
apply_report_rules() {
  local -a router=(in_ns "$router_ns" iptables -w) internet=(in_ns "$internet_ns" iptables -w)
  case $1 in
    open-firewall)
      # Stateful: only datagrams of flows the client started come in.
      "${router[@]}" -A FORWARD -i wan -o lan -m conntrack --ctstate ESTABLISHED -j ACCEPT
      "${router[@]}" -A FORWARD -i wan -o lan -j DROP
      ;;
    hairpin)
      # Datagrams from the LAN to the NAT's own public address go back into the LAN, translated
      # both ways, as a hairpinning NAT does.
      "${router[@]}" -t nat -I PREROUTING -i lan -d "$router_wan" -p udp -j DNAT \
        --to-destination "$client_private"
      "${router[@]}" -t nat -I POSTROUTING -o lan -s "$client_private" -d "$client_private" \
        -j SNAT --to-source "$router_wan"
      ;;
    wrong-source)
      # Every answer server A starts from its other address leaves from its primary address
      # instead: a server that ignores the change-IP flag, or a middlebox that rewrites. (Not onto
      # the primary port too: that tuple is the client's own flow, and the clash would drop it.)
      "${internet[@]}" -t nat -A POSTROUTING -p udp -s "$a_alternate" -j SNAT \
        --to-source "$a_primary"
      ;;
    silent-alternate)
      "${internet[@]}" -A INPUT -d "$a_alternate" -j DROP
      "${internet[@]}" -A OUTPUT -s "$a_alternate" -j DROP
      ;;
    drops-change)
      # Every request to server A that carries CHANGE-REQUEST (type 3, length 4, after the IP,
      # UDP and STUN headers) is dropped; plain ones are answered on all four endpoints.
      "${internet[@]}" -A INPUT -p udp -d "$a_primary" -m string --algo bm --from 48 \
        --hex-string '|00030004|' -j DROP
      ;;
    fake-full-cone)
      # An NAT-1 module that covers UDP alone: TCP falls through to plain masquerading, with a
      # random port per connection.
      "${router[@]}" -t nat -I POSTROUTING -o wan -p tcp -j MASQUERADE --random-fully
      ;;
    udp-once)
      # Each server address gets one datagram through to the client, then nothing more.
      "${router[@]}" -A FORWARD -i wan -o lan -p udp -m recent --name once --rcheck -j DROP
      "${router[@]}" -A FORWARD -i wan -o lan -p udp -m recent --name once --set
      ;;
  esac
}

report_lab_up() {
  lab_delay=${class_delay[$1]:-$lab_delay} lab_up "${base_class[$1]}"
  apply_report_rules "$1"
}

declare -A ours peers
failures=0

# One report in a fresh lab: the JSON's members against the class's expectations.
check_report() {
  local class=$1
  local label="${report_title[$class]} / $server_kind"
  local out=$workdir/report-$class-$server_kind.json err=$workdir/report.err status=0 dns
  report_lab_up "$class"
  timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
    --report --json >"$out" 2>"$err" || status=$?
  dns=$(dns_queries_sent)
  local classic_status=0
  if [[ $class == udp-once ]]; then
    # The classic run from the same evidence, in a lab of its own: the same verdict.
    lab_down
    report_lab_up "$class"
    timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
      --classic >/dev/null 2>&1 || classic_status=$?
  fi
  lab_down

  local got want
  want=${expected[$class]}
  # stund does not listen on TCP: the TCP mapping is unknown, whatever the class.
  [[ $server_kind == stund ]] && want="${want% *} unknown"
  if ! got=$(jq -r '[.verdict, (.nat | tostring), .mapping, .filtering, (.hairpinning |
      tostring), (.port_predictable | tostring), .tcp.mapping] | join(" ")' "$out" 2>/dev/null); then
    fail "$label: no JSON (status $status):"
    cat "$out" "$err"
    ours[$class,$server_kind]="no JSON (FAIL)"
    return
  fi
  local ok=1
  if [[ $got != "$want" ]]; then
    fail "$label: got '$got', expected '$want'"
    ok=0
  fi
  if [[ $status != "${expected_status[$class]:-0}" ]]; then
    fail "$label: exit status $status"
    ok=0
  fi
  if [[ $classic_status != "${expected_status[$class]:-0}" ]]; then
    fail "$label: the classic run's exit status $classic_status"
    ok=0
  fi
  if [[ -s $err ]]; then
    fail "$label: wrote to standard error:"
    cat "$err"
    ok=0
  fi
  ((dns == 0)) || { fail "$label: $dns DNS queries left the client namespace"; ok=0; }
  # Every unknown is explained; the schema and the member types hold. The router part runs too,
  # inside the lab's namespaces: the lab's router offers neither UPnP, NAT-PMP nor PCP, and
  # behind no NAT or a full cone what it had not said by the groups' answers is not waited for
  # (found null, with the reason).
  if ! jq -e '.schema == "zelvo-nat/1" and .mode == "report" and (.duration_ms | type) ==
      "number" and (.port_sequence | type) == "array" and
      (if .verdict == "udp-blocked" then (.reasons | length) >= 1 else
      (([.mapping, .filtering] | map(select(. == "unknown")) | length) +
       ([.nat, .hairpinning, .port_preservation, .port_predictable] | map(select(. == null)) |
        length) + (if .double_nat == null or .cgnat == null then 1 else 0 end)) <=
       (.reasons | length) end) and
      (.tcp | type) == "object" and ((.tcp.mapping == "unknown") == (.tcp.reason != null)) and
      (.tcp.fake_full_cone == (.mapping == "endpoint-independent" and
        (.tcp.mapping | startswith("address")))) and
      (.router | type) == "object" and
      ([.router.upnp.found, .router.nat_pmp.found, .router.pcp.found] | all(. != true)) and
      (if [.router.upnp.found, .router.nat_pmp.found, .router.pcp.found] | any(. == null) then
        (.mapping == "endpoint-independent" and .filtering == "endpoint-independent" and
         (.reasons | any(startswith("router: what had not answered"))))
      else true end)' "$out" >/dev/null; then
    fail "$label: the JSON's schema, types or reasons are wrong:"
    cat "$out"
    ok=0
  fi
  # On a slow path the window is sized from the round trip discovery saw, at least the lab's
  # delay each: timed from the last copy of a request, that round trip had looked shorter than the
  # copies' spacing, and the window ended before the change tests' answers came back.
  local delay=${class_delay[$class]:-0} window
  if ((delay > 0)); then
    window=$(jq -r '.window_ms' "$out")
    if [[ ! $window =~ ^[0-9]+$ ]] || ((window < delay * window_round_trips)); then
      fail "$label: a window of $window ms, not $window_round_trips round trips of $delay ms"
      ok=0
    fi
  fi
  local brief duration
  brief=$(jq -r '"\(.mapping | sub("endpoint-independent"; "EI") | sub("address-and-port-dependent";
      "APD") | sub("address-dependent"; "AD"))/\(.filtering | sub("endpoint-independent"; "EI") |
      sub("address-and-port-dependent"; "APD") | sub("address-dependent"; "AD")) hp=\(
      .hairpinning)"' "$out")
  duration=$(jq -r .duration_ms "$out")
  if ((ok)); then
    ours[$class,$server_kind]=$brief
    printf 'ok   %-40s %-30s %5s ms  ports %s\n' "$label" "$got" "$duration" \
      "$(jq -c .port_sequence "$out")"
  else
    ours[$class,$server_kind]="$brief (FAIL)"
    jq -r '.reasons[]' "$out" 2>/dev/null | sed 's/^/     reason: /'
  fi
}

# coturn's client in a fresh lab of the same class: its mapping, filtering and hairpinning.
natdiscovery_view() {
  local out=$1 mapping filtering hairpin
  local kinds='(Endpoint Independent|Address Dependent|Address and Port Dependent)'
  mapping=$(grep -oE "(No NAT!|NAT with $kinds Mapping)" "$out" | head -1 || true)
  filtering=$(grep -oE "NAT with $kinds Filtering" "$out" | head -1 || true)
  # It reports only a success ("maybe a successful hairpinning"); its section without one is a no.
  hairpin=none
  grep -q 'Hairpinning Behavior Discovery' "$out" && hairpin=no
  grep -q 'successful hairpinning' "$out" && hairpin=yes
  short() {
    case $1 in
      *"No NAT"*) echo "none" ;;
      *"Endpoint Independent"*) echo EI ;;
      *"Address and Port Dependent"*) echo APD ;;
      *"Address Dependent"*) echo AD ;;
      *) echo "?" ;;
    esac
  }
  local hp="?"
  case $hairpin in
    no) hp=false ;;
    yes) hp=true ;;
  esac
  echo "$(short "$mapping")/$(short "$filtering") hp=$hp"
}

check_peer() {
  local class=$1
  local out=$workdir/natdiscovery-$class.out started took
  server_kind=coturn
  report_lab_up "$class"
  started=$(now_ms)
  timeout 120 ip netns exec "$client_ns" turnutils_natdiscovery -m -f -H "$a_primary" \
    >"$out" 2>&1 || true
  took=$(($(now_ms) - started))
  lab_down
  peers[$class]="$(natdiscovery_view "$out") ($((took / 1000)).$((took % 1000 / 100)) s)"
  printf 'peer %-40s %s\n' "${report_title[$class]} / natdiscovery" "${peers[$class]}"
  grep -iE 'hairpin|Mapping|Filtering|NAT!' "$out" | sort -u | sed 's/^/     said: /'
}

# The Windows console program under Wine, once, in the fake full cone against coturn: the TCP
# mapping over Winsock (its shared port, its non-blocking connects) as the Linux program finds it.
check_wine_tcp() {
  local class=fake-full-cone label="Full Cone for UDP only / coturn / Wine"
  local out=$workdir/wine-report.json status=0 got
  if [[ ! -x ${frontend_binary[windows-console]} ]]; then
    echo "skip $label: ${frontend_binary[windows-console]} not built"
    return
  fi
  server_kind=coturn
  report_lab_up "$class"
  run_with_wine "$client_ns" "${frontend_binary[windows-console]}" --report --json --no-router \
    >"$out" 2>"$workdir/wine-report.err" || status=$?
  lab_down
  got=$(tr -d '\r' <"$out" | jq -r '[.verdict, .mapping, .tcp.mapping,
      (.tcp.fake_full_cone | tostring)] | join(" ")' 2>/dev/null || echo "no JSON")
  if [[ $status != 0 || $got != "full-cone $EI $APD true" ]]; then
    fail "$label: got '$got' (status $status):"
    cat "$out" "$workdir/wine-report.err"
    return
  fi
  printf 'ok   %-40s %s\n' "$label" "$got"
}

# Through Dante on the slow path: each socket's relay takes three round trips to open, so they
# open side by side before a window starts; one after another inside it, the report said UDP
# blocked and the server check no server.
check_slow_proxy() {
  local label="Port-Restricted, 300 ms, through dante" dante got
  server_kind=coturn
  report_lab_up slow-path
  start_proxies
  dante="socks5://$internet_wan:$dante_port"
  proxy_run slow-dante -- --json --proxy "$dante"
  got=$(jq -r '[.verdict, .mapping, .filtering] | join(" ")' "$workdir/slow-dante.out" \
    2>/dev/null || echo "no JSON")
  proxy_run slow-check -- --check-servers --json --proxy "$dante" --server "$a_primary:$stun_port"
  got+=" $(jq -r '[.servers[0].reachable, .servers[0].change_ip] | map(tostring) | join(" ")' \
    "$workdir/slow-check.out" 2>/dev/null || echo "no JSON")"
  lab_down
  if [[ $got != "full-cone $EI $EI true true" ]]; then
    fail "$label: got '$got', expected 'full-cone $EI $EI true true':"
    cat "$workdir"/slow-dante.* "$workdir"/slow-check.*
    return
  fi
  printf 'ok   %-40s %s\n' "$label" "$got"
}

print_report_table() {
  local class
  echo
  printf '%-24s | %-24s | %-24s | %-26s | %s\n' "class" "zelvo (stund)" "zelvo (coturn)" \
    "turnutils_natdiscovery" "expected"
  printf '%s\n' "$(printf -- '-%.0s' $(seq 1 130))"
  for class in "${selected[@]}"; do
    printf '%-24s | %-24s | %-24s | %-26s | %s\n' "${report_title[$class]}" \
      "${ours[$class,stund]:-}" "${ours[$class,coturn]:-}" "${peers[$class]:-}" \
      "$(awk '{print $3 "/" $4 " hp=" $5}' <<<"${expected[$class]}" |
        sed "s/$APD/APD/g; s/$AD/AD/g; s/$EI/EI/g")"
  done
  echo "(mapping/filtering: EI endpoint-independent, AD address-dependent, APD address-and-port-"
  echo " dependent; hp: hairpinning)"
}

report_main() {
  lab_check_host
  local tool
  for tool in turnserver turnutils_natdiscovery jq; do
    command -v "$tool" >/dev/null || die "$tool is missing: run tools/install-deps lab"
  done
  [[ -x ${frontend_binary[linux-console]} ]] ||
    die "${frontend_binary[linux-console]} is missing: build it first"
  selected=("$@")
  ((${#selected[@]})) || selected=("${report_classes[@]}")
  local class
  for class in "${selected[@]}"; do
    [[ -n ${report_title[$class]:-} ]] || die "unknown class '$class' (known: ${report_classes[*]})"
    if [[ -n ${class_delay[$class]:-} ]]; then
      for tool in vde_switch wirefilter; do
        command -v "$tool" >/dev/null || die "$tool is missing: run tools/install-deps lab"
      done
    fi
  done
  lab_begin
  for class in "${selected[@]}"; do
    for server_kind in "${server_kinds[@]}"; do check_report "$class"; done
    check_peer "$class"
  done
  if [[ " ${selected[*]} " == *" fake-full-cone "* ]]; then check_wine_tcp; fi
  if [[ " ${selected[*]} " == *" slow-path "* ]]; then check_slow_proxy; fi
  print_report_table
  if ((failures)); then
    echo "report-lab: $failures check(s) failed"
    exit 1
  fi
  echo "report-lab: every class gave the expected report against stund and coturn (${SECONDS}s)"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then report_main "$@"; fi
