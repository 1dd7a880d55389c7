#!/bin/sh
# The detection core's layers may only include downwards: a folder of detect/ includes itself and
# the folders listed before it in the comment at the top of detect/CMakeLists.txt, and never a
# front end (console/, ui/). That comment is the one statement of the order, so it is read from
# there: its lines "#   name/  what it holds" in order, each description free to wrap onto lines
# indented further.
# Usage: check_layers.sh [ROOT]   (ROOT: the repository, by default the one holding this script)
# Prints each fault as "file:line: detect/A may not include detect/B"; exit status 1 on any.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
[ -f detect/CMakeLists.txt ] || { echo "check_layers: no detect/CMakeLists.txt under $root" >&2; exit 2; }

folders=$(find detect -mindepth 1 -maxdepth 1 -type d | sed 's|^detect/||' | sort)
files=$(find detect -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# shellcheck disable=SC2086  # the file names hold no spaces, and each is an argument of its own
awk -v folders="$folders" '
  function fault(text) { print text; faults++ }

  # The layer order: the leading comment block of detect/CMakeLists.txt.
  FNR == 1 && FILENAME == "detect/CMakeLists.txt" { inBlock = 1 }
  FILENAME == "detect/CMakeLists.txt" {
    if (!inBlock || $0 !~ /^#/) { inBlock = 0; next }
    line = substr($0, 2)
    if (line ~ /^[ \t]*$/ || listEnded) next
    match(line, /^ */)
    indent = RLENGTH
    if (entryIndent && indent < entryIndent) { listEnded = 1; next }
    if (entryIndent && indent > entryIndent) next  # a description carried on
    if (match(line, /^ +[a-z][a-z0-9_]*\/([ \t]|$)/)) {
      name = substr(line, indent + 1)
      sub(/\/.*/, "", name)
      if (name in rank) { fault("detect/CMakeLists.txt:" FNR ": " name "/ is listed twice in the layer order"); next }
      entryIndent = indent
      rank[name] = ++layers
    }
    next
  }

  function checkFolders(   n, i, all) {
    checkedFolders = 1
    if (!layers) {
      print "check_layers: no layer order (lines \"#   name/  ...\") at the top of detect/CMakeLists.txt"
      noOrder = 1
      exit 2
    }
    n = split(folders, all, "\n")
    for (i = 1; i <= n; i++) {
      if (all[i] != "" && !(all[i] in rank))
        fault("detect/" all[i] "/ is not in the layer order at the top of detect/CMakeLists.txt: list it where it belongs")
    }
  }

  FNR == 1 && !checkedFolders { checkFolders() }

  FNR == 1 {
    split(FILENAME, part, "/")
    layer = part[2]
  }

  /^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", target)
    sub(/".*/, "", target)
    # A path relative to the including file, "../report/x.h", names its folder the same way.
    if (target ~ /^\.\.\//) target = "detect/" substr(target, 4)
    if (target ~ /^(console|ui)\//) {
      front = target
      sub(/\/.*/, "", front)
      fault(FILENAME ":" FNR ": detect/" layer " may not include " front "/ (a front end)")
      next
    }
    if (target !~ /^detect\/[^\/]+\//) next
    split(target, tpart, "/")
    used = tpart[2]
    if (!(layer in rank)) next  # its folder is reported above
    if (!(used in rank))
      fault(FILENAME ":" FNR ": detect/" layer " includes detect/" used ", which is not in the layer order")
    else if (rank[used] > rank[layer])
      fault(FILENAME ":" FNR ": detect/" layer " may not include detect/" used)
  }

  END {
    if (noOrder) exit 2
    if (!checkedFolders) checkFolders()
    if (!faults) {
      order = ""
      for (name in rank) names[rank[name]] = name
      for (i = 1; i <= layers; i++) order = order (i > 1 ? " < " : "") names[i]
      print "check_layers: every include follows the layer order " order
    }
    if (faults) { print "check_layers: " faults " fault(s) against the layer order of detect/CMakeLists.txt"; exit 1 }
  }
' detect/CMakeLists.txt $files
