#!/bin/sh
# A Windows program must start on a bare Windows: it may import only DLLs that every Windows has.
# Usage: check_imports.sh OBJDUMP PROGRAM.exe
set -eu
objdump=$1
program=$2
allowed="kernel32.dll msvcrt.dll ws2_32.dll bcrypt.dll user32.dll gdi32.dll comctl32.dll advapi32.dll shell32.dll iphlpapi.dll"

dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || { echo "FAIL: no imports found in $program" >&2; exit 1; }
status=0
for dll in $dlls; do
  case " $allowed " in
    *" $dll "*) echo "ok: $dll" ;;
    *) echo "FAIL: $program imports $dll, which Windows does not ship" >&2; status=1 ;;
  esac
done
exit $status
