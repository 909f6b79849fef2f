#!/bin/bash
# The bash completion of qza, sourced as bash-completion loads it and called as the shell calls it
# (COMP_WORDS, COMP_CWORD): commands, options, option values and file names with spaces.
#   tool_completion.sh QZA
. "$(dirname "$0")/tool_common.inc"
. "$(dirname "$0")/../../tool/data/qza.bash-completion"

# complete WORD...: completes the last WORD of "qza WORD..."; the candidates into $work/offered,
# one a line, sorted.
complete_line() {
  COMP_WORDS=(qza "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _qza
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort > "$work/offered"
}
# offers WORD...: the candidates are exactly WORD... (none: nothing offered)
offers() {
  printf '%s\n' "$@" | sed '/^$/d' | sort > "$work/wanted"
  cmp -s "$work/offered" "$work/wanted" || { echo "     offered: $(tr '\n' '|' < "$work/offered")"; false; }
}
offers_line() { grep -qxF -- "$1" "$work/offered" || { echo "     '$1' not offered: $(tr '\n' '|' < "$work/offered")"; false; }; }

mkdir -p "$work/cwd/dir two" "$work/cwd/deep"
: > "$work/cwd/deploy notes.txt"
: > "$work/cwd/dev"
: > "$work/cwd/icon file.ico"
: > "$work/cwd/-odd"
: > "$work/cwd/a*b"
: > "$work/cwd/a-long-b"
cd "$work/cwd" || exit 1

# Commands, read side then write side, and the commands help knows.
complete_line ''
check "first word: every command" offers list test extract create sfx help --help --version
complete_line e
check "first word 'e': extract" offers extract
complete_line de
check "first word 'de': nothing, and no cut to 'd'" offers
complete_line help s
check "help 's': sfx" offers sfx

# File names are one candidate each, spaces and all, and all of them start with what was typed:
# a candidate that did not would make the shell cut 'de' back to their common start.
complete_line extract de
check "operand 'de': the two names, one word each" offers 'deploy notes.txt' deep dev
complete_line create out.qza 'deploy '
check "operand 'deploy ': the name with a space" offers 'deploy notes.txt'
complete_line list 'a*'
check "operand 'a*': the name with a star, not what it matches as a pattern" offers 'a*b'
complete_line extract -C d
check "-C: folders only, spaces kept" offers 'dir two' deep
complete_line sfx --icon ''
check "--icon: .ico files and folders" offers 'icon file.ico' 'dir two' deep

# Option values: words for those with a fixed set, nothing for numbers and free text.
complete_line create --order ''
check "--order: kind, path" offers kind path
complete_line sfx --lang e
check "--lang 'e': en" offers en
complete_line create --format ''
check "--format: 0, 1" offers 0 1
complete_line test --threads ''
check "--threads: nothing" offers
complete_line extract --exclude de
check "--exclude: nothing (a pattern, not a file here)" offers

# Options, each command its own; after "--" every word is a file.
complete_line extract --k
check "extract '--k': --keep-broken" offers --keep-broken
complete_line extract --f
check "extract '--f': --force" offers --force
complete_line create --o
check "create '--o': --order" offers --order
complete_line create -
check "create '-': the levels" offers_line -9
complete_line list --j
check "list '--j': --json" offers --json
complete_line test --j
check "test '--j': nothing" offers
complete_line extract a.qza -- -
check "after --: files, not options" offers -odd

# Every option offered is one qza takes for that command (whatever it then says about the rest).
for verb in list test extract create sfx; do
  complete_line "$verb" -
  while IFS= read -r option; do
    q "$verb" "$option"
    check "$verb $option: an option of $verb" bash -c "! grep -q 'is not an option' '$work/err'"
  done < "$work/offered"
done

cd / || exit 1
finish
