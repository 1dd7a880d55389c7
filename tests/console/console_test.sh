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

# Runs speak UTF-8 and take their language from --lang or the variables a case sets: a C locale
# would make the program write ASCII, and LANGUAGE would choose the words.
export LC_ALL=C.UTF-8
unset LANGUAGE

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

# Any CJK ideograph or full-width form: an English run prints none.
cjk='[\x{2E80}-\x{9FFF}\x{F900}-\x{FAFF}\x{FF00}-\x{FFEF}]'

# check_language LANG WHAT: an English run's output holds no CJK text.
check_language() {
  [ "$1" = en ] || return 0
  if LC_ALL=C.UTF-8 grep -nP "$cjk" "$work/out" "$work/err" >"$work/cjk"; then
    fail "$2 in English prints Chinese: $(cat "$work/cjk")"
  fi
}

# The line after the first rule: the verdict, in the classic log as in the report.
verdict_line() { sed -n '/^=\+$/{n;p;q}' "$work/out"; }

start_stund
server="127.0.0.1:$port"

# The window's log, byte for byte, in a Chinese --classic run. On loopback the server sees our own
# address: the verdict is Open Internet.
run --classic --lang zh --server "$server"
[ "$status" -eq 0 ] || fail "exit status $status for a verdict: $(cat "$work/out" "$work/err")"
mapped=$(sed -n 's/^\[Test 1\] 完成 -> 映射公网地址: //p' "$work/out")
[[ "$mapped" =~ ^127\.0\.0\.1:[0-9]+$ ]] || fail "unexpected mapped address '$mapped'"
cat >"$work/expected" <<EXPECTED
🚀 开始进行标准的 RFC 3489 NAT 类型检测...
正在连接公网 STUN 服务器...
✓ 已成功连接主服务器: $server
[Test 1] 完成 -> 映射公网地址: $mapped

====================================
检测结果: Open Internet (无 NAT / 纯公网 IP)
====================================
EXPECTED
expect_output "$work/expected"
cp "$work/expected" "$work/expected.open"
echo "ok: classic verdict against stund"

# The same run in English: the same lines, in English only.
run --classic --lang en --server "$server"
[ "$status" -eq 0 ] || fail "exit status $status in English: $(cat "$work/out" "$work/err")"
grep -qx "Result: Open Internet (no NAT, a public IP)" "$work/out" ||
  fail "no English verdict line: $(cat "$work/out")"
[ "$(wc -l <"$work/out")" -eq "$(wc -l <"$work/expected.open")" ] ||
  fail "the English run says more or less than the Chinese one: $(cat "$work/out")"
! grep -qP '[\x{2E80}-\x{9FFF}\x{FF00}-\x{FFEF}]' "$work/out" ||
  fail "CJK in the English run: $(cat "$work/out")"
cp "$work/out" "$work/expected.open.en"
echo "ok: verdict in English"

# Nobody answers on the server's other port 1 below; the IPv6 entry is tried next.
run --classic --lang zh --server "127.0.0.1:$((port - 1))" --server "[::1]:$((port - 1))"
[ "$status" -eq 3 ] || fail "exit status $status when no server answers"
printf '%s\n' "🚀 开始进行标准的 RFC 3489 NAT 类型检测..." "正在连接公网 STUN 服务器..." \
  "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。" >"$work/expected"
expect_output "$work/expected"
echo "ok: no server reachable"

# Each mode in each language. Every report here runs with --no-router: this test runs on the
# machine's own network, whose default gateway and multicast it must leave alone.
# A row: LANGUAGE MODE ARGS...; MODE names the check below.
modes=(
  "report --no-router --timeout 1"
  "report --report --no-router --timeout 1"
  "classic --classic"
  "json-report --json --no-router --timeout 1"
  "json-classic --classic --json --timeout 1"
  "json-check-servers --check-servers --json --timeout 1"
  "quiet-report -q --no-router --timeout 1"
  "quiet-classic --classic --quiet"
  "quiet-json -q --classic --json --timeout 1"
)
for language in en zh; do
  for row in "${modes[@]}"; do
    read -r mode arguments <<<"$row"
    # shellcheck disable=SC2086 # the row's arguments are words
    run --lang "$language" $arguments --server "$server"
    what="'$arguments' ($language)"
    [ "$status" -eq 0 ] || fail "exit status $status for $what: $(cat "$work/out" "$work/err")"
    case $mode in
      report | classic)
        grep -q "Open Internet" <<<"$(verdict_line)" || fail "$what: no verdict line: $(cat "$work/out")"
        ;;
      json-*)
        [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$what printed more than one line"
        json_mode=${mode#json-}
        [ "$json_mode" = check-servers ] || verdict=',"verdict":"open-internet"'
        [ "$json_mode" != check-servers ] || verdict=''
        grep -q "^{\"schema\":\"zelvo-nat/1\",\"mode\":\"$json_mode\"$verdict" "$work/out" ||
          fail "$what: $(cat "$work/out")"
        ;;
      quiet-json)
        grep -q '^{"schema":"zelvo-nat/1","mode":"classic","verdict":"open-internet"' "$work/out" &&
          [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$what: --quiet changed the JSON: $(cat "$work/out")"
        ;;
      quiet-*)
        [ "$(wc -l <"$work/out")" -eq 1 ] && grep -q "Open Internet" "$work/out" ||
          fail "$what: not the verdict line alone: $(cat "$work/out")"
        ;;
    esac
    # The window's verdict line, word for word, in every Chinese classic run.
    if [ "$language" = zh ] && [ "$mode" = classic ]; then
      [ "$(verdict_line)" = "检测结果: Open Internet (无 NAT / 纯公网 IP)" ] ||
        fail "$what: not the window's verdict line: $(verdict_line)"
    fi
    if [ "$language" = zh ] && [ "$mode" = quiet-classic ]; then
      [ "$(cat "$work/out")" = "检测结果: Open Internet (无 NAT / 纯公网 IP)" ] ||
        fail "$what: not the window's verdict line: $(cat "$work/out")"
    fi
    check_language "$language" "$what"
  done
done
echo "ok: every mode in both languages"

run --report --no-router --json --lang en --server "$server"
grep -q '"mapping":"endpoint-independent","filtering":"endpoint-independent"' "$work/out" ||
  fail "--report against stund: $(cat "$work/out")"
grep -q '"router":null,"double_nat":null,"cgnat":null,.*"reasons":\["' "$work/out" ||
  fail "--no-router: the router members are not null with a reason: $(cat "$work/out")"
run --report --no-router --lang zh --timeout 1 --server "$server"
grep -qx "路由器 (Router): 未检测 (not probed, 原因见下)" "$work/out" ||
  fail "--report --no-router: no router line in the text: $(cat "$work/out")"
run --check-servers --json --server "$server"
[ "$status" -eq 0 ] && grep -q '"reachable":true,.*"change_ip":true,"change_port":true' "$work/out" ||
  fail "--check-servers against stund: $(cat "$work/out")"
# On loopback no NAT stands in the way: stund's silence to RESPONSE-PORT is its own, said once.
grep -q '"response_port":false,"response_address":true' "$work/out" ||
  fail "--check-servers: stund's RESPONSE-PORT silence not put down to the server: $(cat "$work/out")"
run --check-servers --lang en --server "$server"
[ "$(grep -c 'RESPONSE-PORT' "$work/out")" -eq 2 ] && grep -q 'has no NAT' "$work/out" ||
  fail "--check-servers: the RESPONSE-PORT silence not once with its reason: $(cat "$work/out")"
echo "ok: the report's and the server check's findings"

# A usage error: one line saying what is wrong, one pointing to --help, in the run's language.
declare -A try_help=(
  [en]="Try '$name --help' for more information."
  [zh]="请运行 '$name --help' 查看用法。"
)
bad_lines=(
  "--server stuns:bad" "--server host:" "--server host:70000" "--server host:123456789012345678901"
  "--bogus" "--server" "--timeout=0" "-vx" "--report --check-servers" "--classic --try-mapping"
  "--classic --report" "--timeout-pair 5 --classic" "--check-servers -q" "--lang" "--lang=fr" "extra"
)
for language in en zh; do
  for bad in "${bad_lines[@]}"; do
    # --lang goes last, so a problem found before it is read must still speak its language.
    # shellcheck disable=SC2086 # the row's arguments are words
    run $bad --lang "$language"
    [ "$status" -eq 64 ] || fail "exit status $status for bad argument '$bad'"
    [ ! -s "$work/out" ] || fail "bad argument '$bad' started a run: $(cat "$work/out")"
    [ "$(wc -l <"$work/err")" -eq 2 ] && head -n1 "$work/err" | grep -q "^$name: " ||
      fail "not one clear line for '$bad': $(cat "$work/err")"
    # "--lang --lang zh" asks for the language "--lang": the locale decides there.
    expected_language=$language
    [ "$bad" != --lang ] || expected_language=$([ "$(sed -n 2p "$work/err")" = "${try_help[zh]}" ] && echo zh || echo en)
    [ "$(sed -n 2p "$work/err")" = "${try_help[$expected_language]}" ] ||
      fail "'$bad' ($language): no pointer to --help: $(cat "$work/err")"
    check_language "$expected_language" "'$bad'"
    if [ "$expected_language" = zh ]; then
      LC_ALL=C.UTF-8 grep -qP "$cjk" <(head -n1 "$work/err") ||
        fail "'$bad' in Chinese is not worded in Chinese: $(cat "$work/err")"
    fi
  done
done
echo "ok: usage errors"

# Without --lang the locale decides: the first of LC_ALL, LC_MESSAGES and LANG that is set. Wine
# takes the language from its own settings, so this is for the POSIX program only.
if [ "$name" = zelvo-nat ]; then
  LC_ALL="" LC_MESSAGES="" LANG=zh_CN.UTF-8 run --bogus
  [ "$(sed -n 2p "$work/err")" = "${try_help[zh]}" ] || fail "LANG=zh_CN: $(cat "$work/err")"
  LC_ALL=C LANG=zh_CN.UTF-8 run --bogus
  [ "$(sed -n 2p "$work/err")" = "${try_help[en]}" ] || fail "LC_ALL=C: $(cat "$work/err")"
  LC_ALL="" LANGUAGE=zh_TW:en LANG=en_US.UTF-8 run --bogus
  grep -q '請執行' "$work/err" || fail "LANGUAGE=zh_TW: not Traditional Chinese: $(cat "$work/err")"
  # The regions that write Traditional Chinese get it, the help included.
  for region in zh_TW zh_HK zh_MO; do
    LC_ALL="" LC_MESSAGES="" LANGUAGE="" LANG="$region.UTF-8" run --help
    grep -q '^選項:$' "$work/out" || fail "LANG=$region: the help is not Traditional: $(head -3 "$work/out")"
  done
  echo "ok: the locale chooses the language"
  # A terminal in the C locale shows no UTF-8: the report comes in ASCII, in English.
  LC_ALL="" LANG=zh_CN run --no-router --timeout 1 --server "$server"
  LC_ALL=C grep -n '[^[:print:][:space:]]' "$work/out" "$work/err" >"$work/non-ascii" &&
    fail "LANG=zh_CN (no UTF-8) printed more than ASCII: $(cat "$work/non-ascii")"
  grep -q "Open Internet" <<<"$(verdict_line)" || fail "LANG=zh_CN: no verdict: $(cat "$work/out")"
  echo "ok: plain ASCII where the locale is not UTF-8"
fi

# --pair against stund on loopback: a bad --peer is refused before the NAT test, with JSON; a
# refused paste asks again in the same run; a friend who never answers is a result of its own.
run --pair --no-router --json --lang en --peer zn1abc --server "$server"
[ "$status" -eq 65 ] || fail "--peer cut short: exit status $status"
grep -qF '"result":"code-refused","refusal":"truncated"' "$work/out" ||
  fail "--peer cut short: no JSON: $(cat "$work/out")"
! grep -q "zn[12]" "$work/err" || fail "--peer cut short: a code printed before the refusal"
printf 'hello\n\nzn1abc\n' >"$work/pastes"
run --pair --no-router --lang en --server "$server" <"$work/pastes"
[ "$status" -eq 65 ] || fail "pastes then the end of input: exit status $status"
grep -qF "this is not a pair code" "$work/err" && grep -qF "cut short" "$work/err" ||
  fail "the pastes' reasons: $(cat "$work/err")"
[ "$(grep -c "Paste your friend's code again" "$work/out")" -eq 2 ] ||
  fail "not asked again after each refused paste (the empty line is none): $(cat "$work/out")"
grep -v '^zn2' "$work/out" | grep -q "Your NAT: Open Internet" ||
  fail "the NAT type by the report's name: $(cat "$work/out")"
# The code of a run that has ended: its socket is closed, so nothing ever answers it.
grep '^zn2' "$work/out" >"$work/gone"
run --pair --no-router --json --lang en --timeout-pair 1 --server "$server" <"$work/gone"
[ "$status" -eq 6 ] || fail "a friend who never answers: exit status $status"
grep -qF '"result":"peer-not-heard"' "$work/out" || fail "peer-not-heard: $(cat "$work/out")"
# Its TCP port is closed too: each connection is refused, and the TCP part says so.
grep -qF '"tcp":{"result":"no-direct-path"' "$work/out" || fail "the TCP part: $(cat "$work/out")"
echo "ok: --pair refusals and a friend who never answers"

# A name outside ASCII comes back as typed, in UTF-8 (Windows hands arguments over in UTF-16).
run --lang en --server "ŝtun.example:0"
[ "$status" -eq 64 ] || fail "exit status $status for port 0"
head -n1 "$work/err" | grep -qF "invalid server 'ŝtun.example:0': port 0 is not allowed" ||
  fail "non-ASCII argument mangled or reason missing: $(head -n1 "$work/err")"
echo "ok: non-ASCII argument"

# One line-end convention for both streams: CR LF from the Windows program, LF from Linux's.
if [ "$name" = zelvo-nat-cli ]; then end=$'\r'; else end=""; fi
for stream in out err; do
  run --server "host:0"
  [ "$stream" = err ] || run --classic --server="$server"
  lines=$(grep -c '' "$work/$stream.raw")
  ended=$(grep -c "$end"$'$' "$work/$stream.raw" || true)
  [ -z "$end" ] && ended=$((lines - $(grep -c $'\r' "$work/$stream.raw" || true)))
  [ "$lines" -gt 1 ] && [ "$ended" -eq "$lines" ] ||
    fail "std$stream mixes line ends: $ended of $lines lines end as expected"
done
echo "ok: line ends"

# --verbose says what each probe did, on stderr only; stdout stays the same lines.
run --classic -v --lang en --server="$server" --
[ "$status" -eq 0 ] || fail "exit status $status with --verbose"
grep -q "^$name: 127.0.0.1:$port: discovery to 127.0.0.1:$port: reply from" "$work/err" ||
  fail "no discovery line on stderr: $(cat "$work/err")"
grep -q "Test 1 to 127.0.0.1:$port: reply from 127.0.0.1:$port" "$work/err" ||
  fail "no Test 1 line on stderr: $(cat "$work/err")"
diff -q <(grep -v '^\[Test 1\]' "$work/out") <(grep -v '^\[Test 1\]' "$work/expected.open.en") >/dev/null ||
  fail "--verbose changed stdout: $(cat "$work/out")"
echo "ok: --verbose"

# The report's --verbose lines name their test, and a server that never answers ends with one
# line saying so; loopback's 127.0.0.9 answers nothing (Linux only: Wine's loopback differs).
if [ "$name" = zelvo-nat ]; then
  run -v --no-router --lang en --timeout 1 --server="$server" --server=127.0.0.9:$port
  grep -q "^$name: \[mapping\] request to 127.0.0.1:$port: arrived" "$work/err" ||
    fail "report --verbose: no mapping line: $(cat "$work/err")"
  [ "$(grep -c "no answer from 127.0.0.9:$port after 7 copies" "$work/err")" -eq 1 ] ||
    fail "report --verbose: not one line for the silent server: $(cat "$work/err")"
  echo "ok: the report's --verbose lines"
fi

# The help text is made from the manual's source of its language at build time: it must be that
# text as it stands. The version reads alike in both.
declare -A manual=([en]="${ZELVO_MANUAL_SOURCE:?}" [zh]="${ZELVO_MANUAL_SOURCE_ZH:?}"
  [zh-Hant]="${ZELVO_MANUAL_SOURCE_ZH_HANT:?}")
for language in en zh zh-Hant; do
  for help in --help -h -qh; do
    run "$help" --lang "$language"
    [ "$status" -eq 0 ] || fail "$help: exit status $status"
    sed -n "/^%man-only$/q; /^%/d; s/@PROGRAM@/$name/g; p" "${manual[$language]}" >"$work/expected"
    expect_output "$work/expected"
    check_language "$language" "$help"
  done
  for version in --version -V -vV; do
    run --lang "$language" "$version"
    if [ "$status" -ne 0 ] || [ "$(cat "$work/out")" != "$name ${ZELVO_EXPECTED_VERSION:?}" ]; then
      fail "$version: status $status, printed $(cat "$work/out")"
    fi
  done
done
echo "ok: --help and --version"
