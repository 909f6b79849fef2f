#!/bin/bash
# Finishes a linked stub: pads the image and writes its final length into the archiveStart record
# (the 8 bytes "QZASTART" followed by a little-endian 32-bit offset; see StubRecord.h), so that an
# archive appended to the stub starts exactly where the stub says. Checks that the configuration
# record is there to be filled in.
#   finish_stub.sh FILE ALIGN [LIMIT]
# The length is the image rounded up to a multiple of ALIGN; LIMIT (0: none) is the most a stub may
# weigh, past which the build fails rather than ship a stub grown unnoticed.
set -euo pipefail
file=$1
align=$2
limit=$((${3:-0}))

size=$(stat -c %s "$file")
offsets=$(LC_ALL=C grep -obUaF QZASTART "$file" | cut -d: -f1 || true)
count=$(printf '%s' "$offsets" | grep -c . || true)
if [ "$count" -ne 1 ]; then
  echo "finish_stub: expected one QZASTART record in $file, found $count" >&2
  exit 1
fi
# The configuration record (StubConfig.h), which qza sfx finds by its marker, must be there once too.
count=$(LC_ALL=C grep -obUaF QZACONFG "$file" | grep -c . || true)
if [ "$count" -ne 1 ]; then
  echo "finish_stub: expected one QZACONFG record in $file, found $count" >&2
  exit 1
fi

target=$(( (size + align - 1) / align * align ))
if [ "$limit" -gt 0 ] && [ "$target" -gt "$limit" ]; then
  echo "finish_stub: $file is $target bytes, more than its limit of $limit" >&2
  exit 1
fi

truncate -s "$target" "$file"
printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((target & 255)) $((target >> 8 & 255)) \
  $((target >> 16 & 255)) $((target >> 24 & 255)))" |
  dd of="$file" bs=1 seek=$((offsets + 8)) conv=notrunc status=none
echo "finish_stub: $(basename "$file"): image $size bytes, archiveStart $target (0x$(printf '%X' "$target"))"
