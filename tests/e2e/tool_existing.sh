#!/bin/bash
# qza extract over existing files: refusal without a terminal (nothing written), --overwrite (read-
# only files replaced), --skip-existing (existing files kept), and two entries of the same name.
#   tool_existing.sh QZA
. "$(dirname "$0")/tool_common.inc"

make_tree "$work/src"
q create "$work/a.qza" "$work/src/日本語"
check "create" rc_is 0

mkdir "$work/x"
q extract -C "$work/x" "$work/a.qza"
check "first extract" rc_is 0

# Change one restored file and remove another; then extract again in each mode.
chmod u+w "$work/x/日本語/読み取り専用.txt"
echo changed > "$work/x/日本語/読み取り専用.txt"
chmod a-w "$work/x/日本語/読み取り専用.txt"
rm "$work/x/日本語/small/f7"

q extract -C "$work/x" "$work/a.qza"
check "no terminal, no flag: refused" rc_is 2
check "refusal explained in one line" err_lines 1
check "refusal names the options" err_has 'overwrite'
check "refusal wrote nothing" test ! -e "$work/x/日本語/small/f7"
check "refusal kept the changed file" grep -q changed "$work/x/日本語/読み取り専用.txt"

q extract --skip-existing -C "$work/x" "$work/a.qza"
check "skip-existing" rc_is 0
check "skip-existing kept the changed file" grep -q changed "$work/x/日本語/読み取り専用.txt"
check "skip-existing restored the missing file" cmp -s "$work/src/日本語/small/f7" "$work/x/日本語/small/f7"

q extract --overwrite -C "$work/x" "$work/a.qza"
check "overwrite" rc_is 0
check "overwrite replaced the read-only file" same_tree "$work/src" "$work/x"

# Two entries of the same name: with overwrite the later one stays, with skip the first one. qza
# refuses to make such an archive, so the second name is changed in place and the header CRC made
# again.
mkdir -p "$work/d1" "$work/d2"
echo first > "$work/d1/same"; echo second > "$work/d2/samx"
rename_entry() {  # rename_entry ARCHIVE FROM TO: one name of equal length, with a fresh header CRC
  python3 - "$@" <<'PY'
import struct, sys, zlib
path, old, new = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
data = bytearray(open(path, 'rb').read())
length = struct.unpack_from('<I', data, 12)[0]
header = data[:length].replace(b'\x04' + old, b'\x04' + new)
struct.pack_into('<I', header, length - 4, zlib.crc32(bytes(header[:length - 4])))
data[:length] = header
open(path, 'wb').write(data)
PY
}
for v in 0 1; do
  q create --format $v "$work/dup$v.qza" "$work/d1/same" "$work/d2/samx"
  rename_entry "$work/dup$v.qza" samx same
done
for v in 0 1; do
  q extract --overwrite -C "$work/o$v" "$work/dup$v.qza"
  check "QZA$v same name, overwrite: runs" rc_is 0
  check "QZA$v same name, overwrite: later entry stays" grep -qx second "$work/o$v/same"
  q extract --skip-existing -C "$work/s$v" "$work/dup$v.qza"
  check "QZA$v same name, skip: runs" rc_is 0
  check "QZA$v same name, skip: first entry stays" grep -qx first "$work/s$v/same"
  # Without a flag nothing exists beforehand, so there is no question; the later entry wins.
  q extract -C "$work/n$v" "$work/dup$v.qza"
  check "QZA$v same name, no flag: later entry stays" grep -qx second "$work/n$v/same"
done

finish
