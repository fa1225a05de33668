#!/bin/bash
# Makes the Windows downloads of each cross-build given (default
# build-windows) and checks them. The zip: both programs, the licence and
# the read-me, the programs of the build's architecture, importing only
# what Windows 7 SP1 has, the unpacked console program running under Wine.
# The installer, in one fresh Wine prefix for all builds: installed over an
# older version, silently, it leaves one entry in the list of installed
# programs (name, publisher, version, icon), both programs under Program
# Files and the Start menu shortcut; the installed console program codes a
# file of the user's; uninstalled, it leaves nothing of its own and the
# user's files as they were.
# Usage: check-windows-download.sh [BUILD...]
set -euo pipefail
cd "$(dirname "$0")/.."
(($#)) || set -- build-windows

fail() {
  echo "check-windows-download: $*" >&2
  exit 1
}
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

work=$(mktemp -d)
prefix="$work/prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
# Wine's own programs (msiexec, reg) are 64-bit in a 64-bit prefix, which
# installs and runs the programs of both architectures.
system_wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
tests/win32/wine-prefix.sh "$prefix" "$system_wine"
drive_c="$prefix/drive_c"
user_files="$drive_c/Letters"
mkdir -p "$user_files"

# The architecture each download's programs are made for, as objdump names it.
format_of() { "$objdump" -f "$1" | sed -n 's/.*file format //p'; }

# Prints the values of the registry key KEY's subkeys whose NAME_VALUE is
# NAME, one "subkey|value name|data" line each (the view: 32 or 64).
registry_entries() {
  local view=$1 key=$2 name_value=$3 name=$4
  { "$system_wine" reg query "$key" /s "/reg:$view" 2>/dev/null || true; } | tr -d '\r' | awk -v name_value="$name_value" -v name="$name" '
    /^HKEY_/ { subkey = $0; next }
    /^    / {
      value = $1; sub(/^ +[^ ]+ +REG_[A-Z_]+ */, ""); data[subkey, value] = $0
      if (value == name_value && $0 == name) wanted[subkey] = 1
    }
    END { for (entry in data) { split(entry, part, SUBSEP); if (part[1] in wanted) print part[1] "|" part[2] "|" data[entry] } }'
}
uninstall_entries() { registry_entries "$1" 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' DisplayName MorvekCoDec; }
installer_products() { registry_entries 64 'HKLM\Software\Classes\Installer\Products' ProductName MorvekCoDec; }
value_of() { awk -F'|' -v value="$1" '$2 == value { print $3 }'; }
unix_path() { local path=${1//\\//}; echo "$drive_c/${path#[Cc]:/}"; }
windows_path() { local path; path=$(realpath "$1"); echo "Z:${path//\//\\}"; }
shortcuts() { find "$drive_c" -iname 'MorvekCoDec*.lnk'; }
# The context menu's entries of every file, as the registry view of the
# installer's architecture (64 or 32) holds them: "subkey|value name|data" lines.
context_entries() {
  { "$system_wine" reg query 'HKLM\Software\Classes\*\shell' /s "/reg:$1" 2>/dev/null || true; } | tr -d '\r' | awk '
    /^HKEY_/ { subkey = $0; next }
    /^    / && subkey ~ /MorvekCoDec/ { value = $1; sub(/^ +[^ ]+ +REG_[A-Z_]+ */, ""); print subkey "|" value "|" $0 }'
}
# The data of value VALUE of the entries' subkey that ends in KEY.
entry_value() {
  KEY=$1 VALUE=$2 awk -F'|' '{ key = ENVIRON["KEY"] }
    substr($1, length($1) - length(key) + 1) == key && $2 == ENVIRON["VALUE"] { print $3 }'
}

check_zip() {
  (cd "$build" && cpack -G ZIP) > /dev/null
  local folder="MorvekCoDec-$version-$system"
  local zip="$build/$folder.zip" root="$work/zip-$system"
  [[ -f $zip ]] || fail "$zip not made"
  unzip -q "$zip" -d "$root"
  local expected="$folder/LICENSE $folder/README.txt $folder/bin/morvekcodec-cli.exe"
  expected+=" $folder/bin/morvekcodec-filemanager.exe $folder/bin/morvekcodec.exe"
  local held
  held=$(cd "$root" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
  [[ $held == "$expected " ]] || fail "$zip holds: $held"
  for program in "$root/$folder"/bin/*.exe; do
    [[ $(format_of "$program") == "$format" ]] || fail "$zip: $(basename "$program") is $(format_of "$program"), not $format"
  done
  # One self-contained file each, that Windows 7 SP1 can start: no run-time
  # library of the compiler beside it, no function newer than the system.
  bash tests/win32/check-imports.sh "$objdump" tests/win32/windows7-imports.txt "$root/$folder"/bin/*.exe \
    || fail "$zip: a program imports what Windows 7 SP1 lacks"
  if [[ $runs == ON ]]; then
    "$wine" "$root/$folder/bin/morvekcodec-cli.exe" --version | grep -q "^morvekcodec-cli $version" \
      || fail "the unpacked $system morvekcodec-cli.exe does not run"
  fi
  echo "check-windows-download: $zip holds the three programs ($format), the licence and the read-me"
}

install_silently() {
  "$system_wine" msiexec /i "$(windows_path "$1")" /qn || fail "msiexec /i $1 failed ($?)"
}

check_installer() {
  local arch=x64 view=64 folder="Program Files"
  [[ $system == win32 ]] && arch=x86 view=32 folder="Program Files (x86)"
  local msi="$build/MorvekCoDec-$version-$arch.msi" older="$work/MorvekCoDec-0.9.0-$arch.msi"
  cmake --build "$build" --target installer > /dev/null
  [[ -f $msi ]] || fail "$msi not made"
  bash packaging/windows/make-installer.sh "$arch" 0.9.0 "$build/packaging/windows/installer-tree" \
    MainFormU/morvekcodec.ico "$older"

  # Installed over an older version, which it replaces.
  install_silently "$older"
  [[ $(uninstall_entries "$view" | value_of DisplayVersion) == 0.9.0 ]] || fail "the older $arch installer made no entry"
  install_silently "$msi"
  local entries
  entries=$(uninstall_entries "$view")
  [[ $(value_of DisplayVersion <<< "$entries") == "$version" ]] \
    || fail "after the $arch upgrade the installed versions are: $(value_of DisplayVersion <<< "$entries" | tr '\n' ' ')"
  [[ $(value_of Publisher <<< "$entries") == "The MorvekCoDec developers" ]] || fail "the $arch entry names no publisher"
  local icon
  icon=$(installer_products | value_of ProductIcon)
  if [[ -z $icon ]] || ! cmp -s "$(unix_path "$icon")" MainFormU/morvekcodec.ico; then
    fail "the $arch entry has not the program's icon"
  fi

  local installed="$drive_c/$folder/MorvekCoDec"
  for file in bin/morvekcodec.exe bin/morvekcodec-cli.exe bin/morvekcodec-filemanager.exe LICENSE README.txt; do
    [[ -f $installed/$file ]] || fail "the $arch installer did not install $folder/MorvekCoDec/$file"
  done
  for program in "$installed"/bin/*.exe; do
    [[ $(format_of "$program") == "$format" ]] || fail "the $arch installer installed a program of $(format_of "$program")"
  done
  local shortcut
  shortcut=$(shortcuts)
  [[ $(basename "$shortcut") == MorvekCoDec.lnk ]] || fail "the $arch installer made these shortcuts: $shortcut"
  grep -qa 'bin\\morvekcodec.exe' "$shortcut" || fail "the Start menu shortcut does not start the window"

  # The context menu's two entries, for all users, each with the program's
  # icon, offered for up to 100 files and running the installed file
  # manager's program on the file.
  local entries_now program_path="C:\\$folder\\MorvekCoDec\\bin\\morvekcodec-filemanager.exe"
  entries_now=$(context_entries "$view")
  for command in Encrypt Decrypt; do
    local key="\\shell\\MorvekCoDec.$command"
    [[ $(entry_value "$key" '(Default)' <<< "$entries_now") == "$command with MorvekCoDec" ]] \
      || fail "the $arch installer made no entry \"$command with MorvekCoDec\": $entries_now"
    [[ $(entry_value "$key" Icon <<< "$entries_now") == "\"$program_path\",0" ]] \
      || fail "the $arch entry $command has not the program's icon"
    [[ $(entry_value "$key\\command" '(Default)' <<< "$entries_now") == "\"$program_path\" ${command,,} \"%1\"" ]] \
      || fail "the $arch entry $command runs: $(entry_value "$key\\command" '(Default)' <<< "$entries_now")"
    # Offered for a selection of more than 15 files, which Explorer's
    # default model hides the entry from.
    [[ $(entry_value "$key" MultiSelectModel <<< "$entries_now") == Player ]] \
      || fail "the $arch entry $command is not offered for more than 15 files"
  done
  [[ $(entry_value '\shell\MorvekCoDec.Decrypt' AppliesTo <<< "$entries_now") == 'System.FileName:~"*_coded"' ]] \
    || fail "the $arch entry Decrypt is not only for names ending in _coded"
  [[ -z $(entry_value '\shell\MorvekCoDec.Encrypt' AppliesTo <<< "$entries_now") ]] || fail "the $arch entry Encrypt is filtered"

  printf 'Morvek' > "$user_files/letter-$arch.txt"
  if [[ $runs == ON ]]; then
    "$wine" "C:\\$folder\\MorvekCoDec\\bin\\morvekcodec-cli.exe" --quiet encrypt "C:\\Letters\\letter-$arch.txt" \
      || fail "the installed $arch morvekcodec-cli.exe failed"
    [[ $(stat -c %s "$user_files/letter-$arch.txt_coded") == $((4 + 48 * 6)) ]] \
      || fail "the installed $arch morvekcodec-cli.exe coded no file"
    echo "check-windows-download: the installed $arch console program coded a file of the user's"
    # The Encrypt entry's command, as Explorer runs it on a file of the
    # user's: the output written, then its box, which waits on a screen of
    # its own until the time is up.
    local command_line
    command_line=$(entry_value '\shell\MorvekCoDec.Encrypt\command' '(Default)' <<< "$entries_now")
    printf 'Morvek' > "$user_files/entry-$arch.txt"
    # Its words as Windows splits them: quoted paths, no escapes.
    local -a words
    eval "words=(${command_line//'%1'/C:\\Letters\\entry-$arch.txt})"
    local status=0
    # A Wine session started without a display (msiexec's, the console
    # program's) has no windows: this one starts afresh on the virtual screen.
    wineserver -k 2>/dev/null || true
    timeout 60 xvfb-run -a "$wine" "${words[@]}" || status=$?
    wineserver -k 2>/dev/null || true
    [[ $status == 124 ]] || fail "the $arch Encrypt entry's command ended with $status before its box was closed"
    [[ $(stat -c %s "$user_files/entry-$arch.txt_coded") == $((4 + 48 * 6)) ]] \
      || fail "the $arch Encrypt entry's command coded no file"
    echo "check-windows-download: the $arch Encrypt entry's command coded a file of the user's"
  else
    echo "check-windows-download: the installed $arch console program not run: $wine cannot start on this machine"
  fi
  local user_files_before
  user_files_before=$(cd "$user_files" && sha256sum ./*)

  "$system_wine" msiexec /x "$(windows_path "$msi")" /qn || fail "msiexec /x $msi failed"
  [[ ! -e $installed ]] || fail "uninstalling left $(cd "$installed" && find . | tr '\n' ' ')"
  [[ -z $(shortcuts) ]] || fail "uninstalling left $(shortcuts)"
  [[ -z $(uninstall_entries "$view") ]] || fail "uninstalling left the entry in the list of installed programs"
  [[ -z $(installer_products) ]] || fail "uninstalling left the product registered"
  [[ -z $(context_entries "$view") ]] || fail "uninstalling left the context menu's entries: $(context_entries "$view")"
  [[ $(cd "$user_files" && sha256sum ./*) == "$user_files_before" ]] || fail "uninstalling changed the user's files"
  echo "check-windows-download: $msi installs over an older version and uninstalls cleanly"
}

for build in "$@"; do
  version=$(cached CMAKE_PROJECT_VERSION)
  system=$(cached MORVEK_DOWNLOAD_SYSTEM)
  objdump=$(cached CMAKE_OBJDUMP)
  wine=$(cached MORVEK_WINE)
  runs=OFF
  "$wine" --version > /dev/null 2>&1 && runs=ON
  [[ -n $system ]] || fail "$build is no Windows build"
  format=pei-x86-64
  [[ $system == win32 ]] && format=pei-i386
  check_zip
  check_installer
done
