#!/bin/bash
# The console self-extractor against output faults, driven on stdin: a file size limit reached in the
# middle of a file, a file system that fills up under a file being replaced, a destination without
# room for the archive, and a read-only destination. Each must show the write failure (naming the
# file and the system's reason) and then the failure message, keep the files restored before the
# fault, leave nothing of the file being written (an older version of it stays as it was), and
# never end as a plain success; the room is checked before anything is written.
#   hostile_output.sh QZA_TOOL LINUX_STUB
# The tmpfs cases need root; without it they are skipped, and the script exits 77 if nothing ran.
set -u
qza=$(realpath "$1")
stub=$(realpath "$2")
work=$(mktemp -d)
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null; done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
ran=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
export LC_ALL=C.UTF-8
. "$(dirname "$0")/stub_helpers.inc"

# Three files restored in this order: 512 KiB that fit, 3 MiB that do not, a small one after them.
src=$work/src
mkdir -p "$src"
head -c 524288 /dev/urandom > "$src/a-first.bin"
head -c 3145728 /dev/urandom > "$src/b-big.bin"
printf 'last\n' > "$src/c-last.txt"
(cd "$src" && make_sfx "$work/pack.sfx" a-first.bin b-big.bin c-last.txt) || exit 1

run() {  # run DEST [LIMIT_KIB]: the stub restores into DEST, stderr into $work/err
  if [ $# -ge 2 ]; then
    (trap '' XFSZ; ulimit -f "$2"; printf '%s\n' "$1" | "$work/pack.sfx" >/dev/null 2>"$work/err")
  else
    printf '%s\n' "$1" | "$work/pack.sfx" >/dev/null 2>"$work/err"
  fi
  echo $? > "$work/rc"
}
# The write failure, then the failure message, no other notice, and the failure's exit code.
messages_are_write_then_failed() {
  exit_is 2 && notices_are "$stub_write_failed" "$stub_failed"
}
# The first file whole, nothing of the big one (under its name or a temporary one), the last one
# never made.
kept_up_to_the_fault() {
  cmp -s "$src/a-first.bin" "$1/a-first.bin" || { echo "     a-first.bin not whole"; return 1; }
  [ ! -e "$1/b-big.bin" ] || { echo "     b-big.bin left behind"; return 1; }
  [ -z "$(find "$1" -name '*.part')" ] || { echo "     a temporary file left behind"; return 1; }
  [ ! -e "$1/c-last.txt" ] || { echo "     c-last.txt made after the fault"; return 1; }
}
# named FILE REASON: the file named in the messages, the system's reason on the line below it.
named() {
  grep -A1 -x -F "$1" "$work/err" | grep -q -F "$2" || { echo "     stderr: $(cat "$work/err")"; false; }
}
tmpfs_at() {  # tmpfs_at DIR [SIZE]: a tmpfs (2 MiB), or false when mounting is not allowed
  mkdir -p "$1"
  mount -t tmpfs -o "size=${2:-2m}" tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
}

# 1. A file size limit of 1 MiB (no root needed): the write past it fails with EFBIG.
mkdir "$work/limited"
run "$work/limited" 1024
ran=$((ran + 1))
check "file size limit: write failure, then failure message" messages_are_write_then_failed
check "file size limit: files before the fault kept, nothing of the failed one" kept_up_to_the_fault "$work/limited"
check "file size limit: the file and the reason named" named "$work/limited/b-big.bin" 'File too large'

# 2 and 3: a small file system of their own (256 KiB, pages of 4 KiB).
if tmpfs_at "$work/small" 256k; then
  ran=$((ran + 1))
  # 2. The disk fills up under a file being replaced: fillers of one byte take a page each, all but
  # two of the free pages, then z/big.bin (64 KiB) has no room. Its older version stays as it was,
  # nothing of the new one is left, and the messages name the file and the system's reason.
  mkdir -p "$work/small/z" "$work/src2/a" "$work/src2/z"
  echo older > "$work/small/z/big.bin"
  pages=$(stat -f -c %a "$work/small")
  for i in $(seq 1 $((pages - 2))); do printf x > "$work/src2/a/$i"; done
  head -c 65536 /dev/urandom > "$work/src2/z/big.bin"
  make_sfx --store --order path "$work/full.sfx" "$work/src2/a" "$work/src2/z"
  sfx_run "$work/full.sfx" "$work/small\ny\n"
  check "disk full: the question, the write failure, then the failure message" bash -c "
    [ \"\$(grep -F おしらせ '$work/err' | tail -n +2 | tr -d '\r')\" = '$stub_write_failed
$stub_failed' ] && [ \"\$(cat '$work/rc')\" = 2 ]"
  check "disk full: the file and the reason named" named "$work/small/z/big.bin" 'No space left on device'
  check "disk full: the older file intact" [ "$(cat "$work/small/z/big.bin")" = older ]
  check "disk full: no temporary file left" [ -z "$(find "$work/small" -name '*.part')" ]
  rm -rf "${work:?}/small/"*

  # 3. Not enough room for what the archive holds: said before anything is written.
  free=$(( $(stat -f -c '%a * %S' "$work/small") ))
  free=$(echo "$free" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
  sfx_run "$work/pack.sfx" "" -o "$work/small/out" -y
  check "no room: exit code 2" exit_is 2
  check "no room: said, with what is needed and what is free" bash -c "
    grep -q -x -F '展開先の空き容量が足りません。' '$work/err' &&
    grep -q -x -F '必要な容量: 3,670,021 バイト' '$work/err' &&
    grep -q -x -F '空き容量: $free バイト' '$work/err'"
  check "no room: nothing written" [ -z "$(ls -A "$work/small")" ]
else
  echo "skip full disk and room: cannot mount a tmpfs (needs root)"
fi

# 4. A read-only destination (root ignores permission bits, a read-only mount it cannot).
if tmpfs_at "$work/readonly" && mount -o remount,ro "$work/readonly"; then
  run "$work/readonly"
  ran=$((ran + 1))
  check "read-only destination: write failure, then failure message" messages_are_write_then_failed
  check "read-only destination: nothing written" [ -z "$(ls -A "$work/readonly")" ]
  check "read-only destination: the reason named" grep -q -x -F 'Read-only file system' "$work/err"
else
  echo "skip read-only destination: cannot mount a tmpfs (needs root)"
fi

echo "$failures failure(s)"
[ "$failures" = 0 ] || exit 1
[ "$ran" -gt 0 ] || exit 77
