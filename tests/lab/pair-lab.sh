#!/usr/bin/env bash
# The pair lab: two clients, each behind a NAT of its own, run `zelvo-nat --pair` at the same time
# and hand each other their codes through files, as two people would through a chat. For every
# pair of NAT classes the result must match the prediction table of the README; then the cases:
# a code pasted 10 s late, 5 % loss each way, a wrong secret, a code that points at a third host,
# a bad paste followed by the right one, a friend who quits, two LANs behind one NAT, codes read
# 5 s apart between two MASQUERADE NATs, the hard-NAT method (port-restricted <-> random-port
# symmetric, its datagrams between the NATs counted, under 5 % loss, with the codes read 3 s apart
# and the prober first, and turned off), and cells with one side under Wine.
#
#   client A ns           NAT A ns                 core ns (router)          NAT B ns          client B ns
#   10.0.1.2 ----- lan 10.0.1.1                                                lan 10.0.2.1 ----- 10.0.2.2
#                  wan 203.0.113.6 ------ 203.0.113.5   203.0.113.9 ------ wan 203.0.113.10
#                                          stund 192.0.2.10/.11, 192.0.2.20/.21 (on lo)
#   (an open side has 198.18.N.2 and a NAT namespace that only routes)
#
# The NATs' outside links meet in the core namespace, so a datagram from one NAT to the other
# crosses a router hop, as on the internet: a datagram sent with TTL 2 leaves its own NAT and dies
# in the core, which is what opens a mapping without reaching the peer.
#
# Usage: tests/lab/pair-lab.sh [CELL...]   (as root; default: the whole matrix and every case)
#   a CELL is CLASS-A/CLASS-B[/CASE[/KIND-A]], e.g. port-restricted/symmetric or
#   port-restricted/port-restricted/late (CASE: plain, late, loss, wrong-secret, third-host,
#   bad-paste, quit, shared, apart, hard-nat, hard-nat-apart, no-hard-nat; KIND-A: linux, or wine for side A under Wine)
# Environment: ZELVO_PAIR_WINDOW (the pair window of a cell, default 8 s), ZELVO_PAIR_PARALLEL
# (cells at once, default 4), ZELVO_PAIR_HARD_NAT_RUNS (how many times each hard-nat cell runs,
# default 1; 10 for the done-when figure and the benchmark: bench/run --hard-nat).
# Every namespace and process it makes is removed on every way out.
set -Eeuo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
linux_binary=${ZELVO_LAB_LINUX_BUILD:-$repo/build/linux}/zelvo-nat
windows_binary=${ZELVO_LAB_MINGW_BUILD:-$repo/build/mingw}/zelvo-nat-cli.exe
wine_prefix=$(dirname "$windows_binary")/wineprefix
window=${ZELVO_PAIR_WINDOW:-8}
parallel=${ZELVO_PAIR_PARALLEL:-4}
hard_nat_runs=${ZELVO_PAIR_HARD_NAT_RUNS:-1}
# The most datagrams the hard-NAT method may send one way between the two NATs in a run.
hard_nat_bound=1500
tag=zpr-$$

# shellcheck source=SCRIPTDIR/namespaces.sh
source "$(dirname "${BASH_SOURCE[0]}")/namespaces.sh"
lab_name=pair-lab
# Cells run in subshells of their own: their namespaces are removed by name, not from this list.
made_namespaces=()

classes=(open full-cone restricted-cone port-restricted symmetric)
servers=(--server 192.0.2.10:3478 --server 192.0.2.20:3478)
third_host=192.0.2.99

# ---------------------------------------------------------------------------------------------
# The prediction table, as the README states it.

is_cone() { [[ $1 != symmetric ]]; }
# Lets in any port of an address it has sent to.
ignores_port() { [[ $1 == open || $1 == full-cone || $1 == restricted-cone ]]; }

expected() {
  local a=$1 b=$2
  if is_cone "$a" && is_cone "$b"; then echo direct; return; fi
  if ! is_cone "$a" && ! is_cone "$b"; then echo no-direct-path; return; fi
  # Every cone meets a random-port symmetric NAT: the port-restricted one by the hard-NAT method.
  echo direct
}

# The direct TCP attempt beside the UDP checks, for the classes whose TCP the lab's rules settle:
# a MASQUERADE NAT keeps the TCP port the code names, and one with --random-fully gives each
# connection another port, so the port in the code is not where it can be reached (an open side
# still takes that connection in: it listens on its port, which the Windows program under Wine
# cannot, so no Wine cell pairs an open side with a symmetric one).
tcp_expected() {
  case "$1 $2" in
    "open port-restricted" | "port-restricted open" | "port-restricted port-restricted" | \
      "open symmetric" | "symmetric open")
      echo direct ;;
    "port-restricted symmetric" | "symmetric port-restricted" | "symmetric symmetric")
      echo no-direct-path ;;
    *) echo - ;;
  esac
}

# tcp_check CELL CLASS-A CLASS-B: why the TCP part of both sides is not as it should be, if not.
tcp_check() {
  local dir=$workdir/$1 want n got
  want=$(tcp_expected "$2" "$3")
  [[ $want != - ]] || return 0
  for n in 1 2; do
    got=$(jq -r .tcp.result "$dir/out$n" 2>/dev/null || echo error)
    [[ $got == "$want" ]] || { echo "tcp-$n:$got"; return 0; }
    if [[ $want == no-direct-path ]]; then
      jq -r '.tcp.reasons[]' "$dir/out$n" | grep -q "symmetric" || { echo "tcp-$n:no-why"; return 0; }
    elif [[ $(jq -r .tcp.rtt_ms "$dir/out$n") == null ]]; then
      echo "tcp-$n:no-rtt"
      return 0
    fi
  done
}

# ---------------------------------------------------------------------------------------------
# Namespaces.

workdir=$(mktemp -d /tmp/pair-lab.XXXXXX)

# Ends every process inside the namespaces named NAME-PREFIX* (all of them the lab's: stund and
# the programs under test), then the namespaces. Cells run in subshells of their own, so the
# namespaces are found by name rather than remembered.
remove_namespaces() {
  local ns pid
  for ns in $(ip netns list | awk '{print $1}' | grep -- "^$1" || true); do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
}

teardown() {
  local status=$?
  trap - EXIT ERR INT TERM HUP
  remove_namespaces "$tag-"
  wait 2>/dev/null || true
  rm -rf -- "$workdir"
  exit "$status"
}
trap teardown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# nat_rules NS CLASS CLIENT: the NAT namespace's rules for CLASS (as the NAT lab builds them).
nat_rules() {
  local ns=$1 class=$2 client=$3 wan_address=$4
  local -a ipt=(in_ns "$ns" iptables -w)
  case $class in
    open) ;;
    full-cone | restricted-cone)
      "${ipt[@]}" -t nat -A POSTROUTING -o wan -s "$client" -j SNAT --to-source "$wan_address"
      "${ipt[@]}" -t nat -A PREROUTING -i wan -d "$wan_address" -p udp -j DNAT \
        --to-destination "$client"
      if [[ $class == restricted-cone ]]; then
        in_ns "$ns" ipset create contacted hash:ip,port,ip
        "${ipt[@]}" -A FORWARD -i lan -o wan -p udp -j SET --add-set contacted dst,src,src
        "${ipt[@]}" -A FORWARD -i wan -o lan -p udp -m set --match-set contacted src,dst,dst \
          -j ACCEPT
        "${ipt[@]}" -A FORWARD -i wan -o lan -j DROP
      fi
      ;;
    port-restricted) "${ipt[@]}" -t nat -A POSTROUTING -o wan -j MASQUERADE ;;
    symmetric) "${ipt[@]}" -t nat -A POSTROUTING -o wan -j MASQUERADE --random-fully ;;
    *) die "unknown class $class" ;;
  esac
}

# side_up CELL N CLASS LOSS: client N and its NAT, linked to the cell's core.
side_up() {
  local cell=$1 n=$2 class=$3 loss=$4
  local client=$cell-c$n nat=$cell-n$n core=$cell-core
  make_namespace "$client"
  make_namespace "$nat"
  ip -n "$nat" link add lan type veth peer name eth0 netns "$client"
  ip -n "$nat" link add wan type veth peer name "w$n" netns "$core"
  local net=10.0.$n
  [[ $class == open ]] && net=198.18.$n
  local wan=203.0.113.$((4 * n + 2)) core_side=203.0.113.$((4 * n + 1))
  ip -n "$client" addr add "$net.2/24" dev eth0
  ip -n "$client" link set eth0 up
  ip -n "$client" route add default via "$net.1"
  ip -n "$nat" addr add "$net.1/24" dev lan
  ip -n "$nat" addr add "$wan/30" dev wan
  ip -n "$nat" link set lan up
  ip -n "$nat" link set wan up
  ip -n "$nat" route add default via "$core_side"
  in_ns "$nat" sysctl -qw net.ipv4.ip_forward=1
  ip -n "$core" addr add "$core_side/30" dev "w$n"
  ip -n "$core" link set "w$n" up
  [[ $class == open ]] && ip -n "$core" route add "$net.0/24" via "$wan"
  nat_rules "$nat" "$class" "$net.2" "$wan"
  if ((loss > 0)); then
    in_ns "$nat" iptables -w -t raw -A PREROUTING -p udp -m statistic --mode random \
      --probability "$(awk -v p="$loss" 'BEGIN { printf "%.4f", p / 100 }')" -j DROP
  fi
}

# shared_nat_up CELL: both clients behind one MASQUERADE NAT, each on a LAN of its own that the
# other cannot reach, and no hairpinning (nothing sends a datagram to the public address back in).
shared_nat_up() {
  local cell=$1 nat=$1-n1 core=$1-core n
  make_namespace "$nat"
  ip -n "$nat" link add wan type veth peer name w1 netns "$core"
  for n in 1 2; do
    make_namespace "$cell-c$n"
    ip -n "$nat" link add "lan$n" type veth peer name eth0 netns "$cell-c$n"
    ip -n "$cell-c$n" addr add "10.0.$n.2/24" dev eth0
    ip -n "$cell-c$n" link set eth0 up
    ip -n "$cell-c$n" route add default via "10.0.$n.1"
    ip -n "$nat" addr add "10.0.$n.1/24" dev "lan$n"
    ip -n "$nat" link set "lan$n" up
  done
  ip -n "$nat" addr add 203.0.113.6/30 dev wan
  ip -n "$nat" link set wan up
  ip -n "$nat" route add default via 203.0.113.5
  in_ns "$nat" sysctl -qw net.ipv4.ip_forward=1
  ip -n "$core" addr add 203.0.113.5/30 dev w1
  ip -n "$core" link set w1 up
  in_ns "$nat" iptables -w -A FORWARD -i lan1 -o lan2 -j DROP
  in_ns "$nat" iptables -w -A FORWARD -i lan2 -o lan1 -j DROP
  in_ns "$nat" iptables -w -t nat -A POSTROUTING -o wan -j MASQUERADE
}

# cell_up CELL CLASS-A CLASS-B LOSS [shared]
cell_up() {
  local cell=$1 core=$1-core
  make_namespace "$core"
  in_ns "$core" sysctl -qw net.ipv4.ip_forward=1
  local address
  for address in 192.0.2.10 192.0.2.11 192.0.2.20 192.0.2.21 "$third_host"; do
    ip -n "$core" addr add "$address/32" dev lo
  done
  # Counts what reaches the third host, which nobody answers; and what goes from one NAT to the
  # other, each way (a datagram that dies in the core is not forwarded, so not counted).
  in_ns "$core" iptables -w -A INPUT -d "$third_host" -p udp
  in_ns "$core" iptables -w -A FORWARD -i w1 -o w2 -p udp
  in_ns "$core" iptables -w -A FORWARD -i w2 -o w1 -p udp
  if [[ ${5:-} == shared ]]; then
    shared_nat_up "$cell"
  else
    side_up "$cell" 1 "$2" "$4"
    side_up "$cell" 2 "$3" "$4"
  fi
  in_ns "$core" stund -h 192.0.2.10 -a 192.0.2.11 -p 3478 -o 3479 </dev/null >/dev/null 2>&1 &
  in_ns "$core" stund -h 192.0.2.20 -a 192.0.2.21 -p 3478 -o 3479 </dev/null >/dev/null 2>&1 &
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    (($(in_ns "$core" ss -Hlun | grep -cE '192\.0\.2\.(10|11|20|21):347[89]') == 8)) && return 0
    sleep 0.05
  done
  die "stund did not start in $core"
}

# nat_to_nat CELL FROM TO: datagrams forwarded from NAT FROM to NAT TO.
nat_to_nat() {
  in_ns "$1-core" iptables -w -nvx -L FORWARD | awk -v i="w$2" -v o="w$3" '$5 == i && $6 == o {print $1; exit}'
}

third_host_packets() {
  in_ns "$1-core" iptables -w -nvx -L INPUT | awk -v h="$third_host" '$0 ~ h {print $1; exit}'
}

# ---------------------------------------------------------------------------------------------
# One run of both sides.

# run_side CELL N KIND WINDOW [OPTION]: client N's program, its stdin the code the lab hands it
# (file peerN).
run_side() {
  local cell=$1 n=$2 kind=$3 window=$4 dir=$workdir/$1
  local -a extra=()
  [[ -n ${5:-} ]] && extra=("$5")
  local -a program=("$linux_binary")
  if [[ $kind == wine ]]; then
    # Winsock's sockets belong to the wineserver: one left from another cell would send from that
    # cell's namespace. So any server of the prefix ends first, and the program starts its own here.
    mkdir -p "$wine_prefix"
    WINEPREFIX=$wine_prefix timeout 60 wineserver -w || true
    program=(env WINEPREFIX="$wine_prefix" "$repo/tools/wine-run" "$wine_prefix" "$windows_binary")
  fi
  (
    local tries
    for ((tries = 0; tries < 1200; tries++)); do
      [[ -s $dir/peer$n ]] && break
      sleep 0.05
    done
    cat "$dir/peer$n" 2>/dev/null || true
  ) | timeout 300 ip netns exec "$cell-c$n" "${program[@]}" --pair --json --no-router --lang en \
    --timeout-pair "$window" "${extra[@]}" "${servers[@]}" >"$dir/out$n" 2>"$dir/err$n" &&
    echo 0 >"$dir/status$n" || echo $? >"$dir/status$n"
}

# code_of CELL N: the code client N printed, once it has.
code_of() {
  local tries
  for ((tries = 0; tries < 1200; tries++)); do
    if grep -qa '^zn[12]' "$workdir/$1/err$2" 2>/dev/null; then
      grep -a -m1 '^zn[12]' "$workdir/$1/err$2" | tr -d '\r'
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# A valid code like CODE, re-signed: its secret changed (wrong-secret) or its candidates all
# pointing at the third host (third-host, a zn1 code: no TCP port, so only UDP goes there).
forge() {
  python3 - "$1" "$2" "$third_host" <<'PY'
import sys, zlib
code, how, third = sys.argv[1], sys.argv[2], sys.argv[3]
body = bytearray.fromhex(code[3:])[:-4]
tag = code[:3]
if how == "wrong-secret":
    body[8] ^= 1
else:
    tag = "zn1"
    host = bytes(int(x) for x in third.split("."))
    body = body[:25] + bytes([8]) + b"".join(bytes([0x14]) + host + (40000 + i).to_bytes(2, "big") for i in range(8))
crc = zlib.crc32(bytes(body)).to_bytes(4, "big")
print(tag + (bytes(body) + crc).hex())
PY
}

# hard_nat_check CELL DIR (in cell's scope): the datagram bound each way between the NATs; a miss
# the program owns up to (the method's odds) is a "miss", counted against the runs' share.
hard_nat_check() {
  local one_two two_one probes
  one_two=$(nat_to_nat "$1" 1 2)
  two_one=$(nat_to_nat "$1" 2 1)
  probes=$(jq -r '[.probes // empty] | first // "-"' "$2/out1" "$2/out2" | grep -v -- - | head -1)
  why="probes-${probes:--},nat-to-nat-$one_two/$two_one"
  if ((one_two > hard_nat_bound || two_one > hard_nat_bound)); then
    ok=FAIL why="$why,over-the-bound"
  elif [[ $ok == FAIL && $got1 == no-direct-path && $got2 == no-direct-path ]] &&
    jq -r '.reasons[]' "$2/out1" | grep -q "none of its"; then
    ok=miss
  fi
}

# cell CELL CLASS-A CLASS-B [CASE] [KIND-A]: builds the cell, runs both sides, writes a result line
# to $workdir/CELL/result: class-a class-b expected result connected_ms case ok|FAIL why
cell_once() {
  local cell=$1 a=$2 b=$3 case=${4:-plain} kind_a=${5:-linux} loss=0 cell_window=$window
  local dir=$workdir/$cell
  mkdir -p "$dir"
  [[ $case == loss ]] && loss=5
  # The default pair window where time is what the case is about: a code pasted late, and a
  # whole window of checks toward a third host; where the hard-NAT method runs, the prober's
  # 8.5 s of probes from its own start, and the checks after the one that met.
  [[ $case == late || $case == third-host ]] && cell_window=30
  if [[ $case != no-hard-nat && "$a $b" =~ ^(port-restricted symmetric|symmetric port-restricted)$ ]]; then
    cell_window=15
  fi
  cell_up "$cell" "$a" "$b" "$loss" "$case" >"$dir/setup.log" 2>&1
  local option=""
  [[ $case == no-hard-nat ]] && option=--no-hard-nat
  run_side "$cell" 1 "$kind_a" "$cell_window" "$option" &
  local one=$!
  run_side "$cell" 2 linux "$cell_window" "$option" &
  local two=$!
  local code1 code2
  if ! code1=$(code_of "$cell" 1) || ! code2=$(code_of "$cell" 2); then
    echo "$a $b - - - $case FAIL no-code" >"$dir/result"
    remove_namespaces "$cell-"
    echo x >"$dir/peer1"
    echo x >"$dir/peer2"
    wait "$one" "$two" || true
    return
  fi
  case $case in
    wrong-secret) forge "$code2" wrong-secret >"$dir/peer1" ;;
    third-host) forge "$code2" third-host >"$dir/peer1" ;;
    # What a narrow chat window shows, then the whole code: the same run asks again.
    bad-paste) printf '%s\n%s\n' "${code2:0:60}" "$code2" >"$dir/peer1" ;;
    *) echo "$code2" >"$dir/peer1" ;;
  esac
  [[ $case == late ]] && sleep 10
  [[ $case == apart ]] && sleep 5
  # The prober (A) reads 3 s before the opener (B): what reaches B's NAT from A's from here on.
  local before=0
  if [[ $case == hard-nat-apart ]]; then
    sleep 3
    before=$(nat_to_nat "$cell" 1 2)
  fi
  # B, whose own code never reached A, gets none: A's checks alone go to the third host.
  [[ $case == third-host ]] && code1=x
  # B quits instead of pasting: an empty line, then the end of its input.
  [[ $case == quit ]] && code1=""
  echo "$code1" >"$dir/peer2"
  wait "$one" "$two" || true
  local want got1 got2 ms ok=ok why=""
  want=$(expected "$a" "$b")
  got1=$(jq -r .result "$dir/out1" 2>/dev/null || echo error)
  got2=$(jq -r .result "$dir/out2" 2>/dev/null || echo error)
  ms=$(jq -r '.connected_ms // "-"' "$dir/out2" 2>/dev/null || true)
  [[ -n $ms ]] || ms=-
  local want2
  case $case in
    wrong-secret) want=no-direct-path ;;
    # Codes read 5 s apart between two MASQUERADE NATs: each side's first checks meet the other's
    # NAT before its own mapping, which then moves; neither hears anything, and the words say why.
    third-host | quit | apart) want=peer-not-heard ;;
    shared | no-hard-nat) want=no-direct-path ;;
  esac
  want2=$want
  [[ $case == third-host || $case == quit ]] && want2=code-refused
  if [[ $got1 != "$want" || $got2 != "$want2" ]]; then
    ok=FAIL why="A:$got1,B:$got2"
  fi
  # Under Wine too, whose SO_REUSEADDR is Linux's: the Windows program's port is held there
  # without listening, and its own connection's SYN crosses the Linux side's.
  if [[ $case == plain && $ok == ok ]]; then
    why=$(tcp_check "$cell" "$a" "$b")
    [[ -z $why ]] || ok=FAIL
  fi
  case $case in
    bad-paste)
      grep -q "cut short" "$dir/err1" || { ok=FAIL why="no-reason-for-the-bad-paste"; } ;;
    third-host | quit)
      [[ $(cat "$dir/status1") == 6 ]] || { ok=FAIL why="A-exit-$(cat "$dir/status1")"; }
      # The forged code is a zn1 one: read, for UDP alone, and the TCP part says why.
      if [[ $case == third-host ]] && { [[ $(jq -r .tcp.result "$dir/out1") != not-tried ]] ||
        ! jq -r '.tcp.reasons[]' "$dir/out1" | grep -q zn1; }; then
        ok=FAIL why="A-tcp-$(jq -r .tcp.result "$dir/out1")"
      fi ;;
    apart)
      jq -r '.reasons[]' "$dir/out2" | grep -q "before this side had opened it" ||
        { ok=FAIL why="no-word-of-the-early-checks"; } ;;
    shared)
      [[ $(jq -r .prediction.result "$dir/out1") == no-direct-path ]] ||
        { ok=FAIL why="predicted-$(jq -r .prediction.result "$dir/out1")"; }
      ! jq -r '.reasons[]' "$dir/out1" | grep -q firewall || { ok=FAIL why="firewall-advice"; } ;;
  esac
  if [[ $want == no-direct-path && $got1 == no-direct-path ]] &&
    [[ $(jq -r '.reasons | length' "$dir/out1") -lt 1 ]]; then
    ok=FAIL why="no-reason"
  fi
  if [[ $want == direct ]] &&
    [[ $(jq -r .method "$dir/out1" 2>/dev/null) == birthday ]]; then
    hard_nat_check "$cell" "$dir"
    # A miss is the method's odds only if the probes were still going when the opener read its
    # code: at least a quarter of them (about 686 are due by then), past the 100 checks A may send
    # to B's public address after its probes. Probes all spent before B's mappings exist are a
    # fault of the schedule, not bad luck.
    if [[ $case == hard-nat-apart && $ok == miss ]]; then
      local late
      late=$(($(nat_to_nat "$cell" 1 2) - before - 100))
      why="$why,probes-after-B-read-$late"
      ((late >= 256)) || ok=FAIL why="$why,spent-before-B-read"
    fi
  fi
  # Two random-port symmetric NATs: told from the codes, not after the window.
  if [[ $a == symmetric && $b == symmetric && $case == plain ]] &&
    (($(jq -r .duration_ms "$dir/out1") > 1000)); then
    ok=FAIL why="relay-told-after-$(jq -r .duration_ms "$dir/out1")-ms"
  fi
  if [[ $case == third-host ]]; then
    local sent
    sent=$(third_host_packets "$cell")
    why="third-host-got-$sent"
    ((sent <= 100)) || ok=FAIL
  fi
  [[ $kind_a == wine ]] && case=$case,A-wine
  echo "$a $b $want $got1 $ms $case $ok $why" >"$dir/result"
  remove_namespaces "$cell-"
}

# The TCP attempt's simultaneous open rests on both sides' SYNs crossing within a few
# milliseconds of their wall-clock slots; on a loaded machine one cell in a few dozen misses it
# while UDP holds. A cell whose only fault is its TCP part runs once more, and the table says so
# ("tcp-on-retry"); a second miss fails it.
cell() {
  cell_once "$@"
  local first
  first=$(cat "$workdir/$1/result")
  [[ $first == *" FAIL tcp-"* ]] || return 0
  cell_once "${1}r" "${@:2}"
  local a b want got ms case ok why
  read -r a b want got ms case ok why <"$workdir/${1}r/result"
  [[ $ok == ok ]] && why="tcp-on-retry(${first##* FAIL })${why:+,$why}"
  echo "$a $b $want $got $ms $case $ok $why" >"$workdir/$1/result"
}

# ---------------------------------------------------------------------------------------------

[[ $(id -u) -eq 0 ]] || die "must run as root (network namespaces and iptables)"
for tool in ip iptables ipset stund ss jq python3 timeout; do
  command -v "$tool" >/dev/null || die "$tool is missing: run tools/install-deps lab"
done
[[ -x $linux_binary ]] || die "$linux_binary is not built"

jobs_list=()  # "cell a b case kind"
if (($# > 0)); then
  for cell in "$@"; do
    IFS=/ read -r a b case kind <<<"$cell"
    jobs_list+=("$a $b ${case:-plain} ${kind:-linux}")
  done
else
  for ((i = 0; i < ${#classes[@]}; i++)); do
    for ((j = i; j < ${#classes[@]}; j++)); do
      jobs_list+=("${classes[i]} ${classes[j]} plain linux")
    done
  done
  # The code read 10 s late by a side whose NAT lets the early side's checks in without noting a
  # flow of its own. (A MASQUERADE NAT that takes unsolicited datagrams in, as these do, would
  # note them as a flow to the router itself and give the late side's own flow another port: the
  # README says so.)
  jobs_list+=("port-restricted restricted-cone late linux")
  jobs_list+=("port-restricted port-restricted loss linux")
  jobs_list+=("full-cone full-cone wrong-secret linux")
  jobs_list+=("full-cone full-cone third-host linux")
  jobs_list+=("port-restricted port-restricted bad-paste linux")
  jobs_list+=("port-restricted port-restricted quit linux")
  jobs_list+=("port-restricted port-restricted shared linux")
  jobs_list+=("port-restricted port-restricted apart linux")
  jobs_list+=("port-restricted symmetric hard-nat linux")
  jobs_list+=("port-restricted symmetric hard-nat-apart linux")
  jobs_list+=("symmetric port-restricted loss linux")
  jobs_list+=("port-restricted symmetric no-hard-nat linux")
  if [[ -x $windows_binary ]] && command -v wine >/dev/null; then
    jobs_list+=("full-cone symmetric plain wine")
    # TCP from a Windows port held without listening, behind a NAT that keeps the port, to an open
    # side. (The other way round, an open Windows side has nothing to take in a SYN that comes
    # after its own connection was reset, and about half the attempts miss.)
    jobs_list+=("port-restricted open plain wine")
    jobs_list+=("port-restricted port-restricted plain wine")
    # The opener's 256 sockets in one Winsock wait.
    jobs_list+=("symmetric port-restricted plain wine")
  else
    echo "pair-lab: $windows_binary not built: the Wine cells are skipped"
  fi
fi

# The hard-NAT cells as many times as asked, for its odds and its time.
repeated=()
for job in "${jobs_list[@]}"; do
  read -r a b case kind <<<"$job"
  copies=1
  [[ $case == hard-nat ]] && copies=$hard_nat_runs
  for ((copy = 0; copy < copies; copy++)); do repeated+=("$job"); done
done
jobs_list=("${repeated[@]}")

started=$(date +%s)
index=0
running=0
for job in "${jobs_list[@]}"; do
  read -r a b case kind <<<"$job"
  index=$((index + 1))
  # Wine cells one at a time, after the rest: they share one prefix and its wineserver.
  if [[ $kind == wine ]]; then
    wait
    running=0
    cell "$tag-$index" "$a" "$b" "$case" "$kind"
    continue
  fi
  cell "$tag-$index" "$a" "$b" "$case" "$kind" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failures=0
hard_nat_cells=0
hard_nat_misses=0
hard_nat_ms=()
hard_nat_probes=()
printf '\n%-16s %-16s %-15s %-15s %8s %-13s %s\n' "A" "B" "predicted" "result" "ms" "case" "check"
for ((k = 1; k <= index; k++)); do
  read -r a b want got ms case ok why <"$workdir/$tag-$k/result" || { echo "cell $k: no result"; failures=$((failures + 1)); continue; }
  printf '%-16s %-16s %-15s %-15s %8s %-13s %s %s\n' "$a" "$b" "$want" "$got" "$ms" "$case" "$ok" "$why"
  # Every cell the method ran in counts toward its share; the time and probes, of the plain ones.
  if [[ $why == probes-* ]]; then
    hard_nat_cells=$((hard_nat_cells + 1))
    [[ $ok == miss ]] && hard_nat_misses=$((hard_nat_misses + 1))
  fi
  if [[ $case == hard-nat && $ok == ok ]]; then
    hard_nat_ms+=("$ms")
    [[ $why =~ probes-([0-9]+) ]] && hard_nat_probes+=("${BASH_REMATCH[1]}")
  fi
  if [[ $ok != ok && $ok != miss ]]; then
    failures=$((failures + 1))
    echo "---- A:"; cat "$workdir/$tag-$k/out1" "$workdir/$tag-$k/err1" 2>/dev/null | head -20
    echo "---- B:"; cat "$workdir/$tag-$k/out2" "$workdir/$tag-$k/err2" 2>/dev/null | head -20
  fi
done
# median_worst N...: the median and the largest of the numbers.
median_worst() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)], v[NR]; else print "- -" }'
}
if ((hard_nat_cells > 0)); then
  read -r ms_median ms_worst <<<"$(median_worst "${hard_nat_ms[@]}")"
  read -r probes_median probes_worst <<<"$(median_worst "${hard_nat_probes[@]}")"
  echo "pair-lab: hard-NAT method: $((hard_nat_cells - hard_nat_misses)) of $hard_nat_cells runs direct;" \
    "port-restricted <-> symmetric, second code read to direct: median $ms_median ms, worst $ms_worst ms; probes: median $probes_median, worst $probes_worst"
  # At least 9 runs in 10 direct; one miss is the method's odds in a short series.
  allowed=$((hard_nat_cells / 10))
  ((allowed >= 1)) || allowed=1
  ((hard_nat_misses <= allowed)) || failures=$((failures + 1))
fi
echo "pair-lab: $index cells in $(($(date +%s) - started)) s, $failures failed"
((failures == 0))
