#!/bin/bash
# What qza says when it refuses: every path, operand and name typed on the command line is shown with
# its control bytes as visible escapes, never raw (a line feed would make one message look like two,
# an escape sequence would reach the terminal); and the cause given is the true one: a destination
# that cannot be written is not "not enough room", and a failed write says the system's reason.
#   tool_messages.sh QZA
. "$(dirname "$0")/tool_common.inc"

no_raw_control() {  # no byte below 0x20 but the line feed ending the line, and no DEL, in FILE
  ! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$1" || { echo "     raw control byte in $1: $(cat -A "$1")"; false; }
}

mkdir -p "$work/src"
echo alpha > "$work/src/a.txt"
q create "$work/a.qza" "$work/src"
# A name that holds a line feed and the start of an escape sequence.
odd=$'line\nfeed\e[31mred'
shown='line\x0afeed\x1b[31mred'
: > "$work/$odd"   # a file, where a folder of that name is wanted below

# name | qza arguments (one per line, the odd name as @) | the words the message must hold around it
cases='
-C below a file|extract;-C;WORK/@/sub;WORK/a.qza|is no folder
archive path|list;WORK/@.qza|cannot open
pattern|list;WORK/a.qza;@|matches nothing in
operand to store|create;WORK/b.qza;WORK/missing-@|no such file or folder
archive in a missing folder|create;WORK/@-folder/b.qza;WORK/src|does not exist
password file|extract;--password-file;WORK/@.pw;WORK/a.qza|password file
unknown command|@|unknown command
unknown option|list;--@;WORK/a.qza|is not an option
'
while IFS='|' read -r name arguments words; do
  [ -n "$name" ] || continue
  args=()
  IFS=';' read -r -a parts <<< "$arguments"
  for part in "${parts[@]}"; do part=${part//WORK/$work}; args+=("${part//@/$odd}"); done
  q "${args[@]}"
  check "$name: exit 2" rc_is 2
  check "$name: says why" err_has "$words"
  check "$name: the name shown escaped" grep -qF -- "$shown" "$work/err"
  check "$name: one line" bash -c "[ \"\$(grep -c . '$work/err')\" -le 2 ]"
  check "$name: no raw control byte" no_raw_control "$work/err"
done <<< "$cases"

# The causes of a destination that cannot be written.
q extract -C "$work/src/a.txt" "$work/a.qza"
check "destination is a file: exit 2" rc_is 2
check "destination is a file: says so" err_has "cannot write in '$work/src/a.txt': '$work/src/a.txt' is no folder"
long="$work"
while [ ${#long} -lt 4200 ]; do long="$long/$(printf 'n%.0s' $(seq 1 200))"; done
q extract -C "$long" "$work/a.qza"
check "destination longer than the system takes: exit 2" rc_is 2
check "destination longer than the system takes: says so" err_has 'File name too long'
check "destination longer than the system takes: not room or disk" bash -c "! grep -qiE 'room|disk full' '$work/err'"
# Without write permission (as a user who is not root, which permissions bind).
mkdir -p "$work/locked/inner"
chmod 755 "$work"
chmod 555 "$work/locked" "$work/locked/inner"
chmod 644 "$work/a.qza"
for dest in "$work/locked/inner" "$work/locked/new/deeper"; do
  setpriv --reuid=65534 --regid=65534 --clear-groups "$qza" extract -C "$dest" "$work/a.qza" >"$work/out" 2>"$work/err"
  rc=$?
  check "no write permission, $(basename "$dest"): exit 2" rc_is 2
  check "no write permission, $(basename "$dest"): the system's reason" err_has "cannot write in '$dest': Permission denied"
  check "no write permission, $(basename "$dest"): not room" bash -c "! grep -q 'room' '$work/err'"
done
chmod 755 "$work/locked" "$work/locked/inner"
chmod 700 "$work"

# A failed write names the file and the system's reason, not a list of guesses.
mkdir -p "$work/x/src"
mkdir "$work/x/src/a.txt"
q extract --overwrite -C "$work/x" "$work/a.qza"
check "folder in the way: exit 2" rc_is 2
check "folder in the way: the system's reason" err_has "cannot write '$work/x/src/a.txt': Is a directory"
mkdir -p "$work/y/elsewhere"
ln -s elsewhere "$work/y/src"
q extract -C "$work/y" "$work/a.qza"
check "level that is a link: exit 2" rc_is 2
check "level that is a link: named as such" err_has "'$work/y/src' is a link, and links below the destination are never followed"

finish
