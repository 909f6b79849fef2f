#!/bin/bash
# End-to-end run of the console self-extractor, driven on stdin: restore a folder with Japanese
# names, the overwrite question answered no and yes, a cancelled question, a damaged archive, a
# file's CRC error, an enciphered entry, an unwritable destination, an executable path too long to
# be read and a header larger than memory allows, each with its exit code (0 done, 1 cancelled or
# answered no, 2 failed). Then the command line: -o -y -q, -n, -t, -l, -h and unknown options; the
# bar off a terminal (one line) and on one (redrawn in place); "~" in the typed destination; an
# archive of several blocks with one decoding worker and with two, intact and damaged.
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
failed='おしらせ: 復元処理に失敗しました。'
crc='おしらせ: CRC Error ファイルが壊れています。'
question='出力先にファイルが、既に存在します。'
write_failed='おしらせ: ファイルの書き込みに失敗しました。'

# The folder to pack: Japanese names, a 0x5C trail byte (ソ, 表), a read-only file with an old
# time, an empty file and a compressible one.
src=$work/src/日本語フォルダ
mkdir -p "$src/ソフト/表"
printf 'read-only text\n' > "$src/読み取り専用.txt"
touch -d '2001-02-03 04:05:06' "$src/読み取り専用.txt"
chmod a-w "$src/読み取り専用.txt"
: > "$src/ソフト/空.txt"
head -c 300000 /dev/urandom > "$src/ソフト/表/乱数.bin"
for i in $(seq 1 3000); do echo "line $i of a compressible file"; done > "$src/ソフト/文章.txt"
touch -d '2020-10-20 10:20:30.5' "$src/ソフト/文章.txt"

"$qza" sfx --stub "$stub" "$work/pack.sfx" "$src" >/dev/null || { echo "FAIL qza sfx"; exit 1; }

run() {  # run SFX INPUT: stderr into $work/err, exit code into $work/rc
  printf '%b' "$2" | "$1" >/dev/null 2>"$work/err"
  echo $? > "$work/rc"
}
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
run "$work/pack.sfx" "$dest\n"
check "restore: exit code 0" [ "$(cat "$work/rc")" = 0 ]
check "restore: no message" [ "$(count おしらせ)" = 0 ]
check "restore: tree, contents, times, read-only bits" same_tree "$work/src" "$dest"
# stderr is a file here, not a terminal: the bar is one full line, not redrawn with carriage returns.
check "restore off a terminal: one bar line, full" [ "$(grep -c '^\[' "$work/err")/$(grep -c '^\[#\{40\}\]$' "$work/err")" = 1/1 ]
check "restore off a terminal: no carriage return" [ "$(grep -c $'\r' "$work/err")" = 0 ]

# 2. The offered default (an empty line) is the executable's own folder.
mkdir "$work/beside"
cp "$work/pack.sfx" "$work/beside/"
run "$work/beside/pack.sfx" "\n"
check "default folder: offered in the question" grep -q -F "[$work/beside]" "$work/err"
check "default folder: restored beside the executable" same_tree "$src" "$work/beside/日本語フォルダ"
check "default folder: exit code 0" [ "$(cat "$work/rc")" = 0 ]

# 3. Overwrite answered no: asked once, nothing written, no failure message.
chmod u+w "$dest/日本語フォルダ/ソフト/文章.txt"
echo changed > "$dest/日本語フォルダ/ソフト/文章.txt"
rm "$dest/日本語フォルダ/ソフト/表/乱数.bin"
run "$work/pack.sfx" "$dest\nn\n"
check "answer no: asked once" [ "$(count "$question")" = 1 ]
check "answer no: no failure message" [ "$(count "$failed")" = 0 ]
check "answer no: existing file untouched" [ "$(cat "$dest/日本語フォルダ/ソフト/文章.txt")" = changed ]
check "answer no: missing file not written either" [ ! -e "$dest/日本語フォルダ/ソフト/表/乱数.bin" ]
check "answer no: exit code 1" [ "$(cat "$work/rc")" = 1 ]

# 4. Overwrite answered yes: everything restored, read-only files included, without more questions.
run "$work/pack.sfx" "$dest\ny\n"
check "answer yes: asked once" [ "$(count "$question")" = 1 ]
check "answer yes: no other message" [ "$(count おしらせ)" = 1 ]
check "answer yes: tree restored, read-only file replaced" same_tree "$work/src" "$dest"
check "answer yes: exit code 0" [ "$(cat "$work/rc")" = 0 ]

# 5. End of input at the folder question: a cancel, nothing written, no message.
mkdir "$work/cancel"
cp "$work/pack.sfx" "$work/cancel/"
run "$work/cancel/pack.sfx" ""
check "cancel: no message" [ "$(count おしらせ)" = 0 ]
check "cancel: nothing written" [ "$(ls "$work/cancel")" = pack.sfx ]
check "cancel: exit code 1" [ "$(cat "$work/rc")" = 1 ]

# 6. A damaged header: the CRC message, then the failure message, nothing written.
start=$(stat -c %s "$stub")
cp "$work/pack.sfx" "$work/header.sfx"
printf 'Z' | dd of="$work/header.sfx" bs=1 seek=$((start + 16 + 32 + 1)) conv=notrunc status=none
mkdir "$work/d6"
run "$work/header.sfx" "$work/d6\n"
check "header damage: CRC message then failure message" \
  [ "$(grep -F おしらせ "$work/err" | tr -d '\r')" = "$(printf '%s\n%s' "$crc" "$failed")" ]
check "header damage: nothing written" [ -z "$(ls "$work/d6")" ]
check "header damage: exit code 2" [ "$(cat "$work/rc")" = 2 ]

# 7. Damaged data (the archive cut short): the failure message.
head -c $(( $(stat -c %s "$work/pack.sfx") - 5000 )) "$work/pack.sfx" > "$work/short.sfx"
chmod +x "$work/short.sfx"
mkdir "$work/d7"
run "$work/short.sfx" "$work/d7\n"
check "truncated data: failure message" [ "$(count "$failed")" = 1 ]
check "truncated data: exit code 2" [ "$(cat "$work/rc")" = 2 ]

# 8. No archive behind the stub at all: the failure message.
mkdir "$work/d8"
run "$stub" "$work/d8\n"
check "bare stub: failure message only" [ "$(grep -F おしらせ "$work/err")" = "$failed" ]
check "bare stub: exit code 2" [ "$(cat "$work/rc")" = 2 ]

# 9. An enciphered entry: the stub gives no password, so the failure message alone.
: > "$work/empty.password"
"$qza" create --encrypt-data --password-file "$work/empty.password" "$work/enc.qza" "$src" >/dev/null ||
  { echo "FAIL qza create --encrypt-data"; failures=$((failures + 1)); }
cat "$stub" "$work/enc.qza" > "$work/enc.sfx"
chmod +x "$work/enc.sfx"
mkdir "$work/d9"
run "$work/enc.sfx" "$work/d9\n"
check "enciphered entry: the failure message alone" [ "$(grep -F おしらせ "$work/err")" = "$failed" ]
check "enciphered entry: exit code 2" [ "$(cat "$work/rc")" = 2 ]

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
check "long path: failure message only" [ "$(grep -F おしらせ "$work/err")" = "$failed" ]
check "long path: no folder question" [ "$(grep -c -F 展開先フォルダの選択 "$work/err")" = 0 ]
check "long path: exit code 2" [ "$(cat "$work/rc")" = 2 ]

# 11. A header that declares more entries than memory allows (a sparse file, 512 MiB of entry
# table): the failure message, not the program's silent end. (AddressSanitizer cannot start under
# a limit on address space, so its build skips this.)
if ! ldd "$stub" 2>/dev/null | grep -q libasan; then
  cp "$work/pack.sfx" "$work/huge.sfx"
  printf '\x00\x00\x00\x01\x20\x00\x00\x20' | dd of="$work/huge.sfx" bs=1 seek=$((start + 8)) conv=notrunc status=none
  truncate -s $((start + 0x20000020 + 4096)) "$work/huge.sfx"
  mkdir "$work/d11"
  (ulimit -v 262144; printf '%s\n' "$work/d11" | "$work/huge.sfx" >/dev/null 2>"$work/err"; echo $? > "$work/rc")
  check "header beyond memory: the failure message" [ "$(grep -F おしらせ "$work/err")" = "$failed" ]
  check "header beyond memory: nothing written" [ -z "$(ls "$work/d11")" ]
  check "header beyond memory: exit code 2" [ "$(cat "$work/rc")" = 2 ]
fi

# 12. End of input at the overwrite question: taken as no, so a cancel.
run "$work/pack.sfx" "$dest\n"
check "end of input at the overwrite question: asked once" [ "$(count "$question")" = 1 ]
check "end of input at the overwrite question: exit code 1" [ "$(cat "$work/rc")" = 1 ]

# 13. A file whose data fails its CRC check (a stored entry with one byte changed): the CRC message
# for it, the next file still restored, no failure message, and the run counts as failed.
mkdir -p "$work/crc/src"
head -c 6000 /dev/urandom > "$work/crc/src/a.bin"
printf 'after\n' > "$work/crc/src/b.txt"
"$qza" sfx --store --stub "$stub" "$work/crc.sfx" "$work/crc/src" >/dev/null || { echo "FAIL qza sfx --store"; exit 1; }
# a.bin is stored first: its bytes end 6 bytes of b.txt (and a record end) before the file's end.
printf 'Z' | dd of="$work/crc.sfx" bs=1 seek=$(( $(stat -c %s "$work/crc.sfx") - 3000 )) conv=notrunc status=none
mkdir "$work/d13"
run "$work/crc.sfx" "$work/d13\n"
check "file CRC error: the CRC message alone" [ "$(grep -F おしらせ "$work/err")" = "$crc" ]
check "file CRC error: the next file restored" [ "$(cat "$work/d13/src/b.txt" 2>/dev/null)" = after ]
check "file CRC error: exit code 2" [ "$(cat "$work/rc")" = 2 ]
check "file CRC error off a terminal: the bar as far as it got on its own line before the message" \
  grep -q '^\[#*\.\.*\]$' <(grep -B1 -F "$crc" "$work/err")

# 14. A destination that cannot be written (a file where the folder should be): the write-failure
# message, then the failure message.
: > "$work/not-a-folder"
run "$work/pack.sfx" "$work/not-a-folder\n"
check "unwritable destination: the write failure, then the failure message" \
  [ "$(grep -F おしらせ "$work/err" | tr -d '\r')" = "$(printf '%s\n%s' "$write_failed" "$failed")" ]
check "unwritable destination: exit code 2" [ "$(cat "$work/rc")" = 2 ]

# 15. An archive without entries (an empty folder stored): nothing to do, which is done.
mkdir -p "$work/nothing/empty" "$work/d15"
"$qza" sfx --stub "$stub" "$work/nothing.sfx" "$work/nothing/empty" >/dev/null || { echo "FAIL qza sfx empty"; exit 1; }
run "$work/nothing.sfx" "$work/d15\n"
check "empty archive: no message" [ "$(count おしらせ)" = 0 ]
check "empty archive: exit code 0" [ "$(cat "$work/rc")" = 0 ]

# The command line. cmdline ARGS...: no input at all, stdout into $work/out, stderr into $work/err.
cmdline() {
  "$@" </dev/null >"$work/out" 2>"$work/err"
  echo $? > "$work/rc"
}

# 16. -o DIR -y -q, as a script runs it: a relative folder that does not exist yet, nothing asked or
# shown, everything restored; again over the restored files (-y overwrites them, read-only ones too).
mkdir "$work/script"
(cd "$work/script" && cmdline "$work/pack.sfx" -o "出力 先" -y -q)
check "-o -y -q: exit code 0" [ "$(cat "$work/rc")" = 0 ]
check "-o -y -q: nothing on stdout" [ ! -s "$work/out" ]
check "-o -y -q: nothing on stderr" [ ! -s "$work/err" ]
check "-o -y -q: tree restored into the relative folder" same_tree "$work/src" "$work/script/出力 先"
echo changed > "$work/script/出力 先/日本語フォルダ/ソフト/空.txt"
(cd "$work/script" && cmdline "$work/pack.sfx" -q -y -o "出力 先")
check "-o -y -q over existing files: exit code 0" [ "$(cat "$work/rc")" = 0 ]
check "-o -y -q over existing files: everything replaced" same_tree "$work/src" "$work/script/出力 先"

# 17. -n: files exist, nothing written, exit code 1; -q without -y is the same (nobody to ask).
echo changed > "$work/script/出力 先/日本語フォルダ/ソフト/空.txt"
for args in "-n" "-q" "-n -q"; do
  # shellcheck disable=SC2086
  cmdline "$work/pack.sfx" -o "$work/script/出力 先" $args
  check "$args with existing files: exit code 1" [ "$(cat "$work/rc")" = 1 ]
  check "$args with existing files: nothing asked" [ "$(count "$question")" = 0 ]
  check "$args with existing files: existing file untouched" \
    [ "$(cat "$work/script/出力 先/日本語フォルダ/ソフト/空.txt")" = changed ]
done

# 18. -t and -l on an intact and a damaged archive: nothing written, exit codes 0 and 2.
mkdir "$work/d18" && cp "$work/pack.sfx" "$work/crc.sfx" "$work/header.sfx" "$work/short.sfx" "$work/d18/"
(cd "$work/d18" && cmdline ./pack.sfx -t)
check "-t intact: exit code 0" [ "$(cat "$work/rc")" = 0 ]
check "-t intact: no message" [ "$(count おしらせ)" = 0 ]
(cd "$work/d18" && cmdline ./crc.sfx -t)
check "-t with a file's CRC error: exit code 2" [ "$(cat "$work/rc")" = 2 ]
check "-t with a file's CRC error: the CRC message alone" [ "$(grep -F おしらせ "$work/err")" = "$crc" ]
(cd "$work/d18" && cmdline ./short.sfx -t)
check "-t cut short: exit code 2" [ "$(cat "$work/rc")" = 2 ]
check "-t cut short: the failure message" [ "$(count "$failed")" = 1 ]
(cd "$work/d18" && cmdline ./short.sfx -t -q)
check "-t -q cut short: exit code 2" [ "$(cat "$work/rc")" = 2 ]
check "-t -q cut short: nothing shown" [ ! -s "$work/err" ]
check "-t: nothing written" [ "$(ls "$work/d18" | tr '\n' ' ')" = "crc.sfx header.sfx pack.sfx short.sfx " ]
cmdline "$work/pack.sfx" -l
check "-l intact: exit code 0" [ "$(cat "$work/rc")" = 0 ]
check "-l intact: every entry on stdout" [ "$(sort "$work/out")" = "$(printf '%s\n' '日本語フォルダ\ソフト\表\乱数.bin' \
  '日本語フォルダ\ソフト\文章.txt' '日本語フォルダ\ソフト\空.txt' '日本語フォルダ\読み取り専用.txt' | sort)" ]
check "-l intact: nothing on stderr" [ ! -s "$work/err" ]
cmdline "$work/header.sfx" -l
check "-l damaged header: exit code 2" [ "$(cat "$work/rc")" = 2 ]
check "-l damaged header: no list" [ ! -s "$work/out" ]
check "-l damaged header: CRC message then failure message" \
  [ "$(grep -F おしらせ "$work/err" | tr -d '\r')" = "$(printf '%s\n%s' "$crc" "$failed")" ]
cmdline "$stub" -l -q
check "-l -q without an archive: exit code 2" [ "$(cat "$work/rc")" = 2 ]
check "-l -q without an archive: nothing on stdout" [ ! -s "$work/out" ]
check "-l -q without an archive: nothing on stderr" [ ! -s "$work/err" ]

# 19. -h: the usage on stdout; an unknown or misused option: the usage as a message, exit code 2,
# and nothing else done (no question, no file).
cmdline "$work/pack.sfx" -h
check "-h: exit code 0" [ "$(cat "$work/rc")" = 0 ]
check "-h: the usage on stdout" grep -q -- '-o DIR' "$work/out"
for args in "-x" "--help" "-o" "-y -n" "-t -l" "extra"; do
  # shellcheck disable=SC2086
  (cd "$work/d18" && cmdline ./pack.sfx $args)
  check "'$args': exit code 2" [ "$(cat "$work/rc")" = 2 ]
  check "'$args': the usage as a message" grep -q -- 'おしらせ: usage: .*-o DIR' "$work/err"
  check "'$args': no folder question" [ "$(count 展開先)" = 0 ]
  check "'$args': nothing written" [ "$(ls "$work/d18" | wc -l)" = 4 ]
done

# 20. A destination typed with "~": the home folder, as a shell would read it; "~name" is a name.
mkdir -p "$work/home" "$work/d20"
(cd "$work/d20" && printf '~/typed\n' | HOME=$work/home "$work/pack.sfx" >/dev/null 2>"$work/err"; echo $? > "$work/rc")
check "~/folder: exit code 0" [ "$(cat "$work/rc")" = 0 ]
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
seq 1 400000 | awk '{ print $1 * 7919 % 100003, "is entry", $1, "of the list" }' > "$work/src22/list.txt"
printf 'after the list\n' > "$work/src22/tail.txt"
"$qza" sfx --order path --stub "$stub" "$work/blocks.sfx" "$work/src22/list.txt" "$work/src22/tail.txt" >/dev/null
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
check "workers: damaged, the same messages" cmp -s "$work/err22-blocks-bad-1" "$work/err22-blocks-bad-2"
check "workers: damaged, nothing after the damage" [ ! -e "$work/d22-blocks-bad-2/tail.txt" ]
check "workers: damaged, the same files left" diff -r "$work/d22-blocks-bad-1" "$work/d22-blocks-bad-2"

echo "$failures failure(s)"
[ "$failures" = 0 ]
