# shellcheck shell=bash
# What every lab does with network namespaces, sourced by each. The lab sets `lab_name` (its
# messages' prefix) and `made_namespaces=()`; every namespace made here is recorded there, so the
# lab's teardown can remove it, with every process still inside it, on any way out.

die() {
  # shellcheck disable=SC2154 # set by the lab that sources this file
  echo "$lab_name: $*" >&2
  exit 1
}

namespace_alive() {
  ip netns list | awk '{print $1}' | grep -qx -- "$1"
}

# Ends every process still inside the namespace (all of them are the lab's), then the namespace.
remove_namespace() {
  local ns=$1 pid tries
  namespace_alive "$ns" || return 0
  for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -TERM "$pid" 2>/dev/null || true; done
  for ((tries = 0; tries < 50; tries++)); do
    [[ -z $(ip netns pids "$ns" 2>/dev/null) ]] && break
    sleep 0.1
  done
  for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
  ip netns del "$ns" 2>/dev/null || true
}

make_namespace() {
  local ns=$1
  ip netns add "$ns" || die "cannot create network namespace $ns (needs root and namespace support)"
  made_namespaces+=("$ns")
  ip -n "$ns" link set lo up
}

in_ns() {
  local ns=$1
  shift
  ip netns exec "$ns" "$@"
}
