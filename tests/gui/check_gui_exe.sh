#!/bin/sh
# zelvo-nat.exe is a windowed program (GUI subsystem, so no console window opens with it) and
# carries no resources: no icon, no version block and no manifest, so no visual styles and no
# declared DPI awareness.
# Usage: check_gui_exe.sh OBJDUMP PROGRAM.exe
set -eu
objdump=$1
program=$2

status=0
headers=$("$objdump" -p "$program")
if echo "$headers" | grep -Eq '^Subsystem[[:space:]]+00000002'; then
  echo "ok: GUI subsystem"
else
  echo "FAIL: $program is not a GUI-subsystem program: $(echo "$headers" | grep '^Subsystem')" >&2
  status=1
fi
if "$objdump" -h "$program" | grep -q '\.rsrc'; then
  echo "FAIL: $program has a resource section (icon, version or manifest)" >&2
  status=1
else
  echo "ok: no resources"
fi
if "$objdump" -p "$program" | grep -q 'SetProcessDpiAware\|SetProcessDpiAwareness\|SetProcessDpiAwarenessContext'; then
  echo "FAIL: $program declares DPI awareness" >&2
  status=1
else
  echo "ok: no DPI-awareness call"
fi
exit $status
