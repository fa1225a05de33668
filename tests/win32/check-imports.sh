#!/bin/bash
# Fails unless every function that the given Windows programs import is in
# the list ALLOWED: functions of the system's own libraries that Windows 7
# SP1 has. A library missing from the list, a newer function, or one that
# nobody has checked yet fails alike, naming the program and the import.
# Usage: check-imports.sh OBJDUMP ALLOWED PROGRAM...
set -euo pipefail
export LC_ALL=C
objdump=$1 allowed=$2
shift 2

# The import table as LIBRARY!FUNCTION lines, the library in lower case; a
# function imported by number alone as LIBRARY!#NUMBER.
imports_of() {
  "$objdump" -p "$1" | awk '
    /^\tDLL Name: / { library = tolower($3); next }
    !/^\t/ { library = "" }
    library != "" && /^\t[0-9a-f]+\t/ {
      print library "!" ($3 == "" || $3 == "<none>" ? "#" $2 : $3)
    }'
}

known=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$allowed" | sort -u)
status=0
for program in "$@"; do
  imports=$(imports_of "$program" | sort -u)
  if [[ -z $imports ]]; then
    echo "check-imports: no import table read from $program"
    status=1
    continue
  fi
  while read -r import; do
    library=${import%%!*}
    if ! grep -q "^$library!" <<< "$known"; then
      echo "check-imports: $(basename "$program") needs $library, which is not one of the system's own libraries on the list"
    else
      echo "check-imports: $(basename "$program") imports $import, which is not on the list of functions Windows 7 SP1 has"
    fi
    status=1
  done < <(comm -23 <(echo "$imports") <(echo "$known"))
done
if [[ $status == 0 ]]; then
  echo "check-imports: $# programs import only functions that Windows 7 SP1 has"
else
  echo "check-imports: the list is $allowed; add a function there only once its documentation names Windows 7 or older as its oldest system"
fi
exit "$status"
