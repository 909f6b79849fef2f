#!/bin/bash
# Names in any language and the permission bits, through qza and the console self-extractor: a tree
# named in French, German, Korean, Chinese, emoji and Japanese round-trips name for name and byte
# for byte (list and --json show the names as text); --cp932-only refuses as the plain format must;
# an executable script keeps its bit, a file its narrower bits, a set-user bit stored by hand is not
# restored, and an archive that stores no bits restores as it always has.
#   tool_any_language.sh QZA [LINUX_STUB]
. "$(dirname "$0")/tool_common.inc"
. "$(dirname "$0")/handmade_archive.inc"
stub=${2:-}
umask 022

src=$work/src/多言語
mkdir -p "$src/café/Zoë" "$src/한국어" "$src/中文" "$src/😀" "$src/日本語"
printf 'bonjour\n' > "$src/café/Zoë/Müller.txt"
printf 'annyeong\n' > "$src/한국어/파일.txt"
head -c 5000 /dev/urandom > "$src/中文/文件.bin"
printf 'smile\n' > "$src/😀/x😀y.txt"
printf 'konnichiwa\n' > "$src/日本語/表ソ.txt"
printf '#!/bin/sh\necho ran "$@"\n' > "$src/run.sh"
chmod 755 "$src/run.sh"
printf 'secret\n' > "$src/private.txt"
chmod 640 "$src/private.txt"

modes() {  # modes DIR: each file's permission bits and name, sorted
  (cd "$1" && find . -type f -printf '%m %p\n' | sort)
}

q create "$work/any.qza" "$src"
check "create: names CP932 cannot write are stored" rc_is 0
q list "$work/any.qza"
for name in 'café\Zoë\Müller.txt' '한국어\파일.txt' '中文\文件.bin' '😀\x😀y.txt' '日本語\表ソ.txt'; do
  check "list shows '$name' as text" out_has "多言語\\$name"
done
q list --json "$work/any.qza"
check "list --json shows the names as text" out_has '"name": "多言語\\한국어\\파일.txt"'
q extract -C "$work/x" "$work/any.qza"
check "extract: exit code 0" rc_is 0
check "extract: every name, byte, time and write bit" same_tree "$work/src" "$work/x"
check "extract: every permission bit" [ "$(modes "$work/src")" = "$(modes "$work/x")" ]
check "extract: the script runs" [ "$("$work/x/多言語/run.sh" a b)" = "ran a b" ]

q create --cp932-only "$work/plain.qza" "$src"
check "--cp932-only: refused" rc_is 2
check "--cp932-only: the count of names refused" err_has 'cannot store 3 files whose names the archive cannot hold'
check "--cp932-only: nothing written" absent "$work/plain.qza"

if [ -n "$stub" ]; then
  q sfx --stub "$stub" "$work/any.sfx" "$src"
  check "sfx: made" rc_is 0
  "$work/any.sfx" -o "$work/y" -y -q </dev/null >/dev/null 2>&1
  check "self-extractor: exit code 0" [ $? = 0 ]
  check "self-extractor: every name, byte, time and write bit" same_tree "$work/src" "$work/y"
  check "self-extractor: every permission bit" [ "$(modes "$work/src")" = "$(modes "$work/y")" ]
  "$work/any.sfx" -l </dev/null >"$work/out" 2>"$work/err"
  check "self-extractor -l: names as text" out_has '多言語\😀\x😀y.txt'
fi

# Bits stored by hand: set-user, set-group and sticky are never restored; none stored (0), the file
# gets what a new file gets, as before.
ENTRY_RESERVED=$((0x80000000 | 07755)) archive "$work/setuid.qza" 'tool'
ENTRY_RESERVED=0 archive "$work/none.qza" 'plain'
q extract -C "$work/z" "$work/setuid.qza"
check "set-user bit stored: restored without it" [ "$(stat -c %a "$work/z/tool")" = 755 ]
q extract -C "$work/z" "$work/none.qza"
check "no bits stored: as a new file" [ "$(stat -c %a "$work/z/plain")" = 644 ]
# A flagged name that is no UTF-8 is refused by test and extract alike, before anything is written.
ENTRY_FLAGS=8 archive "$work/bad.qza" 'fine' 'caf\xc3'
q test "$work/bad.qza"
check "flagged name that is no UTF-8: test refuses it" err_has 'is marked as UTF-8 but is no UTF-8'
q extract -C "$work/bad" "$work/bad.qza"
check "flagged name that is no UTF-8: extract refuses it, writing nothing" absent "$work/bad"

finish
