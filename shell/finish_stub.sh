#!/bin/bash
# Finishes a linked stub: pads the image and writes its final length into the archiveStart record
# (the 8 bytes "QZASTART" followed by a little-endian 32-bit offset; see StubRecord.h), so that an
# archive appended to the stub starts exactly where the stub says.
#   finish_stub.sh FILE ALIGN [PREFERRED]
# PREFERRED: the length to pad to when the image fits in it; otherwise the length is rounded up to
# a multiple of ALIGN.
set -euo pipefail
file=$1
align=$2
preferred=$((${3:-0}))

size=$(stat -c %s "$file")
offsets=$(LC_ALL=C grep -obUaF QZASTART "$file" | cut -d: -f1 || true)
count=$(printf '%s' "$offsets" | grep -c . || true)
if [ "$count" -ne 1 ]; then
  echo "finish_stub: expected one QZASTART record in $file, found $count" >&2
  exit 1
fi

if [ "$preferred" -gt 0 ] && [ "$size" -le "$preferred" ]; then
  target=$preferred
else
  target=$(( (size + align - 1) / align * align ))
  if [ "$preferred" -gt 0 ]; then
    echo "finish_stub: warning: $file is $size bytes, more than $preferred; padded to $target" >&2
  fi
fi

truncate -s "$target" "$file"
printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((target & 255)) $((target >> 8 & 255)) \
  $((target >> 16 & 255)) $((target >> 24 & 255)))" |
  dd of="$file" bs=1 seek=$((offsets + 8)) conv=notrunc status=none
echo "finish_stub: $(basename "$file"): image $size bytes, archiveStart $target (0x$(printf '%X' "$target"))"
