#!/bin/bash
# qza on a terminal (a pseudo-terminal from script(1)): the password asked without echo for an
# enciphered header and for enciphered entries, the overwrite question answered no and yes, and
# the password asked twice when creating.
#   tool_terminal.sh QZA
. "$(dirname "$0")/tool_common.inc"
command -v script >/dev/null || { echo "skip: script(1) is not installed"; exit 0; }

# tty INPUT COMMAND: runs COMMAND on a pseudo-terminal, typing INPUT (lines separated by \n) once
# its question shows (a password or the overwrite question; at most 20 s), and a moment later, as
# the echo is turned off just after a password's prompt is written; the terminal's output goes to
# $work/tty, the exit code to $rc.
tty() {
  : > "$work/tty"
  (for _ in $(seq 1 400); do grep -qE 'Password|Overwrite them' "$work/tty" && break; sleep 0.05; done
   sleep 0.3; printf "%b" "$1"; sleep 0.5) | script -qec "$2" /dev/null > "$work/tty" 2>&1
  rc=$?
}
tty_has() { grep -qF -- "$1" "$work/tty" || { echo "     terminal lacks '$1':"; cat -A "$work/tty" | head; false; }; }
tty_lacks() { ! grep -qF -- "$1" "$work/tty" || { echo "     terminal shows '$1'"; false; }; }

make_tree "$work/src"
printf 'Geheim42\n' > "$work/pw"
q create --encrypt-header --encrypt-data --password-file "$work/pw" "$work/e.qza" "$work/src/日本語"

tty 'Geheim42\n' "'$qza' list '$work/e.qza'"
check "header password asked" tty_has 'Password for the archive'
check "header password not echoed" tty_lacks 'Geheim42'
check "list with the typed password" rc_is 0
check "list shows the names" tty_has '読み取り専用.txt'

mkdir "$work/x"
tty 'Geheim42\n' "'$qza' extract -C '$work/x' '$work/e.qza'"
check "extract with the typed password" rc_is 0
check "typed password opens the entries too" same_tree "$work/src" "$work/x"

tty 'Wrong\n' "'$qza' test '$work/e.qza'"
check "wrong typed password: exit 2" rc_is 2
check "wrong typed password: said so" tty_has 'wrong password'

# Entries enciphered, header plain: asked before anything is written.
q create --encrypt-data --password-file "$work/pw" "$work/d.qza" "$work/src/日本語"
mkdir "$work/y"
tty 'Geheim42\n' "'$qza' extract -C '$work/y' '$work/d.qza'"
check "entry password asked" tty_has 'Password for the enciphered files'
check "entry password: restored" same_tree "$work/src" "$work/y"

# The overwrite question: asked once; no keeps everything, yes replaces (read-only files too).
chmod u+w "$work/y/日本語/読み取り専用.txt"; echo changed > "$work/y/日本語/読み取り専用.txt"
tty 'n\n' "'$qza' extract --password-file '$work/pw' -C '$work/y' '$work/d.qza'"
check "answer no: exit 1" rc_is 1
check "answer no: asked once" [ "$(grep -c 'Overwrite them' "$work/tty")" = 1 ]
check "answer no: file kept" grep -q changed "$work/y/日本語/読み取り専用.txt"
tty 'y\n' "'$qza' extract --password-file '$work/pw' -C '$work/y' '$work/d.qza'"
check "answer yes: exit 0" rc_is 0
check "answer yes: everything restored" same_tree "$work/src" "$work/y"

# Creating with a typed password: twice, and differing answers refuse.
tty 'Abc\nAbd\n' "'$qza' create --encrypt-data '$work/c.qza' '$work/src/日本語/zero'"
check "differing passwords: exit 2" rc_is 2
check "differing passwords: no archive" absent "$work/c.qza"
tty 'Abc\nAbc\n' "'$qza' create --encrypt-data '$work/c.qza' '$work/src/日本語/zero'"
check "typed password: create" rc_is 0
printf 'Abc' > "$work/pw2"
q test --password-file "$work/pw2" "$work/c.qza"
check "typed password is the archive's" rc_is 0

finish
