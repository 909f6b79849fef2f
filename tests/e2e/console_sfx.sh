#!/bin/bash
# End-to-end run of the console self-extractor, driven on stdin: restore a folder with Japanese
# names, the overwrite question answered no and yes, a cancelled question, a damaged archive, a
# file's CRC error, an enciphered entry, an unwritable destination, an executable path too long to
# be read and a header larger than memory allows, each with its exit code (0 done, 1 cancelled or
# answered no, 2 failed, 130 interrupted). Then the command line: -o -y -q, -n, -t, -l, -h and
# unknown options; the bar off a terminal (one line) and on one (redrawn in place); "~" in the
# typed destination; an archive of several blocks with one decoding worker and with two, intact and
# damaged. Last, what goes wrong: a damaged block that breaks many files, Ctrl-C in the middle of a
# file, and names that would act on a terminal (the output faults are hostile_output.sh's).
#   console_sfx.sh QZA_TOOL LINUX_STUB
set -u
qza=$1
stub=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

export LC_ALL=C.UTF-8
. "$(dirname "$0")/stub_helpers.inc"

stub_sample "$work/src"
src=$work/src/日本語フォルダ
make_sfx "$work/pack.sfx" "$src"

same_tree() {  # same_tree A B: contents, modification times and write permission agree
  (cd "$1" && find . -type f | sort) > "$work/list.a"
  (cd "$2" && find . -type f | sort) > "$work/list.b"
  cmp -s "$work/list.a" "$work/list.b" || return 1
  while IFS= read -r f; do
    cmp -s "$1/$f" "$2/$f" || return 1
    [ "$(stat -c %Y "$1/$f")" = "$(stat -c %Y "$2/$f")" ] || return 1
    [ -w "$1/$f" ] && [ ! -w "$2/$f" ] && return 1
    [ ! -w "$1/$f" ] && [ -w "$2/$f" ] && return 1
  done < "$work/list.a"
  return 0
}
count() { grep -c -F -- "$1" "$work/err"; }

# 1. A typed destination: every file back with its contents, time and read-only bit.
dest=$work/dest
mkdir "$dest"
sfx_run "$work/pack.sfx" "$dest\n"
check "restore: exit code 0" exit_is 0
check "restore: no message" [ "$(count おしらせ)" = 0 ]
check "restore: tree, contents, times, read-only bits" same_tree "$work/src" "$dest"
# stderr is a file here, not a terminal: the bar is one full line, not redrawn with carriage returns.
check "restore off a terminal: one bar line, full" [ "$(grep -c '^\[' "$work/err")/$(grep -c '^\[#\{40\}\]$' "$work/err")" = 1/1 ]
check "restore off a terminal: no carriage return" [ "$(grep -c $'\r' "$work/err")" = 0 ]

# 2. The offered default (an empty line) is the executable's own folder.
mkdir "$work/beside"
cp "$work/pack.sfx" "$work/beside/"
sfx_run "$work/beside/pack.sfx" "\n"
check "default folder: offered in the question" grep -q -F "[$work/beside]" "$work/err"
check "default folder: restored beside the executable" same_tree "$src" "$work/beside/日本語フォルダ"
check "default folder: exit code 0" exit_is 0

# 3. Overwrite answered no: asked once, nothing written, no failure message.
chmod u+w "$dest/日本語フォルダ/ソフト/文章.txt"
echo changed > "$dest/日本語フォルダ/ソフト/文章.txt"
rm "$dest/日本語フォルダ/ソフト/表/乱数.bin"
sfx_run "$work/pack.sfx" "$dest\nn\n"
check "answer no: asked once" [ "$(count "$stub_question")" = 1 ]
check "answer no: no failure message" [ "$(count "$stub_failed")" = 0 ]
check "answer no: existing file untouched" [ "$(cat "$dest/日本語フォルダ/ソフト/文章.txt")" = changed ]
check "answer no: missing file not written either" [ ! -e "$dest/日本語フォルダ/ソフト/表/乱数.bin" ]
check "answer no: exit code 1" exit_is 1

# 4. Overwrite answered yes: everything restored, read-only files included, without more questions.
sfx_run "$work/pack.sfx" "$dest\ny\n"
check "answer yes: asked once" [ "$(count "$stub_question")" = 1 ]
check "answer yes: no other message" [ "$(count おしらせ)" = 1 ]
check "answer yes: tree restored, read-only file replaced" same_tree "$work/src" "$dest"
check "answer yes: exit code 0" exit_is 0

# 5. End of input at the folder question: a cancel, nothing written, no message.
mkdir "$work/cancel"
cp "$work/pack.sfx" "$work/cancel/"
sfx_run "$work/cancel/pack.sfx" ""
check "cancel: no message" [ "$(count おしらせ)" = 0 ]
check "cancel: nothing written" [ "$(ls "$work/cancel")" = pack.sfx ]
check "cancel: exit code 1" exit_is 1

# 6. A damaged header: the CRC message, then the failure message, nothing written.
start=$(stat -c %s "$stub")
cp "$work/pack.sfx" "$work/header.sfx"
printf 'Z' | dd of="$work/header.sfx" bs=1 seek=$((start + 16 + 32 + 1)) conv=notrunc status=none
mkdir "$work/d6"
sfx_run "$work/header.sfx" "$work/d6\n"
check "header damage: CRC message then failure message" \
  notices_are "$stub_crc" "$stub_failed"
check "header damage: nothing written" [ -z "$(ls "$work/d6")" ]
check "header damage: exit code 2" exit_is 2

# 7. Damaged data (the archive cut short): the failure message.
head -c $(( $(stat -c %s "$work/pack.sfx") - 5000 )) "$work/pack.sfx" > "$work/short.sfx"
chmod +x "$work/short.sfx"
mkdir "$work/d7"
sfx_run "$work/short.sfx" "$work/d7\n"
check "truncated data: failure message" [ "$(count "$stub_failed")" = 1 ]
check "truncated data: exit code 2" exit_is 2

# 8. No archive behind the stub at all: the failure message.
mkdir "$work/d8"
sfx_run "$stub" "$work/d8\n"
check "bare stub: failure message only" notices_are "$stub_failed"
check "bare stub: exit code 2" exit_is 2

# 9. An enciphered entry: the stub gives no password, so the failure message alone.
: > "$work/empty.password"
"$qza" create --encrypt-data --password-file "$work/empty.password" "$work/enc.qza" "$src" >/dev/null ||
  { echo "FAIL qza create --encrypt-data"; failures=$((failures + 1)); }
append_sfx "$work/enc.sfx" "$work/enc.qza"
mkdir "$work/d9"
sfx_run "$work/enc.sfx" "$work/d9\n"
check "enciphered entry: the failure message alone" notices_are "$stub_failed"
check "enciphered entry: exit code 2" exit_is 2

# 10. An executable path longer than the platform's buffer: the failure message, no question.
deep=$work/deep
name=$(printf 'd%.0s' $(seq 1 200))
mkdir -p "$deep"
(
  cd "$deep" || exit 1
  for i in $(seq 1 22); do mkdir "$name" && cd "$name" || exit 1; done
  cp "$work/pack.sfx" ./p.sfx
  printf '%s\n' "$work/d10" | ./p.sfx >/dev/null 2>"$work/err"
  echo $? > "$work/rc"
)
mkdir -p "$work/d10"
check "long path: failure message only" notices_are "$stub_failed"
check "long path: no folder question" [ "$(grep -c -F 展開先フォルダの選択 "$work/err")" = 0 ]
check "long path: exit code 2" exit_is 2

# 11. A header that declares more entries than memory allows (a sparse file, 512 MiB of entry
# table): the failure message, not the program's silent end. (AddressSanitizer cannot start under
# a limit on address space, so its build skips this.)
if ! ldd "$stub" 2>/dev/null | grep -q libasan; then
  cp "$work/pack.sfx" "$work/huge.sfx"
  printf '\x00\x00\x00\x01\x20\x00\x00\x20' | dd of="$work/huge.sfx" bs=1 seek=$((start + 8)) conv=notrunc status=none
  truncate -s $((start + 0x20000020 + 4096)) "$work/huge.sfx"
  mkdir "$work/d11"
  (ulimit -v 262144; printf '%s\n' "$work/d11" | "$work/huge.sfx" >/dev/null 2>"$work/err"; echo $? > "$work/rc")
  check "header beyond memory: the failure message" notices_are "$stub_failed"
  check "header beyond memory: nothing written" [ -z "$(ls "$work/d11")" ]
  check "header beyond memory: exit code 2" exit_is 2
fi

# 12. End of input at the overwrite question: taken as no, so a cancel.
sfx_run "$work/pack.sfx" "$dest\n"
check "end of input at the overwrite question: asked once" [ "$(count "$stub_question")" = 1 ]
check "end of input at the overwrite question: exit code 1" exit_is 1

# 13. A file whose data fails its CRC check (a stored entry with one byte changed): the CRC message
# naming it, the next file still restored, the broken file not left behind, and the failure message
# naming it again at the end.
mkdir -p "$work/crc/src"
head -c 6000 /dev/urandom > "$work/crc/src/a.bin"
printf 'after\n' > "$work/crc/src/b.txt"
make_sfx --store "$work/crc.sfx" "$work/crc/src"
# a.bin is stored first: its bytes end 6 bytes of b.txt (and a record end) before the file's end.
printf 'Z' | dd of="$work/crc.sfx" bs=1 seek=$(( $(stat -c %s "$work/crc.sfx") - 3000 )) conv=notrunc status=none
mkdir "$work/d13"
sfx_run "$work/crc.sfx" "$work/d13\n"
check "file CRC error: the CRC message, then the failure message" \
  notices_are "$stub_crc" "$stub_failed"
check "file CRC error: the broken file named, at once and at the end" \
  [ "$(grep -c -x -F "$work/d13/src/a.bin" "$work/err")" = 2 ]
check "file CRC error: the broken file not left under its name" [ ! -e "$work/d13/src/a.bin" ]
check "file CRC error: no temporary file left" [ "$(ls -A "$work/d13/src")" = b.txt ]
check "file CRC error: the next file restored" [ "$(cat "$work/d13/src/b.txt" 2>/dev/null)" = after ]
check "file CRC error: exit code 2" exit_is 2
check "file CRC error off a terminal: the bar as far as it got on its own line before the message" \
  grep -q '^\[#*\.\.*\]$' <(grep -B1 -F "$stub_crc" "$work/err")

# 14. A destination that cannot be written (a file where the folder should be): the write-failure
# message, then the failure message.
: > "$work/not-a-folder"
sfx_run "$work/pack.sfx" "$work/not-a-folder\n"
check "unwritable destination: the write failure, then the failure message" \
  notices_are "$stub_write_failed" "$stub_failed"
check "unwritable destination: exit code 2" exit_is 2

# 15. An archive without entries (an empty folder stored): nothing to do, which is done.
mkdir -p "$work/nothing/empty" "$work/d15"
make_sfx "$work/nothing.sfx" "$work/nothing/empty"
sfx_run "$work/nothing.sfx" "$work/d15\n"
check "empty archive: no message" [ "$(count おしらせ)" = 0 ]
check "empty archive: exit code 0" exit_is 0

# The command line. cmdline ARGS...: no input at all, stdout into $work/out, stderr into $work/err.
cmdline() {
  "$@" </dev/null >"$work/out" 2>"$work/err"
  echo $? > "$work/rc"
}

# 16. -o DIR -y -q, as a script runs it: a relative folder that does not exist yet, nothing asked or
# shown, everything restored; again over the restored files (-y overwrites them, read-only ones too).
mkdir "$work/script"
(cd "$work/script" && cmdline "$work/pack.sfx" -o "出力 先" -y -q)
check "-o -y -q: exit code 0" exit_is 0
check "-o -y -q: nothing on stdout" [ ! -s "$work/out" ]
check "-o -y -q: nothing on stderr" [ ! -s "$work/err" ]
check "-o -y -q: tree restored into the relative folder" same_tree "$work/src" "$work/script/出力 先"
echo changed > "$work/script/出力 先/日本語フォルダ/ソフト/空.txt"
(cd "$work/script" && cmdline "$work/pack.sfx" -q -y -o "出力 先")
check "-o -y -q over existing files: exit code 0" exit_is 0
check "-o -y -q over existing files: everything replaced" same_tree "$work/src" "$work/script/出力 先"

# 17. -n: files exist, nothing written, exit code 1; -q without -y is the same (nobody to ask).
echo changed > "$work/script/出力 先/日本語フォルダ/ソフト/空.txt"
for args in "-n" "-q" "-n -q"; do
  # shellcheck disable=SC2086
  cmdline "$work/pack.sfx" -o "$work/script/出力 先" $args
  check "$args with existing files: exit code 1" exit_is 1
  check "$args with existing files: nothing asked" [ "$(count "$stub_question")" = 0 ]
  check "$args with existing files: existing file untouched" \
    [ "$(cat "$work/script/出力 先/日本語フォルダ/ソフト/空.txt")" = changed ]
done

# 18. -t and -l on an intact and a damaged archive: nothing written, exit codes 0 and 2.
mkdir "$work/d18" && cp "$work/pack.sfx" "$work/crc.sfx" "$work/header.sfx" "$work/short.sfx" "$work/d18/"
(cd "$work/d18" && cmdline ./pack.sfx -t)
check "-t intact: exit code 0" exit_is 0
check "-t intact: no message" [ "$(count おしらせ)" = 0 ]
(cd "$work/d18" && cmdline ./crc.sfx -t)
check "-t with a file's CRC error: exit code 2" exit_is 2
check "-t with a file's CRC error: the CRC message, then the failure message" \
  notices_are "$stub_crc" "$stub_failed"
(cd "$work/d18" && cmdline ./short.sfx -t)
check "-t cut short: exit code 2" exit_is 2
check "-t cut short: the failure message" [ "$(count "$stub_failed")" = 1 ]
(cd "$work/d18" && cmdline ./short.sfx -t -q)
check "-t -q cut short: exit code 2" exit_is 2
check "-t -q cut short: nothing shown" [ ! -s "$work/err" ]
check "-t: nothing written" [ "$(ls "$work/d18" | tr '\n' ' ')" = "crc.sfx header.sfx pack.sfx short.sfx " ]
cmdline "$work/pack.sfx" -l
check "-l intact: exit code 0" exit_is 0
check "-l intact: every entry on stdout" [ "$(sort "$work/out")" = "$(stub_sample_list)" ]
check "-l intact: nothing on stderr" [ ! -s "$work/err" ]
cmdline "$work/header.sfx" -l
check "-l damaged header: exit code 2" exit_is 2
check "-l damaged header: no list" [ ! -s "$work/out" ]
check "-l damaged header: CRC message then failure message" \
  notices_are "$stub_crc" "$stub_failed"
cmdline "$stub" -l -q
check "-l -q without an archive: exit code 2" exit_is 2
check "-l -q without an archive: nothing on stdout" [ ! -s "$work/out" ]
check "-l -q without an archive: nothing on stderr" [ ! -s "$work/err" ]

# 19. -h, --help, /?: the whole usage (every option, every exit code) on stdout, exit code 0; an
# unknown or misused option: the usage on stderr, exit code 2, and nothing else done (no question,
# no file), with -q too.
for args in "-h" "--help" "/?" "-q -h"; do
  # shellcheck disable=SC2086
  cmdline "$work/pack.sfx" $args
  check "'$args': exit code 0" exit_is 0
  for option in '-o DIR' '-y ' '-n ' '-q ' '-t ' '-l ' '-h, --help, /?' '0 done' '1 cancelled' '2 failed' '130 interrupted'; do
    check "'$args': the usage names '$option'" grep -q -F -- "$option" "$work/out"
  done
done
for args in "-x" "--yes" "-o" "-y -n" "-t -l" "extra" "-x -q" "-yq -Z" "--help -t"; do
  # shellcheck disable=SC2086
  (cd "$work/d18" && cmdline ./pack.sfx $args)
  check "'$args': exit code 2" exit_is 2
  check "'$args': nothing on stdout" [ ! -s "$work/out" ]
  check "'$args': the usage on stderr" grep -q -- '^usage: .*-o DIR' "$work/err"
  check "'$args': no folder question" [ "$(count 展開先)" = 0 ]
  check "'$args': nothing written" [ "$(ls "$work/d18" | wc -l)" = 4 ]
done
# Letters run together are the same options as apart.
mkdir "$work/d19"
cmdline "$work/pack.sfx" -yqo "$work/d19"
check "-yqo DIR: exit code 0, nothing said" [ "$(cat "$work/rc")/$(cat "$work/out" "$work/err" | wc -c)" = 0/0 ]
check "-yqo DIR: restored" same_tree "$work/src" "$work/d19"

# 20. A destination typed with "~": the home folder, as a shell would read it; "~name" is a name.
mkdir -p "$work/home" "$work/d20"
(cd "$work/d20" && printf '~/typed\n' | HOME=$work/home "$work/pack.sfx" >/dev/null 2>"$work/err"; echo $? > "$work/rc")
check "~/folder: exit code 0" exit_is 0
check "~/folder: restored below HOME" same_tree "$work/src" "$work/home/typed"
mkdir "$work/home2"
(cd "$work/d20" && printf '~\n' | HOME=$work/home2 "$work/pack.sfx" >/dev/null 2>"$work/err")
check "~ alone: restored into HOME itself" same_tree "$work/src" "$work/home2"
(cd "$work/d20" && printf '~typed\n' | HOME=$work/home "$work/pack.sfx" >/dev/null 2>"$work/err")
check "~name: a folder of that name in the working folder" same_tree "$work/src" "$work/d20/~typed"

# 21. On a terminal (a pseudo-terminal from script(1)) the bar is redrawn in place and cleared at the end.
if command -v script >/dev/null; then
  mkdir "$work/d21"
  script -qec "'$work/pack.sfx' -o '$work/d21'" /dev/null </dev/null >"$work/tty" 2>&1
  check "on a terminal: the bar redrawn in place, full at the end" grep -q $'\r\\[#\\{40\\}\\]' "$work/tty"
  check "on a terminal: restored" same_tree "$work/src" "$work/d21"
else
  echo "skip terminal bar: script(1) is not installed"
fi

# 22. Decoding workers: an archive of several blocks restored with one worker and with two gives the
# same files; damaged in a middle block, the same messages, exit code and files left behind.
mkdir -p "$work/src22"
# About 5 MB of text: five blocks, the damage in the third.
seq 1 150000 | awk '{ print $1 * 7919 % 100003, "is entry", $1, "of the list" }' > "$work/src22/list.txt"
printf 'after the list\n' > "$work/src22/tail.txt"
make_sfx --order path "$work/blocks.sfx" "$work/src22/list.txt" "$work/src22/tail.txt"
cp "$work/blocks.sfx" "$work/blocks-bad.sfx"
size=$(stat -c %s "$work/blocks.sfx")
printf '\x55\xaa\x55\xaa' | dd of="$work/blocks-bad.sfx" bs=1 seek=$(( start + (size - start) / 2 )) conv=notrunc status=none
for workers in 1 2; do
  for kind in blocks blocks-bad; do
    mkdir "$work/d22-$kind-$workers"
    printf '%s\n' "$work/d22-$kind-$workers" |
      QZA_SFX_WORKERS=$workers "$work/$kind.sfx" >/dev/null 2>"$work/err22-$kind-$workers"
    echo $? > "$work/rc22-$kind-$workers"
  done
done
check "workers: intact, restored by one" cmp -s "$work/src22/list.txt" "$work/d22-blocks-1/list.txt"
check "workers: intact, the same by two" diff -r "$work/d22-blocks-1" "$work/d22-blocks-2"
check "workers: intact, exit code 0" [ "$(cat "$work/rc22-blocks-2")" = 0 ]
check "workers: damaged, the run fails" [ "$(cat "$work/rc22-blocks-bad-1")" = 2 ]
check "workers: damaged, the same exit code" cmp -s "$work/rc22-blocks-bad-1" "$work/rc22-blocks-bad-2"
# The same messages, but for the destination each names.
check "workers: damaged, the same messages" \
  cmp -s <(sed 's/d22-blocks-bad-[12]/d22/' "$work/err22-blocks-bad-1") <(sed 's/d22-blocks-bad-[12]/d22/' "$work/err22-blocks-bad-2")
check "workers: damaged, the file and the cause named" \
  grep -q -x -F "$work/d22-blocks-bad-2/list.txt" "$work/err22-blocks-bad-2"
check "workers: damaged, nothing after the damage" [ ! -e "$work/d22-blocks-bad-2/tail.txt" ]
check "workers: damaged, the same files left" diff -r "$work/d22-blocks-bad-1" "$work/d22-blocks-bad-2"

# 23. A damaged block that breaks many files: small random files are stored as they are, so bytes
# changed in the middle of a block pass unnoticed until each file's CRC check. Each broken file is
# named as it fails and none is left behind; the failure message at the end counts them and names
# the first ten; every other file is restored. An older version of a broken file, overwritten with
# yes, stays as it was.
mkdir -p "$work/src23/many"
head -c $((300 * 8192)) /dev/urandom |
  split -b 8192 -a 3 --numeric-suffixes=1 --additional-suffix=.bin - "$work/src23/many/f"
make_sfx --order path "$work/many.sfx" "$work/src23/many"
size=$(stat -c %s "$work/many.sfx")
dd if=/dev/zero of="$work/many.sfx" bs=128K count=1 seek=$(( start + (size - start) / 2 )) oflag=seek_bytes \
  conv=notrunc status=none
sfx_run "$work/many.sfx" "$work/d23a\n"
broken=$(cd "$work/src23" && for f in many/*.bin; do [ -e "$work/d23a/$f" ] || echo "$f"; done)
nbroken=$(printf '%s' "$broken" | grep -c .)
check "damaged block: several files broken" [ "$nbroken" -ge 5 ]
check "damaged block: exit code 2" exit_is 2
check "damaged block: one CRC message for each broken file" [ "$(count "$stub_crc")" = "$nbroken" ]
check "damaged block: every broken file named" bash -c "
  while IFS= read -r f; do grep -q -x -F \"$work/d23a/\$f\" '$work/err' || exit 1; done <<< '$broken'"
check "damaged block: the failure message counts them" grep -q -x -F "壊れているファイル: $nbroken 個" "$work/err"
check "damaged block: and names the first ten, then the rest's count" \
  grep -q -x -F "ほか $((nbroken - 10)) 個" "$work/err"
check "damaged block: nothing broken or temporary left behind" \
  [ "$(find "$work/d23a" -type f | wc -l)" = $((300 - nbroken)) ]
check "damaged block: every other file restored" bash -c "
  cd '$work/d23a' && sha256sum many/*.bin | grep -v -x -F -f <(cd '$work/src23' && sha256sum many/*.bin) | (! grep -q .)"
first_broken=$(printf '%s\n' "$broken" | head -1)
mkdir -p "$work/d23b/many"
echo older > "$work/d23b/$first_broken"
echo older > "$work/d23b/many/f001.bin"
sfx_run "$work/many.sfx" "$work/d23b\ny\n"
check "damaged block, overwriting: exit code 2" exit_is 2
check "damaged block, overwriting: the older version of a broken file untouched" \
  [ "$(cat "$work/d23b/$first_broken")" = older ]
check "damaged block, overwriting: an intact file replaced" cmp -s "$work/src23/many/f001.bin" "$work/d23b/many/f001.bin"

# 24. Ctrl-C in the middle of a file: the program stops where it is, takes the unfinished file back
# (nothing under its name or its temporary one), keeps the file restored before it, exit code 130.
# The program is held still while the signal is sent, so that it is surely in the middle of the file.
mkdir -p "$work/src26" "$work/d26"
printf 'first\n' > "$work/src26/a-first.txt"
# 11 MB, long enough to be caught in the middle; a quarter of it in the sanitizer build, which
# restores it about ten times slower.
if [ -n "${QZA_SANITIZED:-}" ]; then lines=450000; else lines=1500000; fi
seq 1 $lines > "$work/src26/b-big.txt"
make_sfx -1 --order path "$work/big.sfx" "$work/src26/a-first.txt" "$work/src26/b-big.txt"
QZA_SFX_WORKERS=1 "$work/big.sfx" -o "$work/d26" -y </dev/null >/dev/null 2>"$work/err" &
pid=$!
for _ in $(seq 1 1000); do
  [ -e "$work/d26/a-first.txt" ] && [ -n "$(find "$work/d26" -name '.qza-*.part' -size +0)" ] && break
  sleep 0.01
done
kill -STOP $pid; kill -INT $pid; kill -CONT $pid
wait $pid
echo $? > "$work/rc"
check "Ctrl-C: exit code 130" exit_is 130
check "Ctrl-C: the file restored before it kept" [ "$(cat "$work/d26/a-first.txt")" = first ]
check "Ctrl-C: nothing of the unfinished file left" [ "$(ls -A "$work/d26")" = a-first.txt ]
check "Ctrl-C: no failure message" [ "$(count おしらせ)" = 0 ]

# 25. Names that would act on a terminal (an escape sequence that recolours, one that clears, one that
# retitles, a line feed): -l shows each as one line with the bytes as visible escapes; restoring
# refuses them, naming the first the same way.
. "$(dirname "$0")/handmade_archive.inc"
archive "$work/esc.qza" 'red\x1b[31mtext' 'clear\x1b[2J' 'title\x1b]0;owned\x07' 'two\nlines' 'plain'
append_sfx "$work/esc.sfx" "$work/esc.qza"
cmdline "$work/esc.sfx" -l
check "-l hostile names: exit code 0" exit_is 0
check "-l hostile names: one line each" [ "$(wc -l < "$work/out")" = 5 ]
check "-l hostile names: no raw control byte" bash -c "! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' '$work/out'"
for shown in 'red\x1b[31mtext' 'clear\x1b[2J' 'title\x1b]0;owned\x07' 'two\x0alines' 'plain'; do
  check "-l hostile names: '$shown'" grep -q -x -F "$shown" "$work/out"
done
cmdline "$work/esc.sfx" -o "$work/d27" -y
check "hostile names restored: exit code 2" exit_is 2
check "hostile names restored: the name shown escaped" grep -q -x -F 'red\x1b[31mtext' "$work/err"
check "hostile names restored: no raw control byte said" bash -c "! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' '$work/err'"

echo "$failures failure(s)"
[ "$failures" = 0 ]
