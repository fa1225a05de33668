#!/bin/bash
# Keeps docs/design.md true where a machine can tell: every file or folder
# it names exists, and every source file of the programs that starts a
# thread is named in its table of threads. Run by the tests on Linux;
# prints each fault and exits 1 on any.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
page=docs/design.md
faults=0
fault() {
  echo "$page: $*" >&2
  faults=1
}

# A name with a folder in it is taken from the top of the tree; a bare file
# or folder name (`Utf16.cpp`, `posix/`) is found anywhere in it, as the
# text says which folder it sits in.
exists_somewhere() {
  local name=${1%/}
  if [[ $1 == */ ]]; then
    [[ -n $(find . -path ./.git -prune -o -type d -name "$name" -print -quit) ]]
  else
    [[ -n $(find . -path ./.git -prune -o -type f -name "$name" -print -quit) ]]
  fi
}

# The names between backquotes that look like a path: a folder ending in
# "/", or a file with one of the tree's endings.
path_pattern='^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*(/|\.(cpp|h|md|sh|txt|form|cmake|rc|manifest|wxs|desktop|png|ico))$'
while read -r name; do
  [[ $name =~ $path_pattern ]] || continue
  if [[ ${name%/} == */* ]]; then
    [[ -e $name ]] || fault "names $name, which does not exist"
  else
    exists_somewhere "$name" || fault "names $name, which is nowhere in the tree"
  fi
done < <(grep -o '`[^`]*`' "$page" | tr -d '`' | sort -u)
# Links to other pages, beside this one.
while read -r link; do
  [[ -e docs/$link ]] || fault "links to $link, which does not exist"
done < <(grep -oE '\]\([A-Za-z0-9_./-]+\)' "$page" | sed -E 's/^\]\((.*)\)$/\1/' | grep -v '^https\?:' | sort -u)

# The rows of the table under "## Threads".
thread_rows=$(awk '/^## /{inside = ($0 == "## Threads")} inside && /^\|/' "$page")
# A thread is started by constructing a std::thread or std::jthread, by
# std::async, or by the system's own calls; tests, benchmarks and the fuzz
# target are not the programs.
start_pattern='std::j?thread[[:space:]]*([A-Za-z_][A-Za-z0-9_]*[[:space:]]*)?[({]|std::async[[:space:]]*\(|CreateThread[[:space:]]*\(|_beginthread(ex)?[[:space:]]*\(|pthread_create[[:space:]]*\('
while read -r file; do
  grep -q "\`$file\`" <<<"$thread_rows" || fault "has no row in its table of threads for $file, which starts a thread"
done < <(git ls-files --cached --others --exclude-standard '*.cpp' | grep -vE '^(tests|bench|fuzz)/' |
         while read -r source; do [[ -f $source ]] && grep -qE "$start_pattern" "$source" && echo "$source"; done)

exit $faults
