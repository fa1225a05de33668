#!/bin/bash
# Makes the Windows download from the cross-build in ${1:-build-windows} and
# checks what it holds: both programs, the licence and the read-me, each
# program importing only the system's own libraries, and the console
# program running from the unpacked folder under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}

fail() {
  echo "check-windows-download: $*" >&2
  exit 1
}

(cd "$build" && cpack -G ZIP)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
folder="MorvekCoDec-$version-win64"
zip="$build/$folder.zip"
[[ -f $zip ]] || fail "$zip not made"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
unzip -q "$zip" -d "$root"
expected="$folder/LICENSE $folder/README.txt $folder/bin/morvekcodec-cli.exe $folder/bin/morvekcodec.exe"
held=$(cd "$root" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
[[ $held == "$expected " ]] || fail "the download holds: $held"

# One self-contained file each: no run-time library of the compiler beside it.
for program in morvekcodec.exe morvekcodec-cli.exe; do
  imports=$(x86_64-w64-mingw32-objdump -p "$root/$folder/bin/$program" | sed -n 's/^\s*DLL Name: //p')
  while read -r library; do
    case "${library,,}" in
    kernel32.dll | user32.dll | gdi32.dll | shell32.dll | comdlg32.dll | comctl32.dll | msvcrt.dll | ole32.dll | \
        advapi32.dll | shcore.dll | uxtheme.dll) ;;
    *) fail "$program needs $library" ;;
    esac
  done <<< "$imports"
done

WINEPREFIX="$PWD/$build/wine-prefix" WINEDEBUG=-all wine "$root/$folder/bin/morvekcodec-cli.exe" --version \
  | grep -q "^morvekcodec-cli $version" || fail "the unpacked morvekcodec-cli.exe does not run"
echo "check-windows-download: $zip holds both programs, the licence and the read-me"
