#!/bin/sh
# tests/check_layers.sh must catch an include against the layer order and nothing else: first in a
# small tree of four layers, one planted include a case, then in a copy of this repository's
# detect/ with report/ included from stun/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
check=$here/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The small tree. The continuation line names two layers, as a wrapped description may: it must
# not count as an entry of the list (report/ and text/ would then be listed twice).
fixture() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/detect/base" "$work/tree/detect/stun" "$work/tree/detect/report" \
    "$work/tree/detect/text"
  cat >"$work/tree/detect/CMakeLists.txt" <<'EOF'
# The core.
# Layers, each using only those before it:
#   base/     values
#   stun/     the wire format, with a description long enough to wrap: what
#             report/ and text/ get from it
#   report/   the diagnosis
#   text/     the words
#
# Not a layer:
#   extra/    nothing
add_library(core STATIC)
EOF
  printf '#pragma once\n' >"$work/tree/detect/base/value.h"
  printf '#pragma once\n#include "detect/base/value.h"\n' >"$work/tree/detect/stun/wire.h"
  printf '#include "detect/stun/wire.h"\n#include "detect/report/run.h"\n' \
    >"$work/tree/detect/report/run.cpp"
  printf '#pragma once\n#include "detect/stun/wire.h"\n' >"$work/tree/detect/report/run.h"
  printf '#include "detect/report/run.h"\n#include "detect/base/value.h"\n' \
    >"$work/tree/detect/text/words.cpp"
}

# expect CASE STATUS LINE [FILE TEXT]: plants TEXT as FILE's second line in a fresh tree, runs the
# check, and wants its exit status and LINE among its output.
expect() {
  name=$1 status=$2 line=$3
  fixture
  if [ $# -gt 3 ]; then
    mkdir -p "$(dirname "$work/tree/$4")"
    printf '// planted\n%s\n' "$5" >"$work/tree/$4"
  fi
  got=0
  sh "$check" "$work/tree" >"$work/out" 2>&1 || got=$?
  if [ "$got" -ne "$status" ] || ! grep -qxF "$line" "$work/out"; then
    echo "FAIL: $name: exit status $got (want $status), output:" >&2
    sed 's/^/  /' "$work/out" >&2
    echo "  wanted the line: $line" >&2
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

expect "clean tree" 0 "check_layers: every include follows the layer order base < stun < report < text"
expect "the layer above" 1 "detect/stun/planted.cpp:2: detect/stun may not include detect/report" \
  detect/stun/planted.cpp '#include "detect/report/run.h"'
expect "the top from the bottom, in a header" 1 \
  "detect/base/planted.h:2: detect/base may not include detect/text" \
  detect/base/planted.h '#include "detect/text/words.h"'
expect "spaces inside the directive" 1 \
  "detect/stun/planted.cpp:2: detect/stun may not include detect/report" \
  detect/stun/planted.cpp '  #  include "detect/report/run.h"'
expect "a path relative to the file" 1 \
  "detect/stun/planted.cpp:2: detect/stun may not include detect/report" \
  detect/stun/planted.cpp '#include "../report/run.h"'
expect "a commented-out include" 0 \
  "check_layers: every include follows the layer order base < stun < report < text" \
  detect/stun/planted.cpp '// #include "detect/report/run.h"'
expect "the console front end" 1 \
  "detect/report/planted.cpp:2: detect/report may not include console/ (a front end)" \
  detect/report/planted.cpp '#include "console/report_output.h"'
expect "the window front end" 1 \
  "detect/base/planted.cpp:2: detect/base may not include ui/ (a front end)" \
  detect/base/planted.cpp '#include "ui/log_view.h"'
expect "a folder the order does not list" 1 \
  "detect/servers/ is not in the layer order at the top of detect/CMakeLists.txt: list it where it belongs" \
  detect/servers/list.cpp '#include "detect/base/value.h"'
expect "an include of a folder the order does not list" 1 \
  "detect/stun/planted.cpp:2: detect/stun includes detect/ghost, which is not in the layer order" \
  detect/stun/planted.cpp '#include "detect/ghost/thing.h"'

# This repository's own tree: whatever else it reports, the planted include must be among it.
mkdir -p "$work/repo"
cp -R "$here/../detect" "$work/repo/detect"
planted=$(find "$work/repo/detect/stun" -name '*.cpp' | sort | head -n 1)
printf '#include "detect/report/report_run.h"\n' >>"$planted"
planted_line=$(wc -l <"$planted" | tr -d ' ')
planted=${planted#"$work/repo/"}
got=0
sh "$check" "$work/repo" >"$work/out" 2>&1 || got=$?
if [ "$got" -ne 1 ] ||
  ! grep -qxF "$planted:$planted_line: detect/stun may not include detect/report" "$work/out"; then
  echo "FAIL: this repository with report/ included from stun/: exit status $got, output:" >&2
  sed 's/^/  /' "$work/out" >&2
  failures=$((failures + 1))
else
  echo "ok: this repository with report/ included from stun/"
fi

[ "$failures" -eq 0 ] || { echo "check_layers_test: $failures case(s) failed" >&2; exit 1; }
