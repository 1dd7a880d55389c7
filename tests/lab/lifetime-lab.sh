#!/usr/bin/env bash
# The lifetime lab: `zelvo-nat --lifetime` against the kernel's own NAT, whose mapping lifetimes
# are set per network namespace: the router's conntrack forgets an unreplied-to UDP flow after
# nf_conntrack_udp_timeout and a flow with traffic both ways for over 2 s after
# nf_conntrack_udp_timeout_stream. Both figures the run measures must come out within 2 s or
# 10 % of those, against stund (RESPONSE-ADDRESS) and coturn (RESPONSE-PORT), on Linux and under
# Wine; a server that honours neither must end the run at once with its reason; a conntrack flush
# mid-run (a router's restart) must never give a lifetime longer than the truth; Ctrl+C must give
# the partial result and status 130 at once. Disturbed paths (the server's path down for 5 s, 20 %
# loss each way; router at 12 s / 47 s, a few runs side by side) must never give a figure off by
# more than 2 s or 10 %: unknown with a reason instead, and both figures in most runs.
#
# It uses the NAT lab's namespaces, addressing and teardown (tests/lab/nat-lab.sh, sourced), with
# its Port-Restricted class (MASQUERADE); coturn runs beside the two stund servers in the
# internet namespace, on addresses of its own:
#
#   client ns 10.0.0.2 ---- router ns (MASQUERADE, short conntrack timeouts) ---- internet ns
#                                                                stund A 198.51.100.10 (+ .11)
#                                                                coturn  198.51.100.60 (+ .61)
#
# Each case runs in labs of its own, all cases at once, so the lab takes about as long as its
# longest case; each case's output is shown whole once all have ended.
#
# Usage: tests/lab/lifetime-lab.sh [CASE...]     (as root; default: every case but "slow")
#   ZELVO_LIFETIME_UDP=8 ZELVO_LIFETIME_STREAM=20 set the router's two timeouts (the defaults);
#   the case "slow" runs 30 s / 120 s once on Linux against coturn (about 3 minutes), outside CI;
#   ZELVO_LIFETIME_DISTURBED_RUNS=3 sets how many runs the cases "outage" and "loss" run at once.
set -Eeuo pipefail

# shellcheck source=tests/lab/nat-lab.sh
source "$(dirname "${BASH_SOURCE[0]}")/nat-lab.sh"

# This lab's namespaces carry its own prefix, so it never collides with another lab's.
run_tag="zlt-$$"

udp_timeout=${ZELVO_LIFETIME_UDP:-8}
stream_timeout=${ZELVO_LIFETIME_STREAM:-20}
coturn_primary=198.51.100.60
coturn_alternate=198.51.100.61
max_seconds=120

lifetime_cases=(stund coturn wine neither flush interrupt outage loss)
disturbed_runs=${ZELVO_LIFETIME_DISTURBED_RUNS:-3}
disturbed_udp=12
disturbed_stream=47

# The lab's router with its conntrack timeouts, and coturn (with RFC 5780, or without it and with
# one address, which then honours neither attribute).
lifetime_lab_up() {
  local udp=$1 stream=$2 coturn=${3:-rfc5780}
  lab_up port-restricted
  in_ns "$router_ns" sysctl -qw net.netfilter.nf_conntrack_udp_timeout="$udp"
  in_ns "$router_ns" sysctl -qw net.netfilter.nf_conntrack_udp_timeout_stream="$stream"
  ip -n "$internet_ns" addr add "$coturn_primary/32" dev wan
  ip -n "$internet_ns" addr add "$coturn_alternate/32" dev wan
  local -a options=(-n --stun-only --no-auth --no-cli --no-tls --no-dtls -L "$coturn_primary"
    --listening-port "$stun_port" --log-file stdout --simple-log)
  if [[ $coturn == rfc5780 ]]; then
    options+=(-L "$coturn_alternate" --alt-listening-port "$stun_alternate_port")
  else
    options+=(--no-rfc5780)
  fi
  # One log per lab: the cases run side by side.
  local log=$workdir/coturn-$internet_ns.log
  in_ns "$internet_ns" turnserver "${options[@]}" >"$log" 2>&1 &
  stund_pids+=("$!")
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    in_ns "$internet_ns" ss -Hlun | awk '{print $4}' | grep -qx "$coturn_primary:$stun_port" &&
      return 0
    sleep 0.05
  done
  die "coturn did not bind its socket in time: $(cat "$log")"
}

# run_lifetime FRONTEND SERVER OUT [ARGS...]: the run's JSON on OUT, its status returned.
run_lifetime() {
  local frontend=$1 server=$2 out=$3
  shift 3
  local status=0
  if [[ $frontend == linux-console ]]; then
    timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
      --lifetime --json --max "$max_seconds" --server "$server:$stun_port" "$@" >"$out" ||
      status=$?
  else
    run_with_wine "$client_ns" "${frontend_binary[windows-console]}" --lifetime --json \
      --max "$max_seconds" --server "$server:$stun_port" "$@" >"$out.crlf" || status=$?
    sed 's/\r$//' "$out.crlf" >"$out"
  fi
  return "$status"
}

# within MEASURED TRUTH: 2 s or 10 %, whichever is wider.
within() {
  awk -v m="$1" -v t="$2" 'BEGIN {
    d = m - t; if (d < 0) d = -d; tol = t / 10; if (tol < 2) tol = 2; exit !(m != "" && d <= tol)
  }'
}

declare -A lifetime_row

# What a serial binary search over the same ladder would take, for docs/lifetime.md's comparison:
# the first closed rung found by bisecting the ladder, then bisection inside to the same resolution
# (10 % or 2 s); every step waits its idle time (after 2.5 s of exchanges for the lifetime after
# traffic both ways), a closed one its 2.5 s silence window too, the two lifetimes one after the
# other. Mappings close at exactly their timeout.
serial_search_seconds() {
  awk -v u="$1" -v s="$2" '
    function res(l) { return l / 10 > 2 ? l / 10 : 2 }
    function search(L, setup,   t, a, b, m, x, lo, hi, closed) {
      split("5 10 15 20 30 45 60 90 120 180 300 600", r, " ")
      t = 0; a = 1; b = 12; lo = 0; closed = 0
      while (a <= b) {
        m = int((a + b) / 2); x = r[m]; t += setup + x
        if (x < L) { if (x > lo) lo = x; a = m + 1 } else { t += 2.5; hi = x; closed = 1; b = m - 1 }
      }
      if (!closed) return t
      while (hi - lo > res(lo) + 0.5) {
        x = (lo + hi) / 2; t += setup + x
        if (x < L) lo = x; else { hi = x; t += 2.5 }
      }
      return t
    }
    BEGIN { printf "%.0f", search(u, 0) + search(s, 2.5) }'
}

# A whole run: both lifetimes right, the method the server offers, the other findings.
check_measured() {
  local case=$1 frontend=$2 server=$3 method=$4 udp=$5 stream=$6
  local out=$workdir/$case.json status=0 started elapsed
  lifetime_lab_up "$udp" "$stream"
  started=$(now_ms)
  run_lifetime "$frontend" "$server" "$out" || status=$?
  elapsed=$((($(now_ms) - started) / 1000))
  lab_down
  local single established keepalive
  single=$(jq -r '.lifetime_s.estimate // empty' "$out" 2>/dev/null || true)
  established=$(jq -r '.lifetime_established_s.estimate // empty' "$out" 2>/dev/null || true)
  keepalive=$(jq -r '.keepalive_s // empty' "$out" 2>/dev/null || true)
  lifetime_row[$case]=$(printf '%-16s %-13s %-17s %-9s %-9s %-10s %-6s %-6s %-9s %-6s %s s' \
    "$case" "$frontend" "$(jq -r '.method' "$out" 2>/dev/null)" "${udp}/${stream}" \
    "${single:-?}" "${established:-?}" \
    "$(jq -r '.inbound_refreshes' "$out" 2>/dev/null)" \
    "$(jq -r '.same_port_after_expiry' "$out" 2>/dev/null)" "${keepalive:-?}" "$elapsed s" \
    "$(serial_search_seconds "$udp" "$stream")")
  echo "$case: $(cat "$out")"
  ((status == 0)) || { fail "$case: exit status $status: $(cat "$out")"; return; }
  jq -e --arg m "$method" '.mode == "lifetime" and .method == $m and .partial == false' \
    "$out" >/dev/null || fail "$case: mode, method or partial wrong: $(cat "$out")"
  within "$single" "$udp" || fail "$case: lifetime after one packet $single s, not $udp s"
  within "$established" "$stream" ||
    fail "$case: lifetime after traffic both ways $established s, not $stream s"
  # Linux refreshes a flow on any packet, inbound too, and gives a new flow its old port back.
  jq -e '.inbound_refreshes == true and .same_port_after_expiry == true' "$out" >/dev/null ||
    fail "$case: inbound_refreshes or same_port_after_expiry wrong: $(cat "$out")"
  ((keepalive > 0 && keepalive < udp)) || fail "$case: keepalive $keepalive s"
}

# A server that honours neither attribute: the run ends at once, saying why.
check_neither() {
  local out=$workdir/neither.json status=0 started elapsed
  lifetime_lab_up "$udp_timeout" "$stream_timeout" plain
  started=$(now_ms)
  run_lifetime linux-console "$coturn_primary" "$out" || status=$?
  elapsed=$(($(now_ms) - started))
  lab_down
  lifetime_row[neither]=$(printf '%-16s %-13s %-17s %-9s %s' neither linux-console \
    "$(jq -r '.method' "$out" 2>/dev/null)" "status $status" "${elapsed} ms")
  ((status == 3)) || fail "neither: exit status $status, not 3"
  jq -e '.method == null and .lifetime_s == null and
         (.reasons | map(select(test("RESPONSE-PORT"))) | length) >= 2' "$out" >/dev/null ||
    fail "neither: no reason naming the attributes: $(cat "$out")"
  # Two silence windows at most (the redirected requests wait for an answer that never comes).
  ((elapsed < 6000)) || fail "neither: took $elapsed ms, not at once"
}

# The router forgets every mapping mid-run: no lifetime may come out longer than the truth.
check_flush() {
  local out=$workdir/flush.json status=0
  lifetime_lab_up "$udp_timeout" "$stream_timeout"
  run_lifetime linux-console "$a_primary" "$out" &
  local pid=$!
  sleep 6.5
  in_ns "$router_ns" conntrack -F 2>/dev/null
  wait "$pid" || status=$?
  lab_down
  local single established
  single=$(jq -r '.lifetime_s.high // empty' "$out" 2>/dev/null || true)
  established=$(jq -r '.lifetime_established_s.high // empty' "$out" 2>/dev/null || true)
  lifetime_row[flush]=$(printf '%-16s %-13s %-17s %-9s %-9s %-10s (upper ends after a flush at 6.5 s)' \
    flush linux-console "$(jq -r '.method' "$out" 2>/dev/null)" "status $status" \
    "${single:-?}" "${established:-?}")
  ((status == 0)) || { fail "flush: exit status $status: $(cat "$out")"; return; }
  awk -v s="$single" -v e="$established" -v u="$udp_timeout" -v t="$stream_timeout" \
    'BEGIN { exit !(s != "" && e != "" && s <= u + 2 && e <= t + 2) }' ||
    fail "flush: a lifetime longer than the truth: $(cat "$out")"
}

# Ctrl+C: the partial result at once, status 130, nothing left running.
check_interrupt() {
  local out=$workdir/interrupt.json status=0
  lifetime_lab_up "$udp_timeout" "$stream_timeout"
  ip netns exec "$client_ns" "${frontend_binary[linux-console]}" --lifetime --json \
    --server "$a_primary:$stun_port" >"$out" &
  local pid=$! started
  sleep 12
  started=$(now_ms)
  kill -INT "$pid"
  wait "$pid" || status=$?
  local took=$(($(now_ms) - started))
  local left
  left=$(ip netns pids "$client_ns" | wc -l)
  lab_down
  lifetime_row[interrupt]=$(printf '%-16s %-13s %-17s %-9s partial %s, ended %s ms after SIGINT' \
    interrupt linux-console "$(jq -r '.method' "$out" 2>/dev/null)" "status $status" \
    "$(jq -r '.partial' "$out" 2>/dev/null)" "$took")
  ((status == 130)) || fail "interrupt: exit status $status, not 130"
  jq -e '.partial == true and .lifetime_s.low != null' "$out" >/dev/null ||
    fail "interrupt: no partial result: $(cat "$out")"
  ((took < 2000)) || fail "interrupt: took $took ms to end"
  ((left == 0)) || fail "interrupt: $left processes left in the client namespace"
}

# One disturbed run's verdict on OUT: "both" (both figures, each right), "some" (at least one
# unknown, each with a reason) or "wrong: ..." (a figure off the truth, or unknown without reason).
disturbed_verdict() {
  local out=$1 udp=$2 stream=$3 which estimate truth measured=0
  for which in lifetime_s:"$udp" lifetime_established_s:"$stream"; do
    truth=${which#*:}
    estimate=$(jq -r ".${which%%:*}.estimate // empty" "$out" 2>/dev/null || true)
    if [[ -n $estimate ]]; then
      within "$estimate" "$truth" || { echo "wrong: ${which%%:*} $estimate s, not $truth s"; return; }
      measured=$((measured + 1))
    fi
  done
  if ((measured == 2)); then
    echo both
  elif jq -e '(.reasons | length) > 0' "$out" >/dev/null 2>&1; then
    echo some
  else
    echo "wrong: an unknown without a reason"
  fi
}

# The server's path down from 8 to 13 s, or 20 % loss each way: a few runs at once, none wrong,
# most with both figures.
check_disturbed() {
  local case=$1 server=$2 runs=$disturbed_runs i
  lifetime_lab_up "$disturbed_udp" "$disturbed_stream"
  [[ $case == loss ]] && { lab_loss=20 apply_loss; }
  local -a pids=()
  for ((i = 0; i < runs; i++)); do
    (
      status=0
      timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}"         --lifetime --json --max 60 --server "$server:$stun_port" >"$workdir/$case-$i.json" ||
        status=$?
      echo "$status" >"$workdir/$case-$i.status"
    ) &
    pids+=("$!")
  done
  if [[ $case == outage ]]; then
    sleep 8
    in_ns "$router_ns" iptables -w -I FORWARD -p udp -j DROP
    sleep 5
    in_ns "$router_ns" iptables -w -D FORWARD -p udp -j DROP
  fi
  wait "${pids[@]}"
  lab_down
  local both=0 some=0 verdict
  for ((i = 0; i < runs; i++)); do
    verdict=$(disturbed_verdict "$workdir/$case-$i.json" "$disturbed_udp" "$disturbed_stream")
    echo "$case $i: status $(cat "$workdir/$case-$i.status"), $verdict: $(cat "$workdir/$case-$i.json")"
    case $verdict in
      both) both=$((both + 1)) ;;
      some) some=$((some + 1)) ;;
      *) fail "$case run $i: $verdict" ;;
    esac
  done
  lifetime_row[$case]=$(printf '%-16s %-13s %-17s %-9s %s runs: %s both figures, %s with an unknown'     "$case" linux-console "$server" "$disturbed_udp/$disturbed_stream" "$runs" "$both" "$some")
  ((both * 2 > runs)) || fail "$case: both figures in only $both of $runs runs"
}

run_case() {
  case $1 in
    stund) check_measured stund linux-console "$a_primary" response-address \
      "$udp_timeout" "$stream_timeout" ;;
    coturn) check_measured coturn linux-console "$coturn_primary" response-port \
      "$udp_timeout" "$stream_timeout" ;;
    wine)
      if [[ -e ${frontend_binary[windows-console]} ]]; then
        check_measured wine windows-console "$a_primary" response-address \
          "$udp_timeout" "$stream_timeout"
      else
        lifetime_row[wine]="wine: not built (${frontend_binary[windows-console]#"$repo"/}), skipped"
      fi
      ;;
    neither) check_neither ;;
    flush) check_flush ;;
    interrupt) check_interrupt ;;
    outage) check_disturbed outage "$a_primary" ;;
    loss) check_disturbed loss "$coturn_primary" ;;
    slow) check_measured slow linux-console "$coturn_primary" response-port 30 120 ;;
    *) die "unknown case '$1' (known: ${lifetime_cases[*]} slow)" ;;
  esac
}

# One case in labs of its own, beside the others: its namespaces are numbered from INDEX * 100,
# so no two cases share a name, and it leaves its row and its count of failures in files, since
# a process of its own cannot set the caller's variables. Whatever it made goes with it.
run_case_apart() {
  local index=$1 case=$2
  trap 'for ns in "${made_namespaces[@]}"; do remove_namespace "$ns"; done
        for dir in "${made_netns_dirs[@]}"; do rm -rf -- "$dir"; done' EXIT
  trap 'exit 143' TERM
  lab_count=$((index * 100))
  failures=0
  made_namespaces=()
  made_netns_dirs=()
  made_etc_netns=0
  run_case "$case" >"$workdir/log-$case" 2>&1
  printf '%s\n' "${lifetime_row[$case]:-}" >"$workdir/row-$case"
  echo "$failures" >"$workdir/failures-$case"
}

# The cases' namespaces were made by processes of their own: any one left behind by a case cut
# short is found by the run's tag, then the lab's own teardown follows.
lifetime_teardown() {
  local status=$? ns
  local -a cases
  mapfile -t cases < <(jobs -p)
  ((${#cases[@]})) && kill -TERM "${cases[@]}" 2>/dev/null
  for ns in $(ip netns list | awk '{print $1}' | grep -- "^$run_tag-" || true); do
    remove_namespace "$ns"
  done
  rm -rf -- /etc/netns/"$run_tag"-* 2>/dev/null || true
  (exit "$status")
  teardown
}

lifetime_main() {
  lab_check_host
  for tool in turnserver jq; do
    command -v "$tool" >/dev/null || die "$tool is missing: run tools/install-deps lab"
  done
  [[ -x ${frontend_binary[linux-console]} ]] ||
    die "${frontend_binary[linux-console]} is missing: build it first"
  local -a selected=("$@")
  ((${#selected[@]})) || selected=("${lifetime_cases[@]}")
  lab_begin
  trap lifetime_teardown EXIT
  # Made here, before the cases run side by side, so no two of them race to make it.
  if [[ ! -d /etc/netns ]]; then
    mkdir /etc/netns
    made_etc_netns=1
  fi
  local case index=0
  local -a pids=()
  for case in "${selected[@]}"; do
    index=$((index + 1))
    run_case_apart "$index" "$case" &
    pids+=("$!")
  done
  wait "${pids[@]}" || true
  # Each case's output whole and in order, then what it found.
  local row found
  for case in "${selected[@]}"; do
    echo "==== $case"
    cat "$workdir/log-$case" 2>/dev/null || true
    found=$(cat "$workdir/failures-$case" 2>/dev/null || echo "")
    if [[ -z $found ]]; then
      fail "$case: ended before it reported (see its output above)"
    else
      failures=$((failures + found))
    fi
    row=$(cat "$workdir/row-$case" 2>/dev/null || true)
    [[ -n $row ]] && lifetime_row[$case]=$row
  done
  printf '%-16s %-13s %-17s %-9s %-9s %-10s %-6s %-6s %-9s %-6s %s\n' case "front end" method \
    "timeouts" "1 packet" "both ways" inbound "port" keepalive time "serial search"
  printf -- '-%.0s' {1..120}
  echo
  for case in "${selected[@]}"; do echo "${lifetime_row[$case]:-$case: no result}"; done
  if ((failures)); then
    echo "lifetime-lab: $failures check(s) failed"
    exit 1
  fi
  echo "lifetime-lab: every case as expected (${SECONDS}s)"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then lifetime_main "$@"; fi
