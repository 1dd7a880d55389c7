#!/bin/bash
# The console program as a user runs it, against Debian's stund on loopback (an RFC 3489 server
# on 127.0.0.1 and 127.0.0.2). Usage: console_test.sh PROGRAM [WRAPPER ARGS...]
# The program is run as "$@ ARGS", so a Wine runner can come first.
set -euo pipefail

program=("$@")
# The name the program gives itself: zelvo-nat, or zelvo-nat-cli on Windows.
name=$(basename "${program[-1]}" .exe)
work=$(mktemp -d)
stund_pid=""
cleanup() {
  if [ -n "$stund_pid" ]; then
    kill "$stund_pid" 2>/dev/null || true
    wait "$stund_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# stund reports a busy port only in its output (its exit status is 0 either way): try ports until
# all four of its sockets are up.
start_stund() {
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 40000))
    stund -h 127.0.0.1 -a 127.0.0.2 -p "$port" -o $((port + 1)) >"$work/stund.log" 2>&1 &
    stund_pid=$!
    for _ in $(seq 50); do
      if [ "$(ss -Hulpn "( sport = :$port or sport = :$((port + 1)) )" | grep -c "pid=$stund_pid,")" -eq 4 ]; then
        return 0
      fi
      kill -0 "$stund_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$stund_pid" 2>/dev/null || true
    wait "$stund_pid" 2>/dev/null || true
    stund_pid=""
  done
  fail "stund did not start: $(cat "$work/stund.log")"
}

# Runs the program; its output (CR removed, as Windows ends lines with CR LF) and status land in
# $work/out, $work/err and $status.
run() {
  status=0
  "${program[@]}" "$@" >"$work/out.raw" 2>"$work/err.raw" || status=$?
  sed 's/\r$//' "$work/out.raw" >"$work/out"
  sed 's/\r$//' "$work/err.raw" >"$work/err"
}

expect_output() {
  if ! diff -u "$1" "$work/out"; then fail "output differs (above)"; fi
}

start_stund

# On loopback the server sees our own address: the verdict is Open Internet.
run --server "127.0.0.1:$port"
[ "$status" -eq 0 ] || fail "exit status $status for a verdict: $(cat "$work/out" "$work/err")"
mapped=$(sed -n 's/^\[Test 1\] 完成 -> 映射公网地址: //p' "$work/out")
[[ "$mapped" =~ ^127\.0\.0\.1:[0-9]+$ ]] || fail "unexpected mapped address '$mapped'"
cat >"$work/expected" <<EXPECTED
🚀 开始进行标准的 RFC 3489 NAT 类型检测...
正在连接公网 STUN 服务器...
✓ 已成功连接主服务器: 127.0.0.1:$port
[Test 1] 完成 -> 映射公网地址: $mapped

====================================
检测结果: Open Internet (无 NAT / 纯公网 IP)
====================================
EXPECTED
expect_output "$work/expected"
cp "$work/expected" "$work/expected.open"
echo "ok: verdict against stund"

# Nobody answers on the server's other port 1 below; the IPv6 entry is tried next.
run --server "127.0.0.1:$((port - 1))" --server "[::1]:$((port - 1))"
[ "$status" -eq 3 ] || fail "exit status $status when no server answers"
printf '%s\n' "🚀 开始进行标准的 RFC 3489 NAT 类型检测..." "正在连接公网 STUN 服务器..." \
  "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。" >"$work/expected"
expect_output "$work/expected"
echo "ok: no server reachable"

# The report and the classic run as JSON: one line, one object, exit status as for a verdict.
# Every report here runs with --no-router: this test runs on the machine's own network, whose
# default gateway and multicast it must leave alone.
for mode in report classic; do
  if [ "$mode" = report ]; then run --report --no-router --json --timeout 1 --server "127.0.0.1:$port"
  else run --json --timeout 1 --server "127.0.0.1:$port"; fi
  [ "$status" -eq 0 ] || fail "exit status $status for $mode --json: $(cat "$work/out" "$work/err")"
  [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$mode --json printed more than one line"
  grep -q "^{\"schema\":\"zelvo-nat/1\",\"mode\":\"$mode\",\"verdict\":\"open-internet\"" \
    "$work/out" || fail "$mode --json: $(cat "$work/out")"
done
run --report --no-router --json --server "127.0.0.1:$port"
grep -q '"mapping":"endpoint-independent","filtering":"endpoint-independent"' "$work/out" ||
  fail "--report against stund: $(cat "$work/out")"
grep -q '"router":null,"double_nat":null,"cgnat":null,.*"reasons":\[[^]]*"router: the router part was turned off"' \
  "$work/out" || fail "--report --no-router: the router members are not null with a reason: $(cat "$work/out")"
run --report --no-router --lang zh --timeout 1 --server "127.0.0.1:$port"
grep -qx "路由器 (Router): 未检测 (not probed, 原因见下)" "$work/out" ||
  fail "--report --no-router: no router line in the text: $(cat "$work/out")"
run --check-servers --json --server "127.0.0.1:$port"
[ "$status" -eq 0 ] && grep -q '"reachable":true,.*"change_ip":true,"change_port":true' "$work/out" ||
  fail "--check-servers against stund: $(cat "$work/out")"
echo "ok: --report, --check-servers and --json"

for bad in "bad" "host:" "host:70000" "host:123456789012345678901" "--bogus" "--server" \
  "--timeout=0" "--try-mapping" "--no-router"; do
  case $bad in
    --*) run "$bad" ;;
    *) run --server "$bad" ;;
  esac
  [ "$status" -eq 64 ] || fail "exit status $status for bad argument '$bad'"
  [ ! -s "$work/out" ] || fail "bad argument '$bad' started a run: $(cat "$work/out")"
  head -n1 "$work/err" | grep -q "^$name: " || fail "no clear message for '$bad': $(cat "$work/err")"
  grep -q "^Usage: $name \[OPTION\]\.\.\.$" "$work/err" || fail "no usage for '$bad'"
done
echo "ok: bad arguments"

# A name outside ASCII comes back as typed, in UTF-8 (Windows hands arguments over in UTF-16).
run --server "ŝtun.example:0"
[ "$status" -eq 64 ] || fail "exit status $status for port 0"
head -n1 "$work/err" | grep -qF "invalid server 'ŝtun.example:0': port 0 is not allowed" ||
  fail "non-ASCII argument mangled or reason missing: $(head -n1 "$work/err")"
echo "ok: non-ASCII argument"

# One line-end convention for both streams: CR LF from the Windows program, LF from Linux's.
if [ "$name" = zelvo-nat-cli ]; then end=$'\r'; else end=""; fi
for stream in out err; do
  run --server "host:0"
  [ "$stream" = err ] || run --server="127.0.0.1:$port"
  lines=$(grep -c '' "$work/$stream.raw")
  ended=$(grep -c "$end"$'$' "$work/$stream.raw" || true)
  [ -z "$end" ] && ended=$((lines - $(grep -c $'\r' "$work/$stream.raw" || true)))
  [ "$lines" -gt 1 ] && [ "$ended" -eq "$lines" ] ||
    fail "std$stream mixes line ends: $ended of $lines lines end as expected"
done
echo "ok: line ends"

# --verbose says what each probe did, on stderr only; stdout stays the same lines.
run -v --server="127.0.0.1:$port" --
[ "$status" -eq 0 ] || fail "exit status $status with --verbose"
grep -q "^$name: 127.0.0.1:$port: discovery to 127.0.0.1:$port: reply from" "$work/err" ||
  fail "no discovery line on stderr: $(cat "$work/err")"
grep -q "Test 1 to 127.0.0.1:$port: reply from 127.0.0.1:$port" "$work/err" ||
  fail "no Test 1 line on stderr: $(cat "$work/err")"
diff -q <(grep -v '^\[Test 1\]' "$work/out") <(grep -v '^\[Test 1\]' "$work/expected.open") >/dev/null ||
  fail "--verbose changed stdout: $(cat "$work/out")"
echo "ok: --verbose"

# The help text is made from the manual's source at build time: it must be that text as it stands.
run --help
[ "$status" -eq 0 ] || fail "--help: exit status $status"
sed -n "/^%man-only$/q; /^%/d; s/@PROGRAM@/$name/g; p" "${ZELVO_MANUAL_SOURCE:?}" >"$work/expected"
expect_output "$work/expected"
run --version
if [ "$status" -ne 0 ] || [ "$(cat "$work/out")" != "$name ${ZELVO_EXPECTED_VERSION:?}" ]; then
  fail "--version: status $status, printed $(cat "$work/out")"
fi
echo "ok: --help and --version"
