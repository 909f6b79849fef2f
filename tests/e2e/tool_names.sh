#!/bin/bash
# Names from an archive on a terminal, and headers of many names: qza list shows control bytes and
# escape sequences in names as visible escapes, never raw; the refusal of an unsafe name says what
# is wrong with it; a sparse header of 8.4 million empty names lists, as a table and as JSON, within a
# memory limit of about 1.3 times the header's bytes (the catalogue costs 37 bytes per empty entry,
# 33 in the file).
#   tool_names.sh QZA
. "$(dirname "$0")/tool_common.inc"

. "$(dirname "$0")/handmade_archive.inc"
no_raw_control() {  # no byte below 0x20 but the line feed, and no DEL, in FILE
  ! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$1" || { echo "     raw control byte in $1"; false; }
}

# 1. qza list of names holding an escape sequence, a bell and a carriage return.
archive "$work/esc.qza" 'red\x1b[31mtext' 'bell\x07' 'over\rwrite' 'plain'
q list "$work/esc.qza"
check "list: runs" rc_is 0
check "list: escape sequence shown escaped" out_has 'red\x1b[31mtext'
check "list: bell shown escaped" out_has 'bell\x07'
check "list: carriage return shown escaped" out_has 'over\x0dwrite'
check "list: plain name as it is" out_has '  plain'
check "list: no raw control byte" no_raw_control "$work/out"

# 2. The refusal of an unsafe name says what is wrong with it, and shows it escaped.
refusal() {  # refusal NAME_FORMAT EXPECTED_REASON
  archive "$work/unsafe.qza" 'ok' "$1"
  rm -rf "$work/dest"
  q extract -C "$work/dest" "$work/unsafe.qza"
  check "unsafe '$1': refused" rc_is 2
  check "unsafe '$1': says it $2" err_has "$2"
  check "unsafe '$1': one line" err_lines 1
  check "unsafe '$1': no raw control byte" no_raw_control "$work/err"
  check "unsafe '$1': nothing written" test ! -e "$work/dest"
}
refusal 'a\x1b]0;title\x07' 'contains a control byte'
refusal '..\\escape' 'leaves the destination'
refusal '\\root' 'leaves the destination'
refusal 'C:drive' 'leaves the destination'
refusal 'dir\\CON' 'is a device name'
refusal 'nul.txt' 'is a device name'
refusal 'COM0.txt' 'is a device name'
refusal 'trail.' 'ending in a dot or a space'
refusal 'a|b' 'does not allow'
q extract -C "$work/dest" "$work/unsafe.qza"
check "unsafe name shown escaped" err_has "'a|b'"
archive "$work/unsafe.qza" 'a\x1b]0;title\x07'
q extract -C "$work/dest" "$work/unsafe.qza"
check "control byte name shown escaped" err_has 'a\\x1b\]0;title\\x07'

# 3. A sparse header of 8,400,000 empty names (277 MB long, a few KB on disk) under a limit on
# address space of 1.3 times its length. (AddressSanitizer cannot start under such a limit.)
if ldd "$qza" 2>/dev/null | grep -q libasan; then
  echo "skip sparse header under a memory limit (AddressSanitizer build)"
else
  count=8400000
  length=$((16 + 33 * count + 8))
  { printf 'QZA1'; le32 0; le32 $count; le32 $length; } > "$work/sparse.qza"
  truncate -s $length "$work/sparse.qza"
  (ulimit -v $((length * 13 / 10 / 1024)); timeout 120 "$qza" list "$work/sparse.qza" 2>"$work/err" |
     tail -1 > "$work/out"; echo "${PIPESTATUS[0]}" > "$work/rc")
  rc=$(cat "$work/rc")
  check "sparse header: listed within the limit" rc_is 0
  check "sparse header: every entry counted" out_has "8400000 files"
  # The JSON document goes out in slices as the table does, within the same limit.
  (ulimit -v $((length * 13 / 10 / 1024)); timeout 120 "$qza" list --json "$work/sparse.qza" 2>"$work/err" |
     tail -3 > "$work/out"; echo "${PIPESTATUS[0]}" > "$work/rc")
  rc=$(cat "$work/rc")
  check "sparse header, --json: listed within the limit" rc_is 0
  check "sparse header, --json: every entry counted" out_has '"files": 8400000'
fi

finish
