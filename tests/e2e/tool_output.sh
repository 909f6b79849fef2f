#!/bin/bash
# Where "qza create" and "qza sfx" write: the archive is made afresh under a temporary name and
# renamed over its target once complete, so nothing planted in the folder (a link or a file at
# ARCHIVE.part or at a temporary name, a link or a hard link at the target) is written through or
# truncated; the target is checked before anything is gathered; "-" is standard output for create
# and sfx and standard input for list, test and extract; a temporary file that a killed run left is
# taken back by the next run, and only such a file; --exclude that leaves nothing is a warning.
#   tool_output.sh QZA [STUB]
. "$(dirname "$0")/tool_common.inc"
stub=${2:-}

mkdir -p "$work/src/sub"
echo alpha > "$work/src/a.txt"
seq 1 2000 > "$work/src/sub/b.txt"
archive_ok() {  # archive_ok FILE: qza lists it with both files
  "$qza" list "$1" > "$work/listing" 2>&1 && grep -q 'src\\sub\\b.txt' "$work/listing" ||
    { echo "     not a good archive: $(cat "$work/listing")"; false; }
}
victim_intact() { [ "$(cat "$work/victim")" = "someone else's" ] || { echo "     victim changed"; false; }; }

# 1. Planted in the output folder. Each case: what to plant (in $work/o, the archive being
# $work/o/A.qza), and what must still be there afterwards.
plant() {
  rm -rf "$work/o"; mkdir "$work/o"
  echo "someone else's" > "$work/victim"
  case $1 in
    link-at-part)       ln -s "$work/victim" "$work/o/A.qza.part" ;;
    file-at-part)       echo "someone else's" > "$work/o/A.qza.part" ;;
    link-at-temporary)  ln -s "$work/victim" "$work/o/.qza-1.part" ;;
    dangling-temporary) ln -s "$work/victim-new" "$work/o/.qza-1.part" ;;
    link-at-target)     ln -s "$work/victim" "$work/o/A.qza" ;;
    hard-link-target)   ln "$work/victim" "$work/o/A.qza" ;;
  esac
}
kept_after() {
  case $1 in
    link-at-part)       [ "$(readlink "$work/o/A.qza.part")" = "$work/victim" ] ;;
    file-at-part)       [ "$(cat "$work/o/A.qza.part")" = "someone else's" ] ;;
    link-at-temporary)  [ "$(readlink "$work/o/.qza-1.part")" = "$work/victim" ] ;;
    dangling-temporary) [ -L "$work/o/.qza-1.part" ] && [ ! -e "$work/victim-new" ] ;;
    link-at-target)     [ -f "$work/o/A.qza" ] && [ ! -L "$work/o/A.qza" ] ;;
    hard-link-target)   [ "$(stat -c %h "$work/victim")" = 1 ] ;;
  esac
}
verbs=(create)
[ -n "$stub" ] && verbs+=(sfx)
for verb in "${verbs[@]}"; do
  for planted in link-at-part file-at-part link-at-temporary dangling-temporary link-at-target hard-link-target; do
    plant $planted
    if [ $verb = sfx ]; then q sfx --stub "$stub" "$work/o/A.qza" "$work/src"; else q create "$work/o/A.qza" "$work/src"; fi
    check "$verb, $planted: exit 0" rc_is 0
    check "$verb, $planted: the file outside untouched" victim_intact
    check "$verb, $planted: what was planted is as it was (or replaced, at the target)" kept_after $planted
    check "$verb, $planted: the archive is good" archive_ok "$work/o/A.qza"
    check "$verb, $planted: no temporary file of ours left" \
      bash -c "[ -z \"\$(find '$work/o' -name '.qza-*.part' -newer '$work/victim' ! -type l)\" ]"
  done
done
[ -n "$stub" ] && check "sfx: the self-extractor may be run" test -x "$work/o/A.qza"

# 2. The target, checked before anything is gathered: a missing operand after it is never reached.
mkdir "$work/folder"
touch "$work/same.qza"
# name | arguments after "create" | what the refusal says
cases="
operands swapped     |$work/folder $work/missing             |'$work/folder' is a folder: the archive's file name comes first
folder missing       |$work/nowhere/a.qza $work/missing      |its folder '$work/nowhere' does not exist
folder is a file     |$work/src/a.txt/a.qza $work/missing    |'$work/src/a.txt' is no folder
device               |/dev/null $work/missing                |'/dev/null' is a device, FIFO or socket
archive stored in it |$work/same.qza $work/src $work/same.qza |'$work/same.qza' is the archive being written
"
while IFS='|' read -r name arguments says; do
  [ -n "$name" ] || continue
  name=$(echo $name)
  q create $arguments
  check "target $name: refused, exit 2" rc_is 2
  check "target $name: says why" err_has "$(echo $says)"
  check "target $name: one line" err_lines 1
done <<< "$cases"
check "target checks: nothing left in the folder" bash -c "[ -z \"\$(ls -A '$work/folder')\" ] && [ -c /dev/null ]"

# 3. "-": the archive on standard output, standard input as the archive.
(cd "$work" && exec "$qza" create - src > piped.qza 2>err); rc=$?
check "create -: exit 0" rc_is 0
check "create -: standard output holds the archive alone" archive_ok "$work/piped.qza"
check "create -: the summary went to standard error" err_has "archived 2 files"
check "create -: no file named '-'" test ! -e "$work/-"
check "create -: no temporary file left" bash -c "[ -z \"\$(find '${TMPDIR:-/tmp}' -maxdepth 1 -name '.qza-*.part' -newer '$work/piped.qza' 2>/dev/null)\" ]"
# A reader that goes away: a failure said, and the temporary file taken back.
export TMPDIR="$work/tmp"; mkdir "$TMPDIR"
mkdir "$work/bulk"; head -c 4000000 /dev/urandom > "$work/bulk/random.bin"   # more than a pipe holds
"$qza" create --store - "$work/bulk" 2>"$work/err" | head -c 10 > /dev/null; rc=${PIPESTATUS[0]}
check "create - into a pipe closed early: exit 2" rc_is 2
check "create - into a pipe closed early: says so" err_has 'cannot write the archive to standard output: Broken pipe'
check "create - into a pipe closed early: no temporary file left" bash -c "[ -z \"\$(ls -A '$TMPDIR')\" ]"
unset TMPDIR
if [ -n "$stub" ]; then
  "$qza" sfx --stub "$stub" - "$work/src" > "$work/piped.sfx" 2>/dev/null
  check "sfx -: a self-extractor on standard output" archive_ok "$work/piped.sfx"
fi
for v in 0 1; do
  q create --format $v "$work/f$v.qza" "$work/src"
  "$qza" list - < "$work/f$v.qza" > "$work/out" 2>"$work/err"; rc=$?
  check "QZA$v, list -: exit 0" rc_is 0
  check "QZA$v, list -: the files listed" out_has 'src\sub\b.txt'
done
cat "$work/f1.qza" | "$qza" test - > "$work/out" 2>"$work/err"; rc=$?
check "QZA1, test - from a pipe: exit 0" rc_is 0
mkdir "$work/x"
cat "$work/f1.qza" | "$qza" extract -C "$work/x" - src/sub > "$work/out" 2>"$work/err"; rc=$?
check "QZA1, extract - from a pipe: exit 0" rc_is 0
check "QZA1, extract - from a pipe: the chosen file restored" cmp -s "$work/src/sub/b.txt" "$work/x/src/sub/b.txt"
check "QZA1, extract - from a pipe: nothing else" test ! -e "$work/x/src/a.txt"
cat "$work/f0.qza" | "$qza" test - > "$work/out" 2>"$work/err"; rc=$?
check "QZA0, test -: refused, exit 2" rc_is 2
check "QZA0, test -: says that it needs a file" err_has 'found by seeking: give it as a file'
cat "$work/f0.qza" | "$qza" extract -C "$work/x0" - > "$work/out" 2>"$work/err"; rc=$?
check "QZA0, extract -: refused, exit 2" rc_is 2
check "QZA0, extract -: says that it needs a file" err_has 'found by seeking: give it as a file'
check "QZA0, extract -: nothing written" test ! -e "$work/x0"
printf 'not an archive at all' | "$qza" list - > "$work/out" 2>"$work/err"; rc=$?
check "list - of no archive: exit 2" rc_is 2
check "list - of no archive: says so" err_has 'standard input does not begin with a QZA archive'
# A header that announces 2 GiB of names, of which 16 bytes arrive: refused as cut short, within a
# limit on address space far below what the header announces.
if ldd "$qza" 2>/dev/null | grep -q libasan; then
  echo "skip standard input under a memory limit (AddressSanitizer build)"
else
  . "$(dirname "$0")/handmade_archive.inc"
  { printf 'QZA1'; le32 0; le32 60000000; le32 2100000000; head -c 65536 /dev/zero; } > "$work/announcing"
  (ulimit -v 262144; "$qza" list - < "$work/announcing" > "$work/out" 2>"$work/err"; echo $? > "$work/rc")
  rc=$(cat "$work/rc")
  check "announced 2 GiB header on standard input: exit 2" rc_is 2
  check "announced 2 GiB header on standard input: cut short, not out of memory" err_has 'standard input ends early'
fi

# 4. --exclude that leaves nothing out of what there was: a warning, exit 1.
q create --exclude '*.txt' "$work/none.qza" "$work/src"
check "everything excluded: exit 1" rc_is 1
check "everything excluded: warned" err_has '--exclude left out every file'
check "everything excluded: an empty archive all the same" bash -c "'$qza' list '$work/none.qza' | grep -q ' 0 files'"

# 5. Temporary files that a killed run left (".qza-N.part", older than this run, open nowhere) are
# taken back when their name is wanted; one that is in use, or is no file of ours, stays.
debris() {  # debris DIR KIND: a temporary name in DIR taken by KIND
  mkdir -p "$1"
  case $2 in
    stale)     echo half > "$1/.qza-1.part"; touch -d '1 hour ago' "$1/.qza-1.part" ;;
    fresh)     echo half > "$1/.qza-1.part"; touch -d '1 hour' "$1/.qza-1.part" ;;
    open)      echo half > "$1/.qza-1.part"; touch -d '1 hour ago' "$1/.qza-1.part" ;;
    hardlink)  echo half > "$work/keep-$2"; ln -f "$work/keep-$2" "$1/.qza-1.part"; touch -d '1 hour ago' "$1/.qza-1.part" ;;
    folder)    mkdir "$1/.qza-1.part" ;;
  esac
}
for kind in stale fresh open hardlink folder; do
  for verb in create extract; do
    dir="$work/debris-$verb-$kind"
    rm -rf "$dir"
    if [ $verb = create ]; then debris "$dir" $kind; else debris "$dir/src" $kind; fi
    [ $kind = open ] && exec 3>>"$(if [ $verb = create ]; then echo "$dir"; else echo "$dir/src"; fi)/.qza-1.part"
    if [ $verb = create ]; then q create "$dir/A.qza" "$work/src"; else q extract -C "$dir" "$work/f1.qza"; fi
    [ $kind = open ] && exec 3>&-
    check "$verb, .qza-1.part $kind: exit 0" rc_is 0
    left=$(if [ $verb = create ]; then echo "$dir"; else echo "$dir/src"; fi)/.qza-1.part
    if [ $kind = stale ]; then
      check "$verb, .qza-1.part $kind: taken back" test ! -e "$left"
    else
      check "$verb, .qza-1.part $kind: left as it was" test -e "$left"
    fi
    check "$verb, .qza-1.part $kind: no other temporary file" bash -c "[ -z \"\$(find '$dir' -name '.qza-[2-9]*.part')\" ]"
  done
done

# 6. Every temporary name taken by files in use: the failure says so rather than guessing.
mkdir "$work/taken"
for n in $(seq 1 1000); do : > "$work/taken/.qza-$n.part"; done
touch -d '1 hour' "$work/taken"/.qza-*.part
q create "$work/taken/A.qza" "$work/src"
check "every temporary name taken, create: exit 2" rc_is 2
check "every temporary name taken, create: says so" err_has "every temporary name from .qza-1.part to .qza-1000.part in '$work/taken' is taken"
mkdir -p "$work/taken2/src"
for n in $(seq 1 1000); do : > "$work/taken2/src/.qza-$n.part"; done
touch -d '1 hour' "$work/taken2/src"/.qza-*.part
q extract -C "$work/taken2" "$work/f1.qza"
check "every temporary name taken, extract: exit 2" rc_is 2
check "every temporary name taken, extract: says so" err_has "cannot write '$work/taken2/src/a.txt': every temporary name"

finish
