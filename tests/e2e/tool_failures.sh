#!/bin/bash
# Failures through qza: a full disk (RLIMIT_FSIZE) while extracting and while creating, damaged
# and truncated archives, files that are not archives, and names or sizes the format cannot hold,
# refused with no archive left behind. Never a crash, never a failure reported as success.
#   tool_failures.sh QZA
. "$(dirname "$0")/tool_common.inc"

flip() {  # flip FILE OFFSET: inverts one byte in place
  local b
  b=$(od -An -tu1 -j"$2" -N1 "$1" | tr -d ' ')
  printf "\\x$(printf %02x $((b ^ 0xFF)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
header_length() { od -An -tu4 -j12 -N4 "$1" | tr -d ' '; }

make_tree "$work/src"
q create "$work/a1.qza" "$work/src/日本語"
q create --format 0 --store "$work/a0s.qza" "$work/src/日本語"
q create --format 0 "$work/a0.qza" "$work/src/日本語"

# Write failure while extracting: the file size limit (1 MiB) stops the 2.5 MiB file.
mkdir "$work/full"
(trap '' XFSZ; ulimit -f 1024; "$qza" extract -C "$work/full" "$work/a1.qza" >/dev/null 2>"$work/err")
rc=$?
check "write failure: exit 2" rc_is 2
check "write failure: names the file" err_has '乱数.bin'
check "write failure: one line" err_lines 1

# Write failure while creating: no archive and no partial file left.
(trap '' XFSZ; ulimit -f 1024; "$qza" create --store "$work/toolarge.qza" "$work/src/日本語" >/dev/null 2>"$work/err")
rc=$?
check "archive write failure: exit 2" rc_is 2
check "archive write failure: nothing left" absent "$work/toolarge.qza"

# Damaged header: a flipped byte in the entry table fails the header CRC.
cp "$work/a1.qza" "$work/d.qza"; flip "$work/d.qza" 20
for verb in list test; do
  q $verb "$work/d.qza"
  check "header flip, $verb: exit 2" rc_is 2
  check "header flip, $verb: CRC named" err_has 'CRC'
  check "header flip, $verb: one line" err_lines 1
done
q extract -C "$work/dx" "$work/d.qza"
check "header flip, extract: exit 2, nothing written" bash -c "[ $rc = 2 ] && [ ! -e '$work/dx/日本語' ]"

# Not an archive at all, and a magic that lost its "QZA".
head -c 5000 /dev/urandom > "$work/noise"
q list "$work/noise"
check "noise: exit 2" rc_is 2
check "noise: says it is no archive" err_has 'neither a QZA archive'
cp "$work/a1.qza" "$work/m.qza"; flip "$work/m.qza" 1
q test "$work/m.qza"
check "broken magic: exit 2" rc_is 2
q list --offset 7 "$work/a1.qza"
check "wrong --offset: exit 2" rc_is 2
check "wrong --offset: one line" err_lines 1
q list "$work/missing.qza"
check "missing file: exit 2" rc_is 2
check "missing file: named" err_has 'missing.qza'

# A header length far beyond the file: refused, nothing allocated for it.
cp "$work/a1.qza" "$work/h.qza"; printf '\xff\xff\xff\x7f' | dd of="$work/h.qza" bs=1 seek=12 conv=notrunc status=none
q list "$work/h.qza"
check "huge header length: exit 2" rc_is 2
check "huge header length: truncation named" err_has 'truncated'

# Stored data with a flipped byte: the run finishes, the file fails its CRC (exit 2, named).
hl=$(header_length "$work/a0s.qza")
cp "$work/a0s.qza" "$work/s.qza"; flip "$work/s.qza" $((hl + 3))
q test "$work/s.qza"
check "stored data flip, test: exit 2" rc_is 2
check "stored data flip, test: file named" err_has 'CRC error'
mkdir "$work/sx"
q extract -C "$work/sx" "$work/s.qza"
check "stored data flip, extract: exit 2" rc_is 2
check "stored data flip, extract: other files restored" cmp -s "$work/src/日本語/zero" "$work/sx/日本語/zero"

# Compressed data with flipped bytes: a failed run or a CRC failure, never success or a crash.
for archive in a0 a1; do
  hl=$(header_length "$work/$archive.qza")
  size=$(stat -c %s "$work/$archive.qza")
  # (The last bytes of a coded block may be ones the decoder never needs; they are left out.)
  for at in $((hl)) $((hl + 9)) $((hl + 100)) $(((hl + size) / 2)); do
    cp "$work/$archive.qza" "$work/c.qza"; flip "$work/c.qza" $at
    q test "$work/c.qza"
    check "$archive data flip at $at: exit 2" rc_is 2
  done
  # Truncated in the middle of its data: said so, with the size it was cut to, by test and list.
  cut=$(((hl + size) / 2))
  head -c $cut "$work/$archive.qza" > "$work/t.qza"
  q test "$work/t.qza"
  check "$archive truncated: exit 2" rc_is 2
  check "$archive truncated: one line" err_lines 1
  check "$archive truncated: truncation and size named" err_has "is truncated at byte $cut: the data of"
  q list "$work/t.qza"
  check "$archive truncated, list: exit 2" rc_is 2
  check "$archive truncated, list: the listing all the same" out_has "乱数.bin"
  check "$archive truncated, list: truncation named" err_has "is truncated at byte $cut"
done
q list "$work/a1.qza"
check "whole archive, list: exit 0" rc_is 0

# What is at the path, named before any archive is looked for.
mkdir "$work/folder"; : > "$work/empty"; mkfifo "$work/fifo"; ln -s nowhere "$work/gone"
while IFS='|' read -r path cause; do
  q list "$path"
  check "list $path: exit 2" rc_is 2
  check "list $path: $cause" err_has "$cause"
done <<EOT
$work/folder|'$work/folder' is a folder
$work/empty|'$work/empty' is empty
/dev/null|'/dev/null' is a device, FIFO or socket
$work/fifo|is a device, FIFO or socket
$work/gone|is a link to nothing
$work/none|cannot open '$work/none': no such file
EOT

# A version digit this qza does not know: read as "QZA0", as the self-extractor reads it, with a
# warning (the digit set in a "QZA0" archive, its header CRC made again).
python3 - "$work/a0.qza" "$work/v7.qza" <<'PY'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], 'rb').read())
data[3] = ord('7')
length = struct.unpack_from('<I', data, 12)[0]
struct.pack_into('<I', data, length - 4, zlib.crc32(bytes(data[:length - 4])))
open(sys.argv[2], 'wb').write(data)
PY
q test "$work/v7.qza"
check "version 7: tested as format 0" rc_is 0
check "version 7: warned" err_has "unknown format version '7', read as format 0"
# A record whose tag is unknown: its number in the data area and the cause.
for vector in block-unknown-tag unknown-tag-mid-stream; do
  q test "$(dirname "$0")/../vectors/invalid/$vector.qza"
  check "$vector: exit 2" rc_is 2
  check "$vector: the block and its cause named" err_has 'block [12]: unsupported record'
done

# Names and sizes the format cannot hold (here, with --cp932-only, a name CP932 cannot write):
# refused, the file named, no archive left, and an older archive at that name untouched.
mkdir -p "$work/bad"
echo x > "$work/bad/café"
cp "$work/a1.qza" "$work/old.qza"
q create --cp932-only "$work/old.qza" "$work/bad"
check "unconvertible name: exit 2" rc_is 2
check "unconvertible name: named by its full path" err_has "'$work/bad/café'"
check "unconvertible name: the character named" err_has "'é' (U+00E9)"
check "unconvertible name: older archive untouched" cmp -s "$work/a1.qza" "$work/old.qza"
q create --cp932-only "$work/new.qza" "$work/bad"
check "unconvertible name: no archive" absent "$work/new.qza"
rm "$work/bad/café"

long=$(printf 'ア%.0s' $(seq 1 80))           # 160 bytes in CP932
mkdir -p "$work/bad/$long"
echo x > "$work/bad/$long/$long"             # bad\ + 160 + \ + 160 = 325 bytes
q create "$work/new.qza" "$work/bad"
check "over-long name: exit 2" rc_is 2
check "over-long name: named with its length" err_has '325 bytes'
check "over-long name: no archive" absent "$work/new.qza"
rm -rf "$work/bad/$long"

truncate -s 4G "$work/bad/huge"
q create "$work/new.qza" "$work/bad"
check "4 GiB file: exit 2" rc_is 2
check "4 GiB file: named" err_has 'huge'
check "4 GiB file: no archive" absent "$work/new.qza"

finish
