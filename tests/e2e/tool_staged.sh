#!/bin/bash
# qza extract writes nothing half-way and nothing that cannot fit: a file that fails its CRC check
# is removed (--keep-broken keeps it) and never replaces an existing file; a wrong password leaves
# the destination as it was ("QZA0" and "QZA1"); a header declaring more than the destination's free
# space is refused at once (a "QZA0" archive whose entries share their stored records, and a small
# tmpfs when this machine lets us mount one), and --force goes on until the disk is full, leaving
# only complete files.
#   tool_staged.sh QZA
. "$(dirname "$0")/tool_common.inc"

. "$(dirname "$0")/handmade_archive.inc"
u32at() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }  # u32at FILE OFFSET
no_partials() {  # no staging file left below DIR
  [ -z "$(find "$1" -name '.qza-*.part' 2>/dev/null)" ] || { echo "     left: $(find "$1" -name '.qza-*.part')"; false; }
}
snapshot() { (cd "$1" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }

mkdir -p "$work/src"
head -c 200000 /dev/urandom > "$work/src/random.bin"
for i in $(seq 1 3000); do echo "line $i"; done > "$work/src/text.txt"
echo "last" > "$work/src/z-last.txt"

# 1. A file that fails its CRC check: a stored "QZA0" entry with one byte of its data changed.
q create --format 0 --store "$work/crc.qza" "$work/src/random.bin" "$work/src/text.txt" "$work/src/z-last.txt"
check "create" rc_is 0
at=$(($(u32at "$work/crc.qza" 12) + 1000))      # 1000 bytes into the data of the first entry
printf '\xA5' | dd of="$work/crc.qza" bs=1 seek=$at conv=notrunc status=none
cmp -s <(head -c 1001 "$work/src/random.bin" | tail -c 1) <(printf '\xA5') &&
  printf '\x5A' | dd of="$work/crc.qza" bs=1 seek=$at conv=notrunc status=none

q extract -C "$work/c1" "$work/crc.qza"
check "CRC failure: exit 2" rc_is 2
check "CRC failure: named on stderr, removed" err_has "CRC error: $work/c1/random.bin (removed)"
check "CRC failure: the broken file is gone" test ! -e "$work/c1/random.bin"
check "CRC failure: the others restored" cmp -s "$work/src/text.txt" "$work/c1/text.txt"
check "CRC failure: the last restored" cmp -s "$work/src/z-last.txt" "$work/c1/z-last.txt"
check "CRC failure: no staging file left" no_partials "$work/c1"

q extract --keep-broken -C "$work/c2" "$work/crc.qza"
check "--keep-broken: exit 2" rc_is 2
check "--keep-broken: named, not removed" err_has "CRC error: $work/c2/random.bin"
check "--keep-broken: kept" test -s "$work/c2/random.bin"
check "--keep-broken: the kept file is the broken one" bash -c "! cmp -s '$work/src/random.bin' '$work/c2/random.bin'"
check "--keep-broken: no staging file left" no_partials "$work/c2"

mkdir "$work/c3"
echo "the user's own" > "$work/c3/random.bin"
q extract --overwrite -C "$work/c3" "$work/crc.qza"
check "CRC failure over an existing file: exit 2" rc_is 2
check "CRC failure over an existing file: that file untouched" grep -qx "the user's own" "$work/c3/random.bin"

# 2. A wrong password leaves the destination as it was, in both versions.
printf 'right\n' > "$work/right.pw"
printf 'wrong\n' > "$work/wrong.pw"
for v in 0 1; do
  q create --format $v --encrypt-data --password-file "$work/right.pw" "$work/pw$v.qza" "$work/src"
  check "QZA$v enciphered: create" rc_is 0
  mkdir -p "$work/p$v/src"
  echo "the user's own" > "$work/p$v/src/random.bin"
  snapshot "$work/p$v" > "$work/before"
  q extract --overwrite --password-file "$work/wrong.pw" -C "$work/p$v" "$work/pw$v.qza"
  check "QZA$v wrong password: exit 2" rc_is 2
  check "QZA$v wrong password: says so" err_has "wrong password"
  check "QZA$v wrong password: one line" err_lines 1
  snapshot "$work/p$v" > "$work/after"
  check "QZA$v wrong password: destination as it was" cmp -s "$work/before" "$work/after"
  q extract --overwrite --password-file "$work/right.pw" -C "$work/p$v" "$work/pw$v.qza"
  check "QZA$v right password: restores" rc_is 0
  check "QZA$v right password: replaced the file" cmp -s "$work/src/random.bin" "$work/p$v/src/random.bin"
done

# 3. Entries sharing their stored records: a "QZA0" header of 512 entries of 64 KiB whose data all
# begin at the same stored record (random bytes: the encoder stores them), and 256 entries of
# 4 GiB - 1 declared over the same few bytes.
head -c 65536 /dev/urandom > "$work/record"
q create --format 0 "$work/one.qza" "$work/record"
check "create the record to share" rc_is 0
length=$(u32at "$work/one.qza" 12)
packed=$(u32at "$work/one.qza" 28)
# esc FILE OFFSET COUNT: those bytes as a printf format ("\x.." each)
esc() { od -An -tx1 -v -j "$2" -N "$3" "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//; s/ /\\x/g; s/^/\\x/'; }
pre=$(esc "$work/one.qza" 16 12)    # flags, CRC, reserved
post=$(esc "$work/one.qza" 36 12)   # attributes, time
# shared FILE COUNT SIZE: COUNT entries of SIZE bytes, all packed at the data's start but the last.
shared() {
  local file=$1 count=$2 size=$3 names=$work/names.bin i name
  {
    for ((i = 0; i < count; i++)); do name="e$i"; printf "\\x$(printf %02x ${#name})%s" "$name"; done
  } > "$names"
  {
    printf 'QZA0'; le32 0; le32 "$count"; le32 $((16 + 32 * count + $(stat -c %s "$names") + 8))
    for ((i = 0; i < count; i++)); do
      printf "$pre"
      le32 $([ $i = $((count - 1)) ] && echo "$packed" || echo 0)
      le32 "$size"
      printf "$post"
    done
    cat "$names"
    le32 0; le32 0
    tail -c +$((length + 1)) "$work/one.qza"
  } > "$file"
}
shared "$work/bomb.qza" 512 65536
shared "$work/huge.qza" 256 4294967295
check "shared records: small archive" [ "$(stat -c %s "$work/huge.qza")" -lt 100000 ]
q list "$work/huge.qza"
check "shared records: list shows the declared total" out_has "1099511627520  256 files"
q extract -C "$work/h" "$work/huge.qza"
check "1 TB declared: refused" rc_is 2
check "1 TB declared: one clear line" err_lines 1
check "1 TB declared: says why" err_has "not enough room in '$work/h'"
check "1 TB declared: names --force" err_has "force"
check "1 TB declared: nothing written" test ! -e "$work/h"

# 4. A small tmpfs (root only): 32 MiB declared against 8 MiB free is refused at once; --force
# restores whole files until the disk is full, then fails with no partial file left.
mnt=$work/mnt
mkdir "$mnt"
if mount -t tmpfs -o size=8m tmpfs "$mnt" 2>/dev/null; then
  trap 'umount -l "$mnt" 2>/dev/null; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
  q extract -C "$mnt/d" "$work/bomb.qza"
  check "tmpfs: refused" rc_is 2
  check "tmpfs: says why" err_has "not enough room"
  check "tmpfs: nothing written" test -z "$(ls -A "$mnt")"
  q extract --force -C "$mnt/d" "$work/bomb.qza"
  check "tmpfs --force: a write failure" rc_is 2
  check "tmpfs --force: says so" err_has "cannot write"
  check "tmpfs --force: no staging file left" no_partials "$mnt"
  whole=1
  for f in "$mnt"/d/*; do cmp -s "$f" "$work/record" || whole=0; done
  check "tmpfs --force: every file left is whole" [ $whole = 1 ]
  check "tmpfs --force: files restored until the disk was full" [ "$(ls "$mnt/d" | wc -l)" -ge 64 ]
  umount -l "$mnt"
else
  echo "skip the tmpfs cases (cannot mount here)"
fi

finish
