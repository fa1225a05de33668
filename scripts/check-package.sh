#!/bin/bash
# Makes the Debian package from the build in ${1:-build}, checks it with
# lintian, unpacks it into a scratch folder and checks what it holds: the
# programs run from there, the manual page shows all of --help, the
# AppStream metainfo is valid and the bash completion completes.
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
    share/applications/morvekcodec.desktop share/icons/hicolor/32x32/apps/morvekcodec.png \
    share/applications/morvekcodec-encrypt.desktop share/applications/morvekcodec-decrypt.desktop \
    share/kio/servicemenus/morvekcodec.desktop share/man/man1/morvekcodec-filemanager.1.gz \
    share/metainfo/org.example.morvekcodec.metainfo.xml \
    share/man/man1/morvekcodec-cli.1.gz share/man/man1/morvekcodec.1.gz \
    share/bash-completion/completions/morvekcodec-cli \
    share/doc/morvekcodec/copyright share/doc/morvekcodec/changelog.gz; do
  [[ -f $root/usr/$file ]] || fail "the package lacks /usr/$file"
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
# Every desktop file is valid. The file manager's entries, started as a
# file manager starts them, write the output and then wait in their box,
# which an offscreen screen leaves open until the time is up.
for entry in "$root"/usr/share/applications/*.desktop "$root"/usr/share/kio/servicemenus/*.desktop; do
  desktop-file-validate "$entry" || fail "$entry is no valid desktop file"
done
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
echo "check-package: $deb is sound"
