#!/bin/bash
# qza sfx: the stub found by qza itself (--stub linux), or named (--stub FILE), followed by the
# archive at the stub's archiveStart; the result is executable, qza list/test/extract find the
# archive inside it without --offset, and the self-extractor restores the tree. The Windows stub is
# checked the same way when the cross build has made it.
#   tool_sfx.sh QZA [LINUX_STUB]
. "$(dirname "$0")/tool_common.inc"
stub=${2:-}
. "$(dirname "$0")/stub_helpers.inc"

archive_start() {  # archive_start FILE: the value behind the first "QZASTART" marker
  local at
  at=$(grep -obUaF QZASTART "$1" | head -1 | cut -d: -f1)
  [ -n "$at" ] && od -An -tu4 -j$((at + 8)) -N4 "$1" | tr -d ' '
}

make_tree "$work/src"

for format in 0 1; do
  out=$work/pack$format.run
  q sfx --stub linux --format $format "$out" "$work/src/日本語"
  check "QZA$format: sfx --stub linux" rc_is 0
  check "QZA$format: executable" test -x "$out"
  start=$(archive_start "$out")
  check "QZA$format: archive at archiveStart" [ "$(dd if="$out" bs=1 skip="$start" count=3 status=none)" = QZA ]
  if [ -n "$stub" ]; then
    check "QZA$format: the stub's bytes come first" cmp -s -n "$(stat -c %s "$stub")" "$stub" "$out"
  fi
  q list "$out"
  check "QZA$format: list finds the archive" rc_is 0
  check "QZA$format: list shows the names" out_has '日本語\ソフト\表\乱数.bin'
  q list --offset "$start" "$out"
  check "QZA$format: list with --offset" rc_is 0
  q test "$out"
  check "QZA$format: test" rc_is 0
  q extract -C "$work/x$format" "$out"
  check "QZA$format: extract from the sfx" same_tree "$work/src" "$work/x$format"
  # The self-extractor itself, destination typed on its stdin.
  mkdir "$work/run$format"
  sfx_run "$out" "$work/run$format\n"
  check "QZA$format: the self-extractor's exit code" exit_is 0
  check "QZA$format: the self-extractor restores the tree" same_tree "$work/src" "$work/run$format"
done

if [ -n "$stub" ]; then
  q sfx --stub "$stub" "$work/named.run" "$work/src/日本語/zero"
  check "sfx --stub FILE" rc_is 0
  q test "$work/named.run"
  check "sfx --stub FILE: test" rc_is 0
fi

# Something that is not a stub of ours is refused, and nothing is written.
head -c 3000 /dev/urandom > "$work/notastub"
q sfx --stub "$work/notastub" "$work/bad.run" "$work/src/日本語/zero"
check "not a stub: exit 2" rc_is 2
check "not a stub: explained" err_has 'not a qza stub'
check "not a stub: nothing written" absent "$work/bad.run"

# Enciphered data is refused: the stub has no password, so every user would get a failure. The
# header alone may be enciphered (the stub opens it with the default pass phrase).
: > "$work/empty.pw"
q sfx --stub linux --encrypt-data --password-file "$work/empty.pw" "$work/enc.run" "$work/src/日本語"
check "--encrypt-data: exit 2" rc_is 2
check "--encrypt-data: explained in one line" err_has 'encrypt-data cannot be used with sfx'
check "--encrypt-data: one line" err_lines 1
check "--encrypt-data: nothing written" absent "$work/enc.run"
q sfx --stub linux --encrypt-header --password-file "$work/empty.pw" "$work/hdr.run" "$work/src/日本語"
check "--encrypt-header: allowed" rc_is 0
if [ -n "$stub" ]; then
  mkdir "$work/hdr-out"
  "$work/hdr.run" -o "$work/hdr-out" -q </dev/null
  check "--encrypt-header: the self-extractor restores the tree" same_tree "$work/src" "$work/hdr-out"
fi

# "qza sfx --help": the usage, then the self-extractor's own options and exit codes.
q sfx --help
check "sfx --help: exit 0" rc_is 0
for text in '-o DIR' '-y' '-n' '-q' '-t' '-l' 'exit code'; do
  check "sfx --help: mentions '$text'" out_has "$text"
done

# The Windows stub, when the cross build made it and qza finds it.
q sfx "$work/pack.exe" "$work/src/日本語"
if [ "$rc" = 0 ]; then
  check "windows: starts as a PE image" [ "$(head -c 2 "$work/pack.exe")" = MZ ]
  q test "$work/pack.exe"
  check "windows: test finds the archive" rc_is 0
else
  check "windows stub missing: said so" err_has 'stub was not found'
  echo "skip windows stub checks (not built)"
fi

finish
