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
for file in bin/morvekcodec bin/morvekcodec-cli \
    share/applications/morvekcodec.desktop share/icons/hicolor/32x32/apps/morvekcodec.png \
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
echo "check-package: $deb is sound"
