#!/bin/bash
# Makes the Debian package from the build in ${1:-build}, checks it with
# lintian, unpacks it into a scratch folder and checks what it holds: the
# programs run from there, the manual page shows all of --help, the
# AppStream metainfo is valid, the bash completion completes, the file
# managers' entries are valid and the coded type is known, with the decrypt
# entry as its application and no entry any other type's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

fail() {
  echo "check-package: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB)
version=$(dpkg-parsechangelog -l packaging/linux/changelog -S Version)
deb="$build/morvekcodec_${version}_$(dpkg --print-architecture).deb"
[[ -f $deb ]] || fail "$deb not made: is the changelog's version $version the program's?"

lintian --fail-on error,warning "$deb"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "no dependencies computed from the programs"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
for file in bin/morvekcodec bin/morvekcodec-cli bin/morvekcodec-filemanager \
    share/applications/morvekcodec.desktop share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/morvekcodec.png \
    share/mime/packages/morvekcodec.xml \
    share/{applications,Thunar/sendto,kio/servicemenus,file-manager/actions}/morvekcodec-{encrypt,decrypt}.desktop \
    share/{nautilus,caja,nemo}-python/extensions/morvekcodec.py \
    share/man/man1/morvekcodec-filemanager.1.gz share/metainfo/org.example.morvekcodec.metainfo.xml \
    share/man/man1/morvekcodec-cli.1.gz share/man/man1/morvekcodec.1.gz \
    share/bash-completion/completions/morvekcodec-cli \
    share/doc/morvekcodec/copyright share/doc/morvekcodec/changelog.gz; do
  [[ -f $root/usr/$file ]] || fail "the package lacks /usr/$file"
done
for size in 16 22 24 32 48 64 128 256; do
  shown=$(identify -format %wx%h "$root/usr/share/icons/hicolor/${size}x$size/apps/morvekcodec.png")
  [[ $shown == "${size}x$size" ]] || fail "the ${size}x$size icon is $shown"
done

cli="$root/usr/bin/morvekcodec-cli"
shown=$(env -u LD_LIBRARY_PATH "$cli" --version)
[[ $shown == "morvekcodec-cli $version" ]] || fail "the unpacked morvekcodec-cli --version says '$shown'"

appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.morvekcodec.metainfo.xml"
appstreamcli validate-tree --no-net "$root"

# Every word of --help is on the manual page (headings may change case and
# lose their colon); one line as wide as the page, so that nothing is
# hyphenated.
page=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$root/usr/share/man/man1/morvekcodec-cli.1.gz" | col -bx)
while read -ra words; do
  for word in "${words[@]}"; do
    grep -qiF -- "${word%:}" <<<"$page" || fail "the manual page lacks '$word' of --help"
  done
done < <("$cli" --help)

# shellcheck source=/dev/null
source "$root/usr/share/bash-completion/completions/morvekcodec-cli"
# Outside a real completion compopt cannot run; note what it was asked.
compopt() { completion_options="$*"; }
# Completing the last of the words given offers `expected`; "files" stands
# for bash's own completion of file names.
expect_completion() {
  local expected=$1
  shift
  COMP_WORDS=(morvekcodec-cli "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  completion_options=""
  _morvekcodec_cli
  local offered="${COMPREPLY[*]}"
  [[ $completion_options == "-o default" && -z $offered ]] && offered=files
  [[ $offered == "$expected" ]] || fail "completing '$*' offered '$offered', not '$expected'"
}
expect_completion "encrypt decrypt test" ""
expect_completion "decrypt" "de"
expect_completion "--quiet" "encrypt" "--qu"
expect_completion "--stdout" "-q" "test" "--s"
expect_completion "files" "encrypt" "ph"
expect_completion "files" "decrypt" "--" "-"
# Every desktop file is valid; KDE's service menus (a service with actions,
# which Dolphin wants and the freedesktop validator refuses) and the
# file-manager actions are in forms of their own, which
# scripts/check-file-managers.sh tries in the file managers themselves, as
# it does the Python extensions.
for entry in "$root"/usr/share/{applications,Thunar/sendto}/*.desktop; do
  desktop-file-validate "$entry" || fail "$entry is no valid desktop file"
done
for extension in "$root"/usr/share/{nautilus,caja,nemo}-python/extensions/morvekcodec.py; do
  python3 -c 'import sys; compile(open(sys.argv[1]).read(), sys.argv[1], "exec")' "$extension" ||
    fail "$extension is no valid Python"
done
# No text that a menu shows as an item's label holds a character that a
# menu may take for a keyboard accelerator: names, tooltips (PCManFM shows
# an action's tooltip as its label) and toolbar labels of every entry, and
# the labels of the Python extensions' items.
labels=$(cat "$root"/usr/share/{applications,Thunar/sendto,kio/servicemenus,file-manager/actions}/morvekcodec*.desktop |
  sed -n -E 's/^(Name|GenericName|Tooltip|ToolbarLabel)(\[[^]]*\])?=//p')
labels+=$'\n'$(sed -n -E 's/.*_entry_item\("[^"]*", "([^"]*)".*/\1/p' "$root"/usr/share/{nautilus,caja,nemo}-python/extensions/morvekcodec.py)
# Each command's: the application entry, Thunar's, KDE's service and its
# action, the file-manager action and its profile, and three extensions'
# items.
(($(grep -c 'with MorvekCoDec' <<<"$labels") == 2 * (1 + 1 + 2 + 2 + 3))) ||
  fail "not every entry's label was found: $labels"
! grep -n '[_&]' <<<"$labels" || fail "a label holds an accelerator character"
work=$(mktemp -d)
trap 'rm -rf "$root" "$work"' EXIT
printf 'morvek' >"$work/report.txt"
for entry in encrypt:report.txt:report.txt_coded:$((4 + 48 * 6)) decrypt:report.txt_coded:report.txt_coded_decoded:6; do
  IFS=: read -r command file output bytes <<<"$entry"
  exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/morvekcodec-$command.desktop")
  read -ra words <<<"${exec_line/'%F'/$work/$file}"
  status=0
  env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    timeout 20 "$root/usr/bin/${words[0]}" "${words[@]:1}" || status=$?
  [[ $status == 124 ]] || fail "'$exec_line' ended with $status before its box was closed"
  [[ $(stat -c %s "$work/$output") == "$bytes" ]] || fail "'$exec_line' did not write $output"
done
cmp "$work/report.txt" "$work/report.txt_coded_decoded" || fail "the entries' round trip changed the file"

# The coded type, with the package's files and the system's types alone
# (no other application; GLib takes only entries whose program it finds),
# as GLib's file managers see them.
mkdir -p "$work/system" "$work/config"
ln -s /usr/share/mime "$work/system/mime"
in_package() {
  env -u XDG_CURRENT_DESKTOP LC_ALL=C.UTF-8 XDG_DATA_HOME="$work/system" XDG_DATA_DIRS="$root/usr/share:$work/system" \
    XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config" PATH="$root/usr/bin:$PATH" "$@"
}
xmllint --noout "$root/usr/share/mime/packages/morvekcodec.xml"
# What the triggers of shared-mime-info and desktop-file-utils do when the
# package is installed.
warnings=$(in_package update-mime-database "$root/usr/share/mime" 2>&1)
[[ -z $warnings ]] || fail "update-mime-database: $warnings"
in_package update-desktop-database "$root/usr/share/applications"
coded_type=application/x-morvekcodec-coded
shown=$(in_package gio info -a standard::content-type "$work/report.txt_coded" | sed -n 's/^ *standard::content-type: //p')
[[ $shown == "$coded_type" ]] || fail "report.txt_coded is of type '$shown', not $coded_type"
# The application that a double-click on a file of `type` starts, or "none".
default_application() {
  in_package gio mime "$1" | sed -n -e 's/^Default application for .*: //p' -e 's/^No default applications for .*/none/p'
}
for type in application/octet-stream text/plain application/pdf image/png application/zip application/x-executable inode/directory; do
  shown=$(default_application "$type")
  [[ $shown != morvekcodec* ]] || fail "$shown is the default application of $type"
done
shown=$(default_application "$coded_type")
[[ $shown == morvekcodec-decrypt.desktop ]] || fail "the default application of $coded_type is '$shown'"
echo "check-package: $deb is sound"
