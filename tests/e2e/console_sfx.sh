#!/bin/bash
# End-to-end run of the console self-extractor, driven on stdin: restore a folder with Japanese
# names, the overwrite question answered no and yes, a cancelled question, a damaged archive, an
# enciphered entry, an executable path too long to be read and a header larger than memory allows.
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

# 2. The offered default (an empty line) is the executable's own folder.
mkdir "$work/beside"
cp "$work/pack.sfx" "$work/beside/"
run "$work/beside/pack.sfx" "\n"
check "default folder: offered in the question" grep -q -F "[$work/beside]" "$work/err"
check "default folder: restored beside the executable" same_tree "$src" "$work/beside/日本語フォルダ"

# 3. Overwrite answered no: asked once, nothing written, no failure message.
chmod u+w "$dest/日本語フォルダ/ソフト/文章.txt"
echo changed > "$dest/日本語フォルダ/ソフト/文章.txt"
rm "$dest/日本語フォルダ/ソフト/表/乱数.bin"
run "$work/pack.sfx" "$dest\nn\n"
check "answer no: asked once" [ "$(count "$question")" = 1 ]
check "answer no: no failure message" [ "$(count "$failed")" = 0 ]
check "answer no: existing file untouched" [ "$(cat "$dest/日本語フォルダ/ソフト/文章.txt")" = changed ]
check "answer no: missing file not written either" [ ! -e "$dest/日本語フォルダ/ソフト/表/乱数.bin" ]
check "answer no: exit code 0" [ "$(cat "$work/rc")" = 0 ]

# 4. Overwrite answered yes: everything restored, read-only files included, without more questions.
run "$work/pack.sfx" "$dest\ny\n"
check "answer yes: asked once" [ "$(count "$question")" = 1 ]
check "answer yes: no other message" [ "$(count おしらせ)" = 1 ]
check "answer yes: tree restored, read-only file replaced" same_tree "$work/src" "$dest"

# 5. End of input at the folder question: a cancel, nothing written, no message.
mkdir "$work/cancel"
cp "$work/pack.sfx" "$work/cancel/"
run "$work/cancel/pack.sfx" ""
check "cancel: no message" [ "$(count おしらせ)" = 0 ]
check "cancel: nothing written" [ "$(ls "$work/cancel")" = pack.sfx ]
check "cancel: exit code 0" [ "$(cat "$work/rc")" = 0 ]

# 6. A damaged header: the CRC message, then the failure message, nothing written.
start=$(stat -c %s "$stub")
cp "$work/pack.sfx" "$work/header.sfx"
printf 'Z' | dd of="$work/header.sfx" bs=1 seek=$((start + 16 + 32 + 1)) conv=notrunc status=none
mkdir "$work/d6"
run "$work/header.sfx" "$work/d6\n"
check "header damage: CRC message then failure message" \
  [ "$(grep -F おしらせ "$work/err" | tr -d '\r')" = "$(printf '%s\n%s' "$crc" "$failed")" ]
check "header damage: nothing written" [ -z "$(ls "$work/d6")" ]
check "header damage: exit code 0" [ "$(cat "$work/rc")" = 0 ]

# 7. Damaged data (the archive cut short): the failure message.
head -c $(( $(stat -c %s "$work/pack.sfx") - 5000 )) "$work/pack.sfx" > "$work/short.sfx"
chmod +x "$work/short.sfx"
mkdir "$work/d7"
run "$work/short.sfx" "$work/d7\n"
check "truncated data: failure message" [ "$(count "$failed")" = 1 ]
check "truncated data: exit code 0" [ "$(cat "$work/rc")" = 0 ]

# 8. No archive behind the stub at all: the failure message.
mkdir "$work/d8"
run "$stub" "$work/d8\n"
check "bare stub: failure message only" [ "$(grep -F おしらせ "$work/err")" = "$failed" ]

# 9. An enciphered entry: the stub gives no password, so the failure message alone.
: > "$work/empty.password"
"$qza" create --encrypt-data --password-file "$work/empty.password" "$work/enc.qza" "$src" >/dev/null ||
  { echo "FAIL qza create --encrypt-data"; failures=$((failures + 1)); }
cat "$stub" "$work/enc.qza" > "$work/enc.sfx"
chmod +x "$work/enc.sfx"
mkdir "$work/d9"
run "$work/enc.sfx" "$work/d9\n"
check "enciphered entry: the failure message alone" [ "$(grep -F おしらせ "$work/err")" = "$failed" ]
check "enciphered entry: exit code 0" [ "$(cat "$work/rc")" = 0 ]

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
check "long path: exit code 0" [ "$(cat "$work/rc")" = 0 ]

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
fi

echo "$failures failure(s)"
[ "$failures" = 0 ]
