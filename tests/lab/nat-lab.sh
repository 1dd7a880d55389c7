#!/usr/bin/env bash
# The NAT lab: every verdict, end to end, against the kernel's own NAT and real STUN servers.
#
# For each NAT class it builds a fresh set of network namespaces (client, NAT router, "internet"
# with two stund servers), makes the router behave like that class with iptables, and runs each
# front end in the client namespace exactly as shipped: the built-in server names resolve to the
# lab's servers through the namespace's own hosts file. Each front end's whole log and exit status
# is checked, Debian's `stun` client is run in the same lab as a check on the lab itself, and a
# table of class x front end closes the output. Behind the port-restricted NAT the console also
# runs through SOCKS5 proxies in the internet (Dante, microsocks) and one on its own loopback,
# socks5h:// with a server name only the proxy's side can resolve, and --lifetime through Dante.
#
#   client ns                 router ns                        internet ns
#   eth0 10.0.0.2/24 ------- lan  10.0.0.1/24                   stund A 198.51.100.10 + .11
#     (Open Internet:            (203.0.113.129/25)             stund B 198.51.100.20 + .21
#      203.0.113.130/25)    wan  203.0.113.2/25 --------- wan  203.0.113.1/25
#
# Usage: tests/lab/nat-lab.sh [CLASS...]     (as root; default: every class)
#        ZELVO_LAB_LOSS=5 [ZELVO_LAB_RUNS=50] tests/lab/nat-lab.sh [CLASS...]
#   the second form drops that percentage of datagrams at random each way through the router and
#   counts, per class, how many of that many runs of the Linux console program (and of `stun`)
#   came out right. ZELVO_LAB_LOSS_REPORT=1 counts `--report --json` runs too, ZELVO_LAB_NEEDED
#   sets the share a class must get right (default 99 %), ZELVO_LAB_PARALLEL the runs at a time
#   (default 20).
#        ZELVO_LAB_DELAY=300 tests/lab/nat-lab.sh [CLASS...]
#   the third form adds that many milliseconds of round trip (half each way) between the router
#   and the internet: the router's wan and the internet's are then taps of two VDE switches
#   joined by wirefilter, whose delay can be changed while a run goes on (lab_set_delay).
# Sourced, it only defines the lab (bench/run does that): lab_check_host, lab_begin, then
# lab_up CLASS / lab_down around whatever runs in "$client_ns".
# Every namespace, process and /etc/netns entry it makes is removed on every way out.
set -Eeuo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The builds under test; another tree's builds can be named instead.
build_linux=${ZELVO_LAB_LINUX_BUILD:-$repo/build/linux}
build_windows=${ZELVO_LAB_MINGW_BUILD:-$repo/build/mingw}

# ---------------------------------------------------------------------------------------------
# Addressing. Documentation ranges on the "internet", a private range behind the NAT.

client_private=10.0.0.2
router_lan_private=10.0.0.1
client_public=203.0.113.130  # the client's own address when there is no NAT
client_public_net=203.0.113.128/25
router_lan_public=203.0.113.129
router_wan=203.0.113.2  # the NAT's public address
internet_wan=203.0.113.1
a_primary=198.51.100.10
a_alternate=198.51.100.11
b_primary=198.51.100.20
b_alternate=198.51.100.21
# Addresses nobody answers on, for the built-in names past the second.
silent_addresses=(198.51.100.30 198.51.100.40 198.51.100.50)
stun_port=3478
stun_alternate_port=3479

classes=(open full-cone restricted-cone port-restricted symmetric udp-blocked no-server)
declare -A class_title=(
  [open]="Open Internet"
  [full-cone]="Full Cone"
  [restricted-cone]="Restricted Cone"
  [port-restricted]="Port-Restricted Cone"
  [symmetric]="Symmetric"
  [udp-blocked]="UDP Blocked"
  [no-server]="no server"
)

# ---------------------------------------------------------------------------------------------
# Front ends. Each one is an entry in `frontends` plus a function run_<id> that runs it in the
# client namespace given as $1 and writes its log to standard output, one line per log line (the
# empty line before the verdict block included, LF line ends), and returns the status the front
# end reports. `kind` says how the status is checked: "console" against the class's exit status,
# "window" must be 0 (the window ends with status 0 when closed). A front end whose binary is
# absent is skipped with a "not built" line; the Linux console program is required.

frontends=(linux-console windows-console windows-window)
declare -A frontend_title=(
  [linux-console]="Linux console"
  [windows-console]="Windows console"
  [windows-window]="Windows window"
)
declare -A frontend_binary=(
  [linux-console]=$build_linux/zelvo-nat
  [windows-console]=$build_windows/zelvo-nat-cli.exe
  [windows-window]=$build_windows/zelvo-nat.exe
)
declare -A frontend_kind=(
  [linux-console]=console
  [windows-console]=console
  [windows-window]=window
)
declare -A frontend_required=([linux-console]=1)

# A run waits 15 s at most by design; this only stops a hung one (making a Wine prefix is slow).
run_time_limit=300

# The consoles speak Chinese when asked, with the window's log line for line; this machine's own
# language is not asked.
run_linux_console() {
  timeout "$run_time_limit" ip netns exec "$1" "${frontend_binary[linux-console]}" \
    --classic --lang zh
}

# Windows ends lines with CR LF; only that pair becomes LF, so a stray CR still shows in the diff.
run_windows_console() {
  local status=0
  run_with_wine "$1" "${frontend_binary[windows-console]}" --classic --lang zh \
    >"$workdir/wine.out" || status=$?
  sed 's/\r$//' "$workdir/wine.out"
  return "$status"
}

# The window is worked from outside by the GUI driver, on a virtual display: it clicks the button,
# waits for the run to end, prints the log's lines, closes the window and checks it ended with
# status 0; its own status is 0 only if all of that held.
window_driver=$build_windows/tests/gui/gui_driver.exe

run_windows_window() {
  if [[ ! -e $window_driver ]]; then
    echo "zelvo-nat.exe is built but its driver $window_driver is not" >&2
    return 125
  fi
  run_with_wine "$1" --display "$window_driver" run "${frontend_binary[windows-window]}"
}

# Wine runs in the project's prefix in the Windows build tree. Winsock's sockets are opened by the
# wineserver, not by the program: the server must run inside the client namespace, or the
# datagrams would leave from the host's own network. So the lab waits for any server of the prefix
# to end, starts one in the namespace itself, and refuses to go on if that fails.
wine_prefix=$build_windows/wineprefix

# run_with_wine NAMESPACE [--display] PROGRAM.exe [ARGS...]
run_with_wine() {
  local ns=$1
  shift
  local with_display=0
  if [[ $1 == --display ]]; then
    with_display=1
    shift
  fi
  local -a command=("$repo/tools/wine-run" "$wine_prefix" "$@")
  if ((with_display)); then
    # Wine's helpers are ended before the display goes, so they do not complain about losing it.
    # shellcheck disable=SC2016 # expanded by that inner shell
    command=(xvfb-run -a -s "-screen 0 1024x768x24"
      sh -c '"$@"; status=$?; wineserver -k 2>/dev/null; exit $status' sh "${command[@]}")
  fi
  local -a wineserver=(ip netns exec "$ns" env WINEPREFIX="$wine_prefix" wineserver)
  mkdir -p "$wine_prefix"
  timeout 60 "${wineserver[@]}" -w || true
  # It stays up a while without clients, not the default 3 s: a program that connected just as an
  # idle server shut down would die without a word.
  if ! "${wineserver[@]}" -p15; then
    echo "could not start a wineserver for $wine_prefix in $ns" >&2
    return 125
  fi
  # The first run also makes the prefix, which takes a while.
  local status=0
  timeout -k 10 "$run_time_limit" \
    ip netns exec "$ns" env WINEPREFIX="$wine_prefix" "${command[@]}" || status=$?
  "${wineserver[@]}" -k 2>/dev/null || true
  return "$status"
}

# ---------------------------------------------------------------------------------------------
# Expected logs.

rule="===================================="

# The built-in names, read from the source so the hosts file always covers the shipped list.
read_builtin_servers() {
  local source=$repo/detect/servers/server_lists.cpp
  mapfile -t builtin_servers < <(sed -n '/stunServers = {/,/};/p' "$source" | grep -o '"[^"]*"' |
    tr -d '"')
  if ((${#builtin_servers[@]} != 5)); then
    die "expected five built-in servers in $source, found ${#builtin_servers[@]}"
  fi
  local entry
  for entry in "${builtin_servers[@]}"; do
    [[ $entry == *:$stun_port ]] || die "built-in server '$entry' is not on port $stun_port"
  done
}

# expected_log CLASS MAPPED: the whole log, one line per line; MAPPED is "address:port" of Test 1.
expected_log() {
  local class=$1 mapped=$2
  echo "🚀 开始进行标准的 RFC 3489 NAT 类型检测..."
  echo "正在连接公网 STUN 服务器..."
  case $class in
    no-server)
      echo "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。"
      return
      ;;
  esac
  echo "✓ 已成功连接主服务器: ${builtin_servers[0]}"
  case $class in
    udp-blocked)
      echo "❌ UDP 端口被完全封锁 (UDP Blocked)"
      return
      ;;
  esac
  echo "[Test 1] 完成 -> 映射公网地址: $mapped"
  case $class in
    open)
      printf '\n%s\n' "$rule"
      echo "检测结果: Open Internet (无 NAT / 纯公网 IP)"
      echo "$rule"
      return
      ;;
  esac
  echo "[Test 2] 检测是否为 Full Cone NAT (请求改变 IP+Port 回包)..."
  case $class in
    full-cone)
      printf '\n%s\n' "$rule"
      echo "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)"
      echo "说明: 防火墙极度宽松，任何外部主机均可主动连接，P2P 体验最佳！"
      echo "$rule"
      return
      ;;
    symmetric)
      printf '\n%s\n' "$rule"
      echo "检测结果: Symmetric NAT (对称型 NAT / NAT 4)"
      echo "说明: 防火墙极度严格，向不同目标发送时公网端口会变，P2P 联机最困难！"
      echo "$rule"
      return
      ;;
  esac
  echo "[Test 3] 检测受限类型 (请求仅改变 Port 回包)..."
  printf '\n%s\n' "$rule"
  case $class in
    restricted-cone)
      echo "检测结果: Restricted Cone NAT (地址受限锥型 / NAT 2)"
      echo "说明: 只要你主动联系过对方 IP，对方任意端口皆可发包过来。"
      ;;
    port-restricted)
      echo "检测结果: Port-Restricted Cone NAT (端口受限锥型 / NAT 3)"
      echo "说明: 校验 IP 和端口，仅允许你联系过的指定 IP+端口 回包。"
      ;;
  esac
  echo "$rule"
}

expected_status() {
  case $1 in
    udp-blocked) echo 2 ;;
    no-server) echo 3 ;;
    *) echo 0 ;;
  esac
}

# The verdict a log shows, in the table's words.
verdict_of_log() {
  local log=$1
  case $(cat "$log") in
    *"检测结果: Open Internet"*) echo "Open Internet" ;;
    *"检测结果: Full Cone NAT"*) echo "Full Cone" ;;
    *"检测结果: Restricted Cone NAT"*) echo "Restricted Cone" ;;
    *"检测结果: Port-Restricted Cone NAT"*) echo "Port-Restricted Cone" ;;
    *"检测结果: Symmetric NAT"*) echo "Symmetric" ;;
    *"(UDP Blocked)"*) echo "UDP Blocked" ;;
    *"无法连接到任何 STUN 服务器"*) echo "no server" ;;
    *) echo "no verdict" ;;
  esac
}

# What `stun` (stun-client) says of each class. It names classes by RFC 4787 behaviour: mapping
# (independent or not) and filtering (independent, address-, port-dependent).
stun_view() {
  case $1 in
    "Open") echo "Open Internet" ;;
    "Independent Mapping, Independent Filter"*) echo "Full Cone" ;;
    "Independent Mapping, Address Dependent Filter"*) echo "Restricted Cone" ;;
    "Independent Mapping, Port Dependent Filter"*) echo "Port-Restricted Cone" ;;
    "Dependent Mapping"*) echo "Symmetric" ;;
    "Firewall"*) echo "Firewall" ;;
    "Blocked or could not reach STUN server"*) echo "Blocked" ;;
    *) echo "unknown" ;;
  esac
}

# The view of `stun` that agrees with the class the lab means to build. `stun` talks to one server
# only, and a server that answers its first request and then falls silent looks to it like a NAT
# that filters by port: it calls "UDP Blocked" (after the first datagram) Port-Restricted. Under
# the full cone NAT that class is built on, that view holds only if the silence rule works.
stun_expected_view() {
  case $1 in
    udp-blocked) echo "Port-Restricted Cone" ;;
    no-server) echo "Blocked" ;;
    *) echo "${class_title[$1]}" ;;
  esac
}

# ---------------------------------------------------------------------------------------------
# Lab life cycle. Everything made is recorded, so teardown can undo exactly that and no more.

# shellcheck source=SCRIPTDIR/namespaces.sh
source "$(dirname "${BASH_SOURCE[0]}")/namespaces.sh"
lab_name=nat-lab
run_tag="zl$$x$(printf %04x "$RANDOM")"
lab_count=0
made_namespaces=()
made_netns_dirs=()
made_etc_netns=0
workdir=""

teardown() {
  local status=$? ns dir
  trap - EXIT ERR INT TERM HUP
  for ns in "${made_namespaces[@]}"; do remove_namespace "$ns"; done
  # Reap the lab's own children (stund, front ends) so none lingers as a zombie.
  wait 2>/dev/null || true
  for dir in "${made_netns_dirs[@]}"; do rm -rf -- "$dir"; done
  if ((made_etc_netns)); then rmdir /etc/netns 2>/dev/null || true; fi
  [[ -n $workdir ]] && rm -rf -- "$workdir"
  exit "$status"
}

# Starts one stund with its two addresses and records its process.
start_stund() {
  local primary=$1 alternate=$2 name=$3
  in_ns "$internet_ns" stund -h "$primary" -a "$alternate" \
    -p "$stun_port" -o "$stun_alternate_port" >"$workdir/stund-$name.log" 2>&1 &
  stund_pids+=("$!")
}

# Waits until both servers have bound all four of their sockets.
wait_for_stund() {
  local tries bound pid
  local addresses="$a_primary|$a_alternate|$b_primary|$b_alternate"
  local sockets="^($addresses):($stun_port|$stun_alternate_port)$"
  for ((tries = 0; tries < 100; tries++)); do
    for pid in "${stund_pids[@]}"; do
      kill -0 "$pid" 2>/dev/null || die "stund exited: $(cat "$workdir"/stund-*.log)"
    done
    bound=$(in_ns "$internet_ns" ss -Hlun | awk '{print $4}' | grep -cE "$sockets" || true)
    ((bound == 8)) && return 0
    sleep 0.05
  done
  die "stund did not bind its sockets in time"
}

# The router's rules that make it behave like CLASS. The client's address is set up to match.
apply_class_rules() {
  local class=$1
  local -a ipt=(in_ns "$router_ns" iptables -w)
  # Conntrack runs in the router for every class, so each run's mapping can be read back.
  "${ipt[@]}" -A FORWARD -m conntrack --ctstate NEW
  case $class in
    open) ;;
    full-cone) full_cone_nat ;;
    restricted-cone)
      full_cone_nat
      # Only from addresses this internal endpoint has sent to, from any of their ports. The set
      # is keyed by the internal endpoint too: a client with two sockets (as `stun` has) opens
      # the filter for each socket on its own, as a NAT's mapping does.
      in_ns "$router_ns" ipset create contacted hash:ip,port,ip
      "${ipt[@]}" -A FORWARD -i lan -o wan -p udp -j SET --add-set contacted dst,src,src
      "${ipt[@]}" -A FORWARD -i wan -o lan -p udp -m set --match-set contacted src,dst,dst -j ACCEPT
      "${ipt[@]}" -A FORWARD -i wan -o lan -j DROP
      ;;
    port-restricted)
      "${ipt[@]}" -t nat -A POSTROUTING -o wan -j MASQUERADE
      ;;
    symmetric)
      "${ipt[@]}" -t nat -A POSTROUTING -o wan -j MASQUERADE --random-fully
      ;;
    udp-blocked)
      # Each server answers each flow once (the answer to discovery), then nothing more gets
      # through; from its other address or port, which no flow was opened to, nothing ever does.
      # Counted per flow by conntrack, so runs side by side do not share one answer, and a reply
      # lost on the way (dropped before conntrack counts it) does not use it up. Under a full
      # cone NAT, so that only this rule stops the rest: without it every test would be answered.
      # Both servers alike: a run whose discovery never hears A (under loss) tests through B.
      full_cone_nat
      local primary alternate
      for primary in "$a_primary" "$b_primary"; do
        alternate=$a_alternate
        [[ $primary == "$b_primary" ]] && alternate=$b_alternate
        "${ipt[@]}" -A FORWARD -i wan -s "$alternate" -j DROP
        "${ipt[@]}" -A FORWARD -i wan -s "$primary" -m conntrack --ctdir ORIGINAL -j DROP
        "${ipt[@]}" -A FORWARD -i wan -s "$primary" -m connbytes --connbytes 2: \
          --connbytes-dir reply --connbytes-mode packets -j DROP
      done
      ;;
    no-server)
      "${ipt[@]}" -t nat -A POSTROUTING -o wan -j MASQUERADE
      "${ipt[@]}" -A FORWARD -p udp --dport "$stun_port:$stun_alternate_port" -j DROP
      "${ipt[@]}" -A FORWARD -p udp --sport "$stun_port:$stun_alternate_port" -j DROP
      ;;
    *) die "unknown class $class" ;;
  esac
}

# Random loss, each way: every datagram that reaches the router from either side is dropped with
# probability lab_loss percent, before conntrack or any class rule sees it.
lab_loss=${ZELVO_LAB_LOSS:-0}
apply_loss() {
  ((lab_loss > 0)) || return 0
  local probability
  probability=$(awk -v p="$lab_loss" 'BEGIN { printf "%.4f", p / 100 }')
  in_ns "$router_ns" iptables -w -t raw -A PREROUTING -p udp \
    -m statistic --mode random --probability "$probability" -j DROP
}

# A delayed path between the router and the internet: round trip lab_delay ms, half each way.
# The kernel here has no netem, so the frames go through user space: each side's wan is the tap
# of a VDE switch of its own, and wirefilter between the two switches holds every frame. All three
# run inside the lab's namespaces, so removing those ends them; their sockets are in the lab's
# work directory, unique to the run and the lab.
lab_delay=${ZELVO_LAB_DELAY:-0}
delay_socket=""
delayed_wan_link() {
  [[ $lab_delay =~ ^[0-9]+$ ]] || die "the lab's delay must be a count of milliseconds"
  local dir=$workdir/vde-$lab_count
  mkdir "$dir"
  in_ns "$router_ns" vde_switch -s "$dir/router.sw" -t wan -d -p "$dir/router.pid"
  in_ns "$internet_ns" vde_switch -s "$dir/internet.sw" -t wan -d -p "$dir/internet.pid"
  wait_for_path "$dir/router.sw/ctl" "$dir/internet.sw/ctl"
  delay_socket=$dir/wirefilter.mgmt
  in_ns "$router_ns" wirefilter -v "$dir/router.sw:$dir/internet.sw" -d "$((lab_delay / 2))" \
    -M "$delay_socket" --daemon --pidfile "$dir/wirefilter.pid"
  wait_for_path "$delay_socket"
  ip -n "$router_ns" link show wan >/dev/null 2>&1 || die "VDE made no wan in $router_ns"
  ip -n "$internet_ns" link show wan >/dev/null 2>&1 || die "VDE made no wan in $internet_ns"
}

# wait_for_path PATH...: a daemon's socket appears a moment after it forks.
wait_for_path() {
  local path tries
  for path in "$@"; do
    for ((tries = 0; tries < 100; tries++)); do
      [[ -e $path ]] && break
      sleep 0.02
    done
    [[ -e $path ]] || die "$path did not appear"
  done
}

# The delay is changed through wirefilter's management socket, which speaks lines of text.
# lab_set_delay RTT_MS [AFTER_MS]: the path's round trip becomes RTT_MS, AFTER_MS milliseconds
# from once the socket is open; run in the background, it first prints "ready", so that what it
# is timed against can start right then. Frames already held keep the delay they were given.
lab_set_delay() {
  [[ -n $delay_socket ]] || die "lab_set_delay without a delayed lab (ZELVO_LAB_DELAY)"
  python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(5)
s.connect(sys.argv[1])
def prompt():
    text = b""
    while not text.endswith(b"$ "):
        more = s.recv(4096)
        if not more:
            sys.exit(1)
        text += more
    return text
prompt()
print("ready", flush=True)
time.sleep(int(sys.argv[3]) / 1000)
s.sendall(b"delay %d\n" % (int(sys.argv[2]) // 2))
sys.exit(0 if b"Success" in prompt() else 1)
' "$delay_socket" "$1" "${2:-0}" || die "wirefilter refused the delay $1"
}

# One fixed public address for the client, and every datagram that reaches it goes in.
full_cone_nat() {
  local -a ipt=(in_ns "$router_ns" iptables -w)
  "${ipt[@]}" -t nat -A POSTROUTING -o wan -s "$client_private" -j SNAT --to-source "$router_wan"
  "${ipt[@]}" -t nat -A PREROUTING -i wan -d "$router_wan" -p udp -j DNAT \
    --to-destination "$client_private"
}

# Builds a fresh lab for CLASS: three namespaces, two servers, the router's rules, the hosts file.
lab_up() {
  local class=$1
  lab_count=$((lab_count + 1))
  local base="$run_tag-$lab_count"
  client_ns=$base-client router_ns=$base-router internet_ns=$base-internet
  stund_pids=() delay_socket=""
  make_namespace "$client_ns"
  make_namespace "$router_ns"
  make_namespace "$internet_ns"

  ip -n "$router_ns" link add name lan type veth peer name eth0 netns "$client_ns"
  if ((lab_delay > 0)); then
    delayed_wan_link
  else
    ip -n "$router_ns" link add name wan type veth peer name wan netns "$internet_ns"
  fi

  local client_address router_lan prefix
  if [[ $class == open ]]; then
    client_address=$client_public router_lan=$router_lan_public prefix=25
  else
    client_address=$client_private router_lan=$router_lan_private prefix=24
  fi
  ip -n "$client_ns" addr add "$client_address/$prefix" dev eth0
  ip -n "$client_ns" link set eth0 up
  ip -n "$client_ns" route add default via "$router_lan"

  ip -n "$router_ns" addr add "$router_lan/$prefix" dev lan
  ip -n "$router_ns" addr add "$router_wan/25" dev wan
  ip -n "$router_ns" link set lan up
  ip -n "$router_ns" link set wan up
  ip -n "$router_ns" route add default via "$internet_wan"
  in_ns "$router_ns" sysctl -qw net.ipv4.ip_forward=1

  # The internet knows no way back to the private range: only translated datagrams get answers.
  ip -n "$internet_ns" addr add "$internet_wan/25" dev wan
  local address
  for address in "$a_primary" "$a_alternate" "$b_primary" "$b_alternate"; do
    ip -n "$internet_ns" addr add "$address/32" dev wan
  done
  ip -n "$internet_ns" link set wan up
  if [[ $class == open ]]; then
    ip -n "$internet_ns" route add "$client_public_net" via "$router_wan"
  fi

  apply_class_rules "$class"
  apply_loss

  # Name look-ups must stay inside the hosts file: any DNS query is counted here and dropped.
  in_ns "$client_ns" iptables -w -A OUTPUT -p udp --dport 53 -j DROP
  in_ns "$client_ns" iptables -w -A OUTPUT -p tcp --dport 53 -j DROP

  write_hosts_file
  start_stund "$a_primary" "$a_alternate" a
  start_stund "$b_primary" "$b_alternate" b
  wait_for_stund
  check_name_resolution
}

# Root and the lab's tools, checked before anything is made.
lab_check_host() {
  [[ $(id -u) -eq 0 ]] || die "must run as root (network namespaces and iptables)"
  local tool
  for tool in ip iptables ipset conntrack stund stun ss getent timeout; do
    command -v "$tool" >/dev/null || die "$tool is missing: run tools/install-deps lab"
  done
  if ((lab_delay > 0)); then
    for tool in vde_switch wirefilter python3; do
      command -v "$tool" >/dev/null || die "$tool is missing: run tools/install-deps lab"
    done
  fi
}

# Before the first lab_up: the built-in names, a work directory, and the traps that take every
# lab down again on any way out.
lab_begin() {
  read_builtin_servers
  workdir=$(mktemp -d /tmp/nat-lab.XXXXXX)
  trap teardown EXIT
  trap 'echo "nat-lab: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}

lab_down() {
  local ns
  for ns in "$client_ns" "$router_ns" "$internet_ns"; do remove_namespace "$ns"; done
  wait "${stund_pids[@]}" 2>/dev/null || true
  rm -rf -- "/etc/netns/$client_ns"
}

dead_first_name=dead-first.zelvo.test

# `ip netns exec` binds /etc/netns/NAME/hosts over /etc/hosts for whatever runs in the namespace.
write_hosts_file() {
  if [[ ! -d /etc/netns ]]; then
    mkdir /etc/netns
    made_etc_netns=1
  fi
  local dir=/etc/netns/$client_ns
  mkdir "$dir"
  made_netns_dirs+=("$dir")
  local -a addresses=("$a_primary" "$b_primary" "${silent_addresses[@]}")
  {
    echo "127.0.0.1 localhost"
    echo "::1 localhost"
    # Wine looks up the machine's own name; it must not go to DNS either.
    echo "127.0.1.1 $(hostname)"
    local i
    for i in "${!builtin_servers[@]}"; do
      echo "${addresses[$i]} ${builtin_servers[$i]%:*}"
    done
    # A name whose first address is silent and whose second is server A.
    echo "${silent_addresses[0]} $dead_first_name"
    echo "$a_primary $dead_first_name"
  } >"$dir/hosts"
}

check_name_resolution() {
  local -a addresses=("$a_primary" "$b_primary" "${silent_addresses[@]}")
  local i host got
  for i in "${!builtin_servers[@]}"; do
    host=${builtin_servers[$i]%:*}
    got=$(in_ns "$client_ns" getent ahosts "$host" | awk 'NR == 1 {print $1}')
    [[ $got == "${addresses[$i]}" ]] || die "in the client namespace $host resolves to" \
      "'$got', not ${addresses[$i]}: /etc/nsswitch.conf must look in files first for hosts"
  done
}

dns_queries_sent() {
  in_ns "$client_ns" iptables -w -n -v -x -L OUTPUT | awk '/dpt:53/ {sum += $1} END {print sum + 0}'
}

# The public endpoint the router gave the client's flow to SERVER (a primary address), as
# "address:port" (the reply direction's destination), then the client's own port; nothing if the
# router saw no such flow.
router_mapping() {
  local server=$1 lines
  lines=$(in_ns "$router_ns" conntrack -L -p udp --orig-dst "$server" --orig-port-dst "$stun_port" \
    2>/dev/null || true)
  if (($(grep -c . <<<"$lines") > 1)); then
    echo "several flows to $server:$stun_port: $lines" >&2
    return 1
  fi
  # udp 17 29 src=C dst=A sport=P dport=3478 [UNREPLIED] src=A dst=M sport=3478 dport=Q ...
  awk '{
    n = 0
    for (i = 1; i <= NF; i++) {
      if ($i ~ /^sport=/ && n == 1 && !own) own = substr($i, 7)
      if ($i ~ /^dst=/) { n++; if (n == 2) address = substr($i, 5) }
      if ($i ~ /^dport=/ && n == 2) { print address ":" substr($i, 7), own; exit }
    }
  }' <<<"$lines"
}

# ---------------------------------------------------------------------------------------------
# Runs and checks.

now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((t / 1000))
}

declare -A table
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# One front end in a fresh lab of CLASS: whole log, status, no DNS.
check_frontend() {
  local class=$1 frontend=$2
  local label="${class_title[$class]} / ${frontend_title[$frontend]}"
  local out=$workdir/$class-$frontend.out err=$workdir/$class-$frontend.err
  local status=0 started

  lab_up "$class"
  started=$(now_ms)
  "run_${frontend//-/_}" "$client_ns" >"$out" 2>"$err" || status=$?
  local took=$(($(now_ms) - started))
  local mapping mapped own_port to_b dns
  mapping=$(router_mapping "$a_primary") || mapping="?"
  read -r mapped own_port <<<"$mapping"
  mapping=$(router_mapping "$b_primary") || mapping="?"
  to_b=${mapping%% *}
  dns=$(dns_queries_sent)
  lab_down

  local verdict ok=1
  verdict=$(verdict_of_log "$out")
  expected_log "$class" "$mapped" >"$workdir/expected"
  if ! diff -u --label expected --label "$frontend" "$workdir/expected" "$out" >"$workdir/d"; then
    fail "$label: the log differs from the expected one:"
    cat "$workdir/d"
    ok=0
  fi
  local want_status
  if [[ ${frontend_kind[$frontend]} == console ]]; then
    want_status=$(expected_status "$class")
  else
    want_status=0
  fi
  if [[ $status != "$want_status" ]]; then
    fail "$label: exit status $status, expected $want_status"
    ok=0
  fi
  if [[ ${frontend_kind[$frontend]} == console && -s $err ]]; then
    fail "$label: wrote to standard error:"
    cat "$err"
    ok=0
  elif ((!ok)) && [[ -s $err ]]; then
    echo "standard error:"
    cat "$err"
  fi
  if ((dns != 0)); then
    fail "$label: $dns DNS queries left the client namespace"
    ok=0
  fi
  if ((ok)); then
    table[$class,$frontend]=$verdict
    local seen=""
    if [[ -n $own_port ]]; then
      seen="; port $own_port mapped to $mapped toward A, ${to_b:-nothing} toward B"
    fi
    printf 'ok   %-44s %-22s status %s, %d.%01d s%s\n' "$label" "$verdict" "$status" \
      $((took / 1000)) $((took % 1000 / 100)) "$seen"
  else
    table[$class,$frontend]="$verdict (FAIL)"
  fi
}

# Debian's `stun` client in a fresh lab of CLASS: its view must agree with the class.
check_with_stun_client() {
  local class=$1
  local label="${class_title[$class]} / stun (peer)"
  local out=$workdir/$class-stun.out status=0 dns
  lab_up "$class"
  timeout "$run_time_limit" \
    ip netns exec "$client_ns" stun "${builtin_servers[0]%:*}" >"$out" 2>&1 || status=$?
  dns=$(dns_queries_sent)
  lab_down
  ((dns == 0)) || fail "$label: $dns DNS queries left the client namespace"

  local said view want
  said=$(sed -n 's/^Primary: //p' "$out" | tr -d '\t')
  view=$(stun_view "$said")
  want=$(stun_expected_view "$class")
  if [[ $view == "$want" ]]; then
    table[$class,stun]=$view
    printf 'ok   %-44s %-22s says "%s", returns %s\n' "$label" "$view" "$said" "$status"
  else
    table[$class,stun]="$view (FAIL)"
    fail "$label: stun says '$said' (status $status), which is not $want:"
    cat "$out"
  fi
}

# A symmetric NAT seen through one server only: the second view of the mapping goes to the other
# address that server names, so the verdict is still Symmetric.
check_one_server_symmetric() {
  local label="Symmetric, one --server / ${frontend_title[linux-console]}"
  local out=$workdir/one-server.out status=0
  lab_up symmetric
  timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
    --classic --lang zh --server "${builtin_servers[0]}" >"$out" 2>&1 || status=$?
  lab_down
  local verdict
  verdict=$(verdict_of_log "$out")
  if [[ $verdict == Symmetric && $status == 0 ]]; then
    printf 'ok   %-44s %-22s status %s\n' "$label" "$verdict" "$status"
  else
    fail "$label: $verdict, status $status:"
    cat "$out"
  fi
}

# A resolver that never answers: the client's resolv.conf names the router's LAN address, where
# every DNS query is dropped, and its hosts file lacks the servers' names, so glibc asks DNS
# (nsswitch must say so). The run must end "no server" within about one window, not after the
# resolver's own 10 s a name, and say that name resolution timed out; the report says it too.
check_silent_resolver() {
  local label="no server, silent resolver / ${frontend_title[linux-console]}"
  grep -Eq '^hosts:.*\bdns\b' /etc/nsswitch.conf ||
    die "/etc/nsswitch.conf does not ask DNS for hosts, so a silent resolver cannot be tested"
  lab_up port-restricted
  local dir=/etc/netns/$client_ns
  printf '127.0.0.1 localhost\n::1 localhost\n' >"$dir/hosts"
  echo "nameserver $router_lan_private" >"$dir/resolv.conf"
  # Counted as they leave, dropped where they arrive, so the resolver waits rather than failing.
  local -a client_ipt=(in_ns "$client_ns" iptables -w)
  "${client_ipt[@]}" -F OUTPUT
  "${client_ipt[@]}" -A OUTPUT -p udp --dport 53
  "${client_ipt[@]}" -A OUTPUT -p tcp --dport 53
  in_ns "$router_ns" iptables -w -A INPUT -p udp --dport 53 -j DROP
  in_ns "$router_ns" iptables -w -A INPUT -p tcp --dport 53 -j DROP

  local out=$workdir/resolver.out err=$workdir/resolver.err status=0 started took dns ok=1
  started=$(now_ms)
  run_linux_console "$client_ns" >"$out" 2>"$err" || status=$?
  took=$(($(now_ms) - started))
  local verbose_err=$workdir/resolver-verbose.err report=$workdir/resolver-report.json
  timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
    --classic --lang en --verbose >/dev/null 2>"$verbose_err" || true
  local report_err=$workdir/resolver-report.err check_err=$workdir/resolver-check.err
  local report_took check_took
  started=$(now_ms)
  timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
    --report --no-router --json --lang en >"$report" 2>"$report_err" || true
  report_took=$(($(now_ms) - started))
  started=$(now_ms)
  timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
    --check-servers --lang en >/dev/null 2>"$check_err" || true
  check_took=$(($(now_ms) - started))
  dns=$(dns_queries_sent)
  lab_down

  expected_log no-server "" >"$workdir/expected"
  if ! diff -u --label expected --label output "$workdir/expected" "$out"; then
    fail "$label: the log differs from the expected one"
    ok=0
  fi
  [[ $status == 3 ]] || { fail "$label: exit status $status, expected 3"; ok=0; }
  # One window of 2.5 s and the time to start; the resolver alone would take 50 s.
  ((took < 4500)) || { fail "$label: took $took ms, more than one window"; ok=0; }
  ((dns > 0)) || { fail "$label: no DNS query left the client, so no resolver was asked"; ok=0; }
  if ! grep -q "域名解析超时" "$err"; then
    fail "$label: standard error does not say that name resolution timed out:"
    cat "$err"
    ok=0
  fi
  if ! grep -q "cannot resolve (lookup .*: name resolution timed out)" "$verbose_err"; then
    fail "$label: --verbose does not say that name resolution timed out:"
    cat "$verbose_err"
    ok=0
  fi
  if ! grep -q '"name resolution timed out: ' "$report"; then
    fail "$label: the report's reasons do not say that name resolution timed out:"
    cat "$report"
    ok=0
  fi
  # The report and --check-servers say it on standard error too, in one line, within one window.
  local mode mode_err mode_took
  for mode in report check-servers; do
    mode_err=$report_err mode_took=$report_took
    [[ $mode == report ]] || mode_err=$check_err mode_took=$check_took
    if [[ $(grep -c "name resolution timed out" "$mode_err") != 1 ]]; then
      fail "$label: --$mode's standard error does not say once that name resolution timed out:"
      cat "$mode_err"
      ok=0
    fi
    ((mode_took < 4500)) || { fail "$label: --$mode took $mode_took ms, more than one window"; ok=0; }
  done
  if ((ok)); then
    printf 'ok   %-44s %-22s status %s, %d.%01d s, %s DNS queries dropped\n' "$label" \
      "no server" "$status" $((took / 1000)) $((took % 1000 / 100)) "$dns"
  fi
}

# No network at all: a namespace with its loopback only. The run ends at once, "no server" in
# its log as always, and says on standard error that there is no network, not a firewall.
check_offline() {
  local label="no server, no network / ${frontend_title[linux-console]}"
  local ns=$run_tag-offline out=$workdir/offline.out err=$workdir/offline.err status=0
  make_namespace "$ns"
  local dir=/etc/netns/$ns
  mkdir "$dir"
  made_netns_dirs+=("$dir")
  printf '127.0.0.1 localhost\n::1 localhost\n' >"$dir/hosts"
  echo "nameserver $router_lan_private" >"$dir/resolv.conf"
  local started took report=$workdir/offline-report.json ok=1
  started=$(now_ms)
  run_linux_console "$ns" >"$out" 2>"$err" || status=$?
  took=$(($(now_ms) - started))
  timeout "$run_time_limit" ip netns exec "$ns" "${frontend_binary[linux-console]}" \
    --report --no-router --json --lang en >"$report" 2>/dev/null || true
  remove_namespace "$ns"
  rm -rf -- "$dir"

  expected_log no-server "" >"$workdir/expected"
  if ! diff -u --label expected --label output "$workdir/expected" "$out"; then
    fail "$label: the log differs from the expected one"
    ok=0
  fi
  [[ $status == 3 ]] || { fail "$label: exit status $status, expected 3"; ok=0; }
  ((took < 4500)) || { fail "$label: took $took ms, more than one window"; ok=0; }
  if ! grep -q "^zelvo-nat: 无网络: " "$err"; then
    fail "$label: standard error does not say there is no network:"
    cat "$err"
    ok=0
  fi
  if ! grep -q '"no network: ' "$report"; then
    fail "$label: the report's reasons do not say there is no network:"
    cat "$report"
    ok=0
  fi
  if ((ok)); then
    printf 'ok   %-44s %-22s status %s, %d.%01d s\n' "$label" "no server" "$status" \
      $((took / 1000)) $((took % 1000 / 100))
  fi
}

# A restricted cone NAT with a second server on the primary's other address (one operator's two
# names): discovery must not send there before Test 2, or the NAT would let Test 2's answer in
# and the verdict read Full Cone.
check_restricted_second_on_other_address() {
  local label="Restricted Cone, 2nd server on A's other IP / ${frontend_title[linux-console]}"
  local out=$workdir/restricted-alias.out err=$workdir/restricted-alias.err status=0 mapping
  lab_up restricted-cone
  timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
    --classic --lang zh --server "${builtin_servers[0]}" --server "$a_alternate:$stun_port" \
    >"$out" 2>"$err" || status=$?
  mapping=$(router_mapping "$a_primary") || mapping="?"
  lab_down
  expected_log restricted-cone "${mapping%% *}" >"$workdir/expected"
  if diff -u --label expected --label linux-console "$workdir/expected" "$out" >"$workdir/d" &&
    [[ $status == 0 && ! -s $err ]]; then
    printf 'ok   %-44s %-22s status %s\n' "$label" "$(verdict_of_log "$out")" "$status"
  else
    fail "$label: status $status:"
    cat "$workdir/d" "$err"
  fi
}

# A name whose first address never answers and whose second is server A: --check-servers and the
# report try both within the one window, and A answers for the name.
check_dead_first_address() {
  local label="Full Cone, a name's first address dead / ${frontend_title[linux-console]}"
  local check=$workdir/dead-first-check.json report=$workdir/dead-first-report.json ok=1 got
  lab_up full-cone
  timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
    --check-servers --json --server "$dead_first_name:$stun_port" >"$check" 2>/dev/null || true
  timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
    --report --no-router --json --server "$dead_first_name:$stun_port" \
    --server "${builtin_servers[1]}" >"$report" 2>/dev/null || true
  lab_down
  got=$(jq -r '.servers[0] | "\(.reachable) \(.endpoint)"' "$check" 2>/dev/null) || got="?"
  [[ $got == "true $a_primary:$stun_port" ]] ||
    { fail "$label: --check-servers gave '$got', not 'true $a_primary:$stun_port'"; ok=0; }
  got=$(jq -r '"\(.verdict) \(.servers[0].name) \(.servers[0].endpoint)"' "$report" 2>/dev/null) ||
    got="?"
  [[ $got == "full-cone $dead_first_name:$stun_port $a_primary:$stun_port" ]] ||
    { fail "$label: the report gave '$got'"; ok=0; }
  if ((ok)); then
    printf 'ok   %-44s %-22s %s\n' "$label" "Full Cone" "A answered for the name"
  fi
}

# ---------------------------------------------------------------------------------------------
# Through a SOCKS5 proxy in the internet namespace, behind the port-restricted NAT: Dante relays
# UDP from one outside socket an association and lets in replies from anyone (a full cone at its
# own address); microsocks relays no UDP at all, and asks for a login when given one.

dante_port=1080
microsocks_port=1081
microsocks_login_port=1082
local_proxy_port=7890
proxy_password=lab-secret-7f3a  # must never show in any output

# write_dante_config NAME NAMESPACE'S-ADDRESS LISTEN-ADDRESS PORT
write_dante_config() {
  cat >"$workdir/$1.conf" <<CONF
logoutput: $workdir/$1.log
internal: $3 port = $4
external: $2
socksmethod: none
clientmethod: none
user.privileged: root
user.unprivileged: nobody
# Dante connects a relay's outside socket to the only destination a client has sent to, which
# filters every other sender out; the lab's proxy is the open kind games ask about.
udp.connectdst: no
client pass { from: 0.0.0.0/0 to: 0.0.0.0/0 }
socks pass { from: 0.0.0.0/0 to: 0.0.0.0/0 command: udpassociate }
socks pass { from: 0.0.0.0/0 to: 0.0.0.0/0 command: udpreply }
CONF
}

start_proxies() {
  write_dante_config danted "$internet_wan" "$internet_wan" "$dante_port"
  in_ns "$internet_ns" danted -f "$workdir/danted.conf" -p "$workdir/danted.pid" \
    >"$workdir/danted.out" 2>&1 &
  # A proxy client on this computer, as Clash or V2Ray run, whose exit is the local network.
  write_dante_config danted-local "$client_private" 127.0.0.1 "$local_proxy_port"
  in_ns "$client_ns" danted -f "$workdir/danted-local.conf" -p "$workdir/danted-local.pid" \
    >"$workdir/danted-local.out" 2>&1 &
  in_ns "$internet_ns" microsocks -i "$internet_wan" -p "$microsocks_port" \
    >"$workdir/microsocks.log" 2>&1 &
  in_ns "$internet_ns" microsocks -i "$internet_wan" -p "$microsocks_login_port" \
    -u zelvo -P right-one >"$workdir/microsocks-login.log" 2>&1 &
  local tries port bound
  for ((tries = 0; tries < 100; tries++)); do
    bound=0
    for port in "$dante_port" "$microsocks_port" "$microsocks_login_port"; do
      in_ns "$internet_ns" ss -Hltn | awk '{print $4}' | grep -qx "$internet_wan:$port" &&
        bound=$((bound + 1))
    done
    in_ns "$client_ns" ss -Hltn | awk '{print $4}' | grep -qx "127.0.0.1:$local_proxy_port" &&
      bound=$((bound + 1))
    ((bound == 4)) && return 0
    sleep 0.05
  done
  die "the proxies did not listen in time: $(cat "$workdir"/danted.* "$workdir"/microsocks*.log)"
}

# proxy_run NAME [ENV...] -- ARGS...: the Linux console in the client namespace, its output in
# NAME.out / NAME.err and its status in proxy_status.
proxy_run() {
  local name=$1
  shift
  local -a environment=()
  while [[ $1 != -- ]]; do
    environment+=("$1")
    shift
  done
  shift
  proxy_status=0
  timeout "$run_time_limit" ip netns exec "$client_ns" env "${environment[@]}" \
    "${frontend_binary[linux-console]}" "$@" >"$workdir/$name.out" 2>"$workdir/$name.err" ||
    proxy_status=$?
}

proxy_check() {
  local label=$1 ok=$2 name=$3
  if ((ok)) && ! grep -q -- "$proxy_password" "$workdir/$name.out" "$workdir/$name.err"; then
    printf 'ok   %-44s status %s\n' "Port-Restricted, $label" "$proxy_status"
  else
    fail "Port-Restricted, $label: status $proxy_status:"
    cat "$workdir/$name.out" "$workdir/$name.err"
  fi
}

# A server name only the proxy's side can resolve: in the internet namespace's hosts file (where
# Dante runs), not the client's, whose resolver is one that refuses at once.
proxy_only_name=proxy-only.zelvo.test

write_proxy_only_name() {
  local dir=/etc/netns/$internet_ns
  mkdir "$dir"
  made_netns_dirs+=("$dir")
  printf '127.0.0.1 localhost\n::1 localhost\n%s %s\n' "$a_primary" "$proxy_only_name" \
    >"$dir/hosts"
  echo "nameserver 127.0.0.1" >"/etc/netns/$client_ns/resolv.conf"
}

# socks5h:// sends the name to the proxy, and not one DNS query leaves the client; socks5:// asks
# the client's own resolver, which cannot answer, and the report's reason names the name.
check_proxy_resolves() {
  local dante=$1 ok got queries
  local -a client_ipt=(in_ns "$client_ns" iptables -w)
  "${client_ipt[@]}" -A OUTPUT -p udp --dport 53
  "${client_ipt[@]}" -A OUTPUT -p tcp --dport 53
  proxy_run dante-h -- --json --proxy "socks5h://$internet_wan:$dante_port" \
    --server "$proxy_only_name:$stun_port"
  queries=$("${client_ipt[@]}" -L OUTPUT -vnx | awk '$0 ~ /dpt:53/ {n += $1} END {print n + 0}')
  got=$(jq -r '[.verdict, .mapped, .proxy.url] | map(tostring) | join(" ")' \
    "$workdir/dante-h.out" 2>/dev/null) || got=""
  ok=0
  [[ $proxy_status == 0 && $queries == 0 && $got == "full-cone $internet_wan:"* &&
    $got == *" socks5h://$internet_wan:$dante_port" ]] && ok=1
  proxy_check "socks5h://, a name only dante resolves: full cone" "$ok" dante-h

  proxy_run dante-h-classic -- --classic --lang en --proxy "socks5h://$internet_wan:$dante_port" \
    --server "$proxy_only_name:$stun_port"
  ok=0
  [[ $proxy_status == 0 ]] && grep -q "Full Cone" "$workdir/dante-h-classic.out" && ok=1
  proxy_check "socks5h://, --classic: full cone" "$ok" dante-h-classic

  proxy_run dante-named -- --lang en --proxy "$dante" --server "$proxy_only_name:$stun_port"
  # The same count shows the lookup this run made, so the count of none above means none.
  queries=$("${client_ipt[@]}" -L OUTPUT -vnx | awk '$0 ~ /dpt:53/ {n += $1} END {print n + 0}')
  ok=0
  [[ $proxy_status == 3 && $queries -gt 0 ]] &&
    grep -q "^Why unknown: no server name resolved (lookup $proxy_only_name: " \
      "$workdir/dante-named.out" && ok=1
  proxy_check "socks5://, the same name: no server, the name said" "$ok" dante-named
}

check_proxies() {
  local tool
  for tool in danted microsocks jq; do
    command -v "$tool" >/dev/null || die "$tool is missing: run tools/install-deps lab"
  done
  lab_up port-restricted
  write_proxy_only_name
  start_proxies
  local dante="socks5://$internet_wan:$dante_port" ok got

  proxy_run direct -- --json --no-router
  got=$(jq -r '[.verdict, (.proxy | tostring)] | join(" ")' "$workdir/direct.out" 2>/dev/null) || got=""
  ok=0
  [[ $proxy_status == 0 && $got == "port-restricted-cone null" ]] && ok=1
  proxy_check "no proxy: port-restricted" "$ok" direct

  proxy_run dante -- --json --verbose --proxy "socks5://zelvo:$proxy_password@$internet_wan:$dante_port"
  got=$(jq -r '[.verdict, .mapped, .proxy.url, (.proxy.relay | test(":")), .hairpinning,
    .tcp] | map(tostring) | join(" ")' "$workdir/dante.out" 2>/dev/null) || got=""
  ok=0
  # Hairpinning and TCP describe the local network, not the proxy's exit: left out.
  [[ $proxy_status == 0 && $got == "full-cone $internet_wan:"* &&
    $got == *" socks5://zelvo@$internet_wan:$dante_port true null null" ]] && ok=1
  proxy_check "through dante: full cone at $internet_wan, no hairpinning or TCP" "$ok" dante

  proxy_run local -- --json --proxy "socks5://127.0.0.1:$local_proxy_port"
  got=$(jq -r '[.verdict, .mapped, .proxy.url] | map(tostring) | join(" ")' \
    "$workdir/local.out" 2>/dev/null) || got=""
  ok=0
  [[ $proxy_status == 0 && $got == "port-restricted-cone $router_wan:"* &&
    $got == *" socks5://127.0.0.1:$local_proxy_port" ]] && ok=1
  proxy_check "through a proxy on 127.0.0.1: the NAT behind it" "$ok" local

  proxy_run dante-classic "ALL_PROXY=$dante" -- --classic --lang en
  ok=0
  grep -q "^Using the proxy $dante from ALL_PROXY" "$workdir/dante-classic.out" &&
    grep -q "Full Cone" "$workdir/dante-classic.out" &&
    grep -q "$internet_wan:" "$workdir/dante-classic.out" && [[ $proxy_status == 0 ]] && ok=1
  proxy_check "ALL_PROXY dante, --classic: full cone" "$ok" dante-classic

  proxy_run dante-check -- --check-servers --json --proxy "$dante"
  got=$(jq -r '[.servers[0].reachable, .servers[0].change_ip, .proxy.url] | map(tostring) |
    join(" ")' "$workdir/dante-check.out" 2>/dev/null) || got=""
  ok=0
  [[ $proxy_status == 0 && $got == "true true $dante" ]] && ok=1
  proxy_check "--check-servers through dante" "$ok" dante-check

  check_proxy_resolves "$dante"

  # --lifetime shares the sockets' relays; a short --max, and Dante's relays never forget.
  proxy_run dante-lifetime -- --lifetime --json --max 10 --proxy "$dante"
  got=$(jq -r '[.lifetime_s.low, .lifetime_s.high, .lifetime_established_s.low, .proxy.url] |
    map(tostring) | join(" ")' "$workdir/dante-lifetime.out" 2>/dev/null) || got=""
  ok=0
  [[ $proxy_status == 0 && $got == "10 null 10 $dante" ]] && ok=1
  proxy_check "--lifetime --max 10 through dante" "$ok" dante-lifetime

  proxy_run microsocks -- --proxy "socks5://$internet_wan:$microsocks_port" --lang en
  ok=0
  [[ $proxy_status == 7 && ! -s $workdir/microsocks.out && $(wc -l <"$workdir/microsocks.err") == 1 ]] &&
    grep -q "relays no UDP" "$workdir/microsocks.err" && ok=1
  proxy_check "through microsocks: no UDP, exit 7" "$ok" microsocks

  proxy_run login -- --verbose --lang en \
    --proxy "socks5://zelvo:$proxy_password@$internet_wan:$microsocks_login_port"
  ok=0
  [[ $proxy_status == 7 ]] && grep -q "refused the username and password" "$workdir/login.err" && ok=1
  proxy_check "microsocks, wrong password: exit 7" "$ok" login

  if [[ -e ${frontend_binary[windows-console]} ]]; then
    local status=0
    run_with_wine "$client_ns" "${frontend_binary[windows-console]}" --classic --lang en \
      --proxy "$dante" >"$workdir/wine-proxy.out" 2>"$workdir/wine-proxy.err" || status=$?
    proxy_status=$status
    ok=0
    [[ $status == 0 ]] && grep -q "Full Cone" "$workdir/wine-proxy.out" &&
      grep -q "$internet_wan:" "$workdir/wine-proxy.out" && ok=1
    proxy_check "Windows console through dante: full cone" "$ok" wine-proxy
    status=0
    run_with_wine "$client_ns" "${frontend_binary[windows-console]}" --classic --lang en \
      --proxy "socks5h://$internet_wan:$dante_port" --server "$proxy_only_name:$stun_port" \
      >"$workdir/wine-proxy-h.out" 2>"$workdir/wine-proxy-h.err" || status=$?
    proxy_status=$status
    ok=0
    [[ $status == 0 ]] && grep -q "Full Cone" "$workdir/wine-proxy-h.out" && ok=1
    proxy_check "Windows console, socks5h://, a name only dante resolves" "$ok" wine-proxy-h
  fi
  lab_down
}

# ---------------------------------------------------------------------------------------------
# Under loss: many runs per class in one lossy lab, side by side, and how many came out right.

loss_runs=${ZELVO_LAB_RUNS:-50}
# Runs at a time: no class keeps state that one run could spoil for another.
loss_parallel=${ZELVO_LAB_PARALLEL:-20}
loss_needed=${ZELVO_LAB_NEEDED:-99}  # percent right, at least
# ZELVO_LAB_LOSS_REPORT=1 counts `--report --json` runs too, beside the classic ones; off by
# default, since a batch of reports costs each class about as long again.
loss_report=${ZELVO_LAB_LOSS_REPORT:-0}
declare -A loss_right
# The report's verdict token for each class. Not UDP Blocked: there each flow gets one answer,
# and each of the report's groups asks from a socket of its own, so it sees another network than
# the classic run's one socket does (the report's lab has its own class for that, udp-once).
declare -A report_verdict=(
  [open]=open-internet [full-cone]=full-cone [restricted-cone]=restricted-cone
  [port-restricted]=port-restricted-cone [symmetric]=symmetric [no-server]=no-server
)

# One run of KIND into BASE.out (and .err), its status into BASE.status; `stun` returns its
# verdict as a status, so no status stops the lab.
loss_run() {
  local kind=$1 base=$2 status=0
  if [[ $kind == zelvo ]]; then
    timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
      --classic --lang zh >"$base.out" 2>"$base.err" || status=$?
  elif [[ $kind == report ]]; then
    timeout "$run_time_limit" ip netns exec "$client_ns" "${frontend_binary[linux-console]}" \
      --report --json >"$base.out" 2>"$base.err" || status=$?
  else
    timeout "$run_time_limit" ip netns exec "$client_ns" stun "${builtin_servers[0]%:*}" \
      >"$base.out" 2>&1 || status=$?
  fi
  echo "$status" >"$base.status"
}

# loss_batch CLASS KIND: KIND "zelvo" runs the Linux console program, "report" its report,
# "stun" Debian's client; prints how many of loss_runs were right.
loss_batch() {
  local class=$1 kind=$2 i right=0 dir=$workdir/loss-$1-$2
  mkdir -p "$dir"
  for ((i = 0; i < loss_runs; i++)); do
    loss_run "$kind" "$dir/$i" &
    if (((i + 1) % loss_parallel == 0)); then wait; fi
  done
  wait
  local want verdict
  for ((i = 0; i < loss_runs; i++)); do
    if [[ $kind == zelvo ]]; then
      verdict=$(verdict_of_log "$dir/$i.out")
      want=${class_title[$class]}
      [[ $verdict == "$want" && $(cat "$dir/$i.status") == $(expected_status "$class") ]] &&
        right=$((right + 1))
    elif [[ $kind == report ]]; then
      verdict=$(jq -r .verdict "$dir/$i.out" 2>/dev/null) || verdict="?"
      [[ $verdict == "${report_verdict[$class]}" &&
        $(cat "$dir/$i.status") == $(expected_status "$class") ]] && right=$((right + 1))
    else
      verdict=$(stun_view "$(sed -n 's/^Primary: //p' "$dir/$i.out" | tr -d '\t')")
      [[ $verdict == "$(stun_expected_view "$class")" ]] && right=$((right + 1))
    fi
  done
  echo "$right"
}

# loss_check CLASS KIND RIGHT: a failure, and the first wrong run, if KIND fell short.
loss_check() {
  local class=$1 kind=$2 right=$3 i verdict want dir=$workdir/loss-$1-$2
  ((right * 100 < loss_needed * loss_runs)) || return 0
  fail "${class_title[$class]} under loss ($kind): $right of $loss_runs right" \
    "($((right * 100 / loss_runs)) %), fewer than $loss_needed %"
  for ((i = 0; i < loss_runs; i++)); do
    if [[ $kind == report ]]; then
      verdict=$(jq -r .verdict "$dir/$i.out" 2>/dev/null) || verdict="?"
      want=${report_verdict[$class]}
    else
      verdict=$(verdict_of_log "$dir/$i.out") want=${class_title[$class]}
    fi
    if [[ $verdict != "$want" ]]; then
      echo "first wrong run:"
      cat "$dir/$i.out" "$dir/$i.err"
      break
    fi
  done
}

loss_main() {
  local class right report_right stun_right
  echo "Under ${lab_loss} % random loss each way through the router, $loss_runs runs per class:"
  for class in "${selected[@]}"; do
    lab_up "$class"
    right=$(loss_batch "$class" zelvo)
    report_right=-
    if ((loss_report)) && [[ -n ${report_verdict[$class]:-} ]]; then
      report_right=$(loss_batch "$class" report)
    fi
    stun_right=$(loss_batch "$class" stun)
    lab_down
    loss_right[$class]="$right $report_right $stun_right"
    loss_check "$class" zelvo "$right"
    [[ $report_right == - ]] || loss_check "$class" report "$report_right"
  done
  echo
  local -a heads=("Linux console")
  ((loss_report)) && heads+=("--report")
  heads+=("stun (peer)")
  printf '%-22s' "class (${lab_loss} % loss)"
  printf ' | %-24s' "${heads[@]}"
  echo
  printf '%s\n' "$(printf -- '-%.0s' $(seq 1 $((22 + 27 * ${#heads[@]}))))"
  local count
  for class in "${selected[@]}"; do
    read -r right report_right stun_right <<<"${loss_right[$class]}"
    printf '%-22s' "${class_title[$class]}"
    printf ' | %-24s' "$right/$loss_runs right ($((right * 100 / loss_runs)) %)"
    if ((loss_report)); then
      if [[ $report_right == - ]]; then
        printf ' | %-24s' "not counted"
      else
        printf ' | %-24s' "$report_right/$loss_runs right ($((report_right * 100 / loss_runs)) %)"
      fi
    fi
    printf ' | %-24s' "$stun_right/$loss_runs right ($((stun_right * 100 / loss_runs)) %)"
    echo
  done
}

print_table() {
  local class frontend
  local -a columns=()
  for frontend in "${frontends[@]}"; do columns+=("${frontend_title[$frontend]}"); done
  columns+=("stun (peer)")
  echo
  printf '%-22s' "class"
  printf ' | %-27s' "${columns[@]}"
  echo
  printf '%s\n' "$(printf -- '-%.0s' $(seq 1 $((22 + 30 * ${#columns[@]}))))"
  for class in "${selected[@]}"; do
    printf '%-22s' "${class_title[$class]}"
    for frontend in "${frontends[@]}" stun; do
      printf ' | %-27s' "${table[$class,$frontend]:-}"
    done
    echo
  done
}

main() {
  lab_check_host
  selected=("$@")
  ((${#selected[@]})) || selected=("${classes[@]}")
  local class frontend
  for class in "${selected[@]}"; do
    [[ -n ${class_title[$class]:-} ]] || die "unknown class '$class' (known: ${classes[*]})"
  done
  lab_begin

  if ((lab_loss > 0)); then
    [[ -e ${frontend_binary[linux-console]} ]] ||
      die "${frontend_binary[linux-console]} is missing: build it first"
    loss_main
    if ((failures)); then
      echo "nat-lab: $failures check(s) failed"
      exit 1
    fi
    echo "nat-lab: every class right in at least $loss_needed % of runs under loss (${SECONDS}s)"
    return 0
  fi

  local -a active=()
  for frontend in "${frontends[@]}"; do
    if [[ -e ${frontend_binary[$frontend]} ]]; then
      active+=("$frontend")
    elif [[ -n ${frontend_required[$frontend]:-} ]]; then
      die "${frontend_binary[$frontend]} is missing: build it first (cmake --build --preset linux)"
    else
      echo "not built: ${frontend_title[$frontend]}" \
        "(${frontend_binary[$frontend]#"$repo"/}), skipped"
    fi
  done

  for class in "${selected[@]}"; do
    for frontend in "${frontends[@]}"; do table[$class,$frontend]="not built"; done
    for frontend in "${active[@]}"; do check_frontend "$class" "$frontend"; done
    check_with_stun_client "$class"
    if [[ $class == symmetric ]]; then check_one_server_symmetric; fi
    if [[ $class == no-server ]]; then
      check_silent_resolver
      check_offline
    fi
    if [[ $class == restricted-cone ]]; then check_restricted_second_on_other_address; fi
    if [[ $class == port-restricted ]]; then check_proxies; fi
    if [[ $class == full-cone ]]; then check_dead_first_address; fi
  done

  print_table
  if ((failures)); then
    echo "nat-lab: $failures check(s) failed"
    exit 1
  fi
  echo "nat-lab: every class gave its verdict on every front end built (${SECONDS}s)"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then main "$@"; fi
