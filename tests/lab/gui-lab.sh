# shellcheck shell=bash
# The window's lab, sourced by tools/test-gui (from bash at the repository's root):
# network namespaces, each with its own view of the built-in STUN servers, in which the Windows
# build runs under Wine on a virtual display. Needs root (ip netns) and a built mingw preset.
#
# Nothing leaves a namespace: each has loopback only, and its hosts file and resolver settings
# (/etc/netns/NAME/, which `ip netns exec` puts over /etc) point every name at loopback or nowhere.

gui_build=build/mingw
gui_prefix=$(realpath -m "$gui_build/wineprefix")
export WINEPREFIX="$gui_prefix" WINEDEBUG=-all
gui_namespaces=()
gui_pids=()

# The host names of the built-in server list, as the detection core has them.
gui_builtin_names() {
  sed -n '/stunServers = {/,/};/p' detect/servers/server_lists.cpp | grep -o '"[A-Za-z0-9.-]*:3478"' |
    tr -d '"' | cut -d: -f1
}

# Undoes everything below; safe to call more than once, and from a trap on any way out.
gui_cleanup() {
  local pid ns
  for pid in "${gui_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  gui_pids=()
  wineserver -k 2>/dev/null || true
  for ns in "${gui_namespaces[@]}"; do
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "/etc/netns/$ns"
  done
  gui_namespaces=()
}

# gui_namespace KIND: makes a namespace and leaves its name in $gui_ns. KIND is one of
#   offline          no name resolves, at once (nothing listens at the resolver's address)
#   silent-resolver  the resolver never answers: its queries vanish on loopback
#   silent-servers   the built-in names are 127.0.0.1, where nothing answers on port 3478
#   stund            the built-in names are 127.0.0.1, where stund answers (second address
#                    127.0.0.2, ports 3478 and 3479)
#   port-restricted  as stund, seen through a port-restricted cone NAT that maps this host to
#                    127.0.0.3: replies come in only from the address and port a request went to
gui_namespace() {
  local kind=$1 ns="zelvo-gui-$$-$1" name
  gui_ns=$ns
  ip netns add "$ns"
  gui_namespaces+=("$ns")
  ip netns exec "$ns" ip link set lo up
  mkdir -p "/etc/netns/$ns"
  printf '127.0.0.1 localhost\n::1 localhost\n' >"/etc/netns/$ns/hosts"
  echo "nameserver 127.0.0.1" >"/etc/netns/$ns/resolv.conf"
  case "$kind" in
    offline) ;;
    silent-resolver)
      ip netns exec "$ns" ip route add 10.9.9.0/24 dev lo
      printf 'nameserver 10.9.9.9\noptions timeout:5 attempts:2\n' >"/etc/netns/$ns/resolv.conf"
      ;;
    silent-servers | stund | port-restricted)
      if [ -z "$(gui_builtin_names)" ]; then
        echo "gui_namespace: no built-in server names found in detect/servers/server_lists.cpp" >&2
        return 1
      fi
      for name in $(gui_builtin_names); do echo "127.0.0.1 $name"; done >>"/etc/netns/$ns/hosts"
      ;;
    *) echo "gui_namespace: unknown kind '$kind'" >&2; return 64 ;;
  esac
  case "$kind" in
    stund | port-restricted) gui_start_stund "$ns" ;;
  esac
  if [ "$kind" = port-restricted ]; then
    ip netns exec "$ns" iptables -t nat -A POSTROUTING -p udp -m multiport --dports 3478,3479 \
      -j SNAT --to-source 127.0.0.3
    ip netns exec "$ns" iptables -A INPUT -p udp -d 127.0.0.3 -m conntrack --ctstate NEW -j DROP
  fi
}

gui_start_stund() {
  local ns=$1 log
  log=$(mktemp)
  ip netns exec "$ns" stund -h 127.0.0.1 -a 127.0.0.2 >"$log" 2>&1 &
  gui_pids+=($!)
  for _ in $(seq 100); do
    if [ "$(ip netns exec "$ns" ss -Huln | grep -c ':347[89] ')" -eq 4 ]; then
      rm -f "$log"
      return 0
    fi
    sleep 0.05
  done
  echo "stund did not start in $ns: $(cat "$log")" >&2
  rm -f "$log"
  return 1
}

# gui_run NAMESPACE COMMAND...: runs a command in the namespace on a virtual display of its own
# (1024 x 768), with Windows programs started as "gui_run NS tools/wine-run PREFIX PROG.exe".
# Wine makes sockets in its server process, so that must start inside the namespace too: a server
# left from a program in another namespace is stopped first. Wine's own helper processes are ended
# before the display goes, so they do not complain about losing it. A command that hangs is ended
# after $GUI_TIME_LIMIT seconds (default 300).
gui_run() {
  local ns=$1
  shift
  wineserver -k 2>/dev/null || true
  ip netns exec "$ns" timeout -k 10 "${GUI_TIME_LIMIT:-300}" xvfb-run -a -s "-screen 0 1024x768x24" \
    sh -c '"$@"; status=$?; wineserver -k 2>/dev/null; exit $status' sh "$@"
}

# gui_driver NAMESPACE ARGS...: the GUI driver against the built zelvo-nat.exe.
gui_driver() {
  local ns=$1 command=$2
  shift 2
  gui_run "$ns" tools/wine-run "$gui_prefix" "$gui_build/tests/gui/gui_driver.exe" "$command" \
    "$(realpath "$gui_build/zelvo-nat.exe")" "$@"
}
