#!/bin/bash
# The console self-extractor against output faults, driven on stdin: a destination that fills up in
# the middle of a file (a 2 MiB tmpfs, and a file size limit), and a read-only destination. Each
# must show the write failure and then the failure message, keep what was written before the
# fault, and never end as a plain success.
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
write_failed='おしらせ: ファイルの書き込みに失敗しました。'
failed='おしらせ: 復元処理に失敗しました。'

# Three files restored in this order: 512 KiB that fit, 3 MiB that do not, a small one after them.
src=$work/src
mkdir -p "$src"
head -c 524288 /dev/urandom > "$src/a-first.bin"
head -c 3145728 /dev/urandom > "$src/b-big.bin"
printf 'last\n' > "$src/c-last.txt"
(cd "$src" && "$qza" sfx --stub "$stub" "$work/pack.sfx" a-first.bin b-big.bin c-last.txt >/dev/null) ||
  { echo "FAIL qza sfx"; exit 1; }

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
  [ "$(cat "$work/rc")" = 2 ] || { echo "     exit code $(cat "$work/rc")"; return 1; }
  [ "$(grep -F おしらせ "$work/err" | tr -d '\r')" = "$(printf '%s\n%s' "$write_failed" "$failed")" ] ||
    { echo "     stderr: $(cat "$work/err")"; false; }
}
# The first file whole, the big one begun and short of its size, the last one never made.
kept_up_to_the_fault() {
  cmp -s "$src/a-first.bin" "$1/a-first.bin" || { echo "     a-first.bin not whole"; return 1; }
  local size
  size=$(stat -c %s "$1/b-big.bin" 2>/dev/null || echo 0)
  [ "$size" -gt 0 ] && [ "$size" -lt 3145728 ] || { echo "     b-big.bin holds $size bytes"; return 1; }
  cmp -s -n "$size" "$src/b-big.bin" "$1/b-big.bin" || { echo "     b-big.bin differs"; return 1; }
  [ ! -e "$1/c-last.txt" ] || { echo "     c-last.txt made after the fault"; return 1; }
}
tmpfs_at() {  # tmpfs_at DIR: a 2 MiB tmpfs, or false when mounting is not allowed
  mkdir -p "$1"
  mount -t tmpfs -o size=2m tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
}

# 1. A file size limit of 1 MiB (no root needed): the write past it fails with EFBIG.
mkdir "$work/limited"
run "$work/limited" 1024
ran=$((ran + 1))
check "file size limit: write failure, then failure message" messages_are_write_then_failed
check "file size limit: files before the fault kept" kept_up_to_the_fault "$work/limited"

# 2. A full file system: the 3 MiB file fills the 2 MiB tmpfs.
if tmpfs_at "$work/full"; then
  run "$work/full"
  ran=$((ran + 1))
  check "full disk: write failure, then failure message" messages_are_write_then_failed
  check "full disk: files before the fault kept" kept_up_to_the_fault "$work/full"
else
  echo "skip full disk: cannot mount a tmpfs (needs root)"
fi

# 3. A read-only destination (root ignores permission bits, a read-only mount it cannot).
if tmpfs_at "$work/readonly" && mount -o remount,ro "$work/readonly"; then
  run "$work/readonly"
  ran=$((ran + 1))
  check "read-only destination: write failure, then failure message" messages_are_write_then_failed
  check "read-only destination: nothing written" [ -z "$(ls -A "$work/readonly")" ]
else
  echo "skip read-only destination: cannot mount a tmpfs (needs root)"
fi

echo "$failures failure(s)"
[ "$failures" = 0 ] || exit 1
[ "$ran" -gt 0 ] || exit 77
