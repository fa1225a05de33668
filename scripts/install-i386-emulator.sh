#!/bin/bash
# Makes this machine run 32-bit x86 (i386) Linux programs, as Wine's 32-bit
# half is one, where its kernel refuses them: installs QEMU's user-mode
# emulator and registers it with the kernel's binfmt_misc, which then hands
# it every i386 program. Debian 12's emulator (7.2) is too old to run Wine,
# so Debian 13's qemu-user is fetched by name from the Debian archive that
# the machine's own package sources name, with an apt state of its own: the
# machine's sources gain nothing and nothing else is upgraded. Where i386
# programs run already, nothing happens; once installed and registered,
# nothing is fetched again.
set -euo pipefail

# An i386 program of Debian's own, from libc6:i386, which wine32 brings.
i386_program=/lib/ld-linux.so.2
emulator_package=qemu-user emulator_suite=trixie oldest_emulator=1:10.0
# The package's own binfmt_misc entry: flags O, P and F, the last of which
# opens the emulator once, when registered, so that it serves every program
# whatever its mount namespace or root.
binfmt_entry=/usr/share/qemu/binfmt.d/qemu-i386.conf
binfmt=/proc/sys/fs/binfmt_misc

fail() {
  echo "install-i386-emulator: $*" >&2
  exit 1
}
runs_i386() { "$i386_program" --version > /dev/null 2>&1; }

[[ -e $i386_program ]] || fail "$i386_program (libc6:i386) is not installed"
runs_i386 && exit 0

# The archive of the machine's own release, as its apt sources name it.
debian_archive() {
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' \
    | awk -v codename="$codename" '$2 == codename { print $1; exit }'
}

install_emulator() {
  local archive
  archive=$(debian_archive)
  [[ -n $archive ]] || fail "no package source of this machine serves its own Debian release"
  echo "install-i386-emulator: the kernel refuses i386 programs; installing $emulator_package from $archive $emulator_suite"
  state=$(mktemp -d)
  trap 'rm -rf "$state"' EXIT
  mkdir -p "$state/parts" "$state/lists/partial" "$state/cache/archives/partial" "$state/download"
  # apt fetches as its own user _apt, which must reach the folders it fills.
  chmod 755 "$state"
  chown _apt "$state/download"
  echo "deb [arch=$(dpkg --print-architecture)] $archive $emulator_suite main" > "$state/sources.list"
  local private=(-o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts="$state/parts"
    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" -o Acquire::Languages=none)
  apt-get "${private[@]}" update
  (cd "$state/download" && apt-get "${private[@]}" download "$emulator_package")
  dpkg -i "$state"/download/*.deb
}

installed=$(dpkg-query -W -f '${Version}' "$emulator_package" 2>/dev/null || true)
if [[ -z $installed ]] || dpkg --compare-versions "$installed" lt "$oldest_emulator"; then
  install_emulator
fi

mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt"
entry="$binfmt/$(basename "$binfmt_entry" .conf)"
# An entry of that name that runs nothing (an emulator since removed) gives way.
[[ -e $entry ]] && echo -1 > "$entry"
grep -v '^#' "$binfmt_entry" > "$binfmt/register"
runs_i386 || fail "$i386_program does not run, even with $(sed -n 's/^interpreter //p' "$entry") registered"
echo "install-i386-emulator: i386 programs run through $(sed -n 's/^interpreter //p' "$entry")"
