#!/bin/bash
# The console self-extractor needs nothing from the system it lands on: one static, stripped file
# (no dynamic section, no symbol table), which restores, lists and tests a folder with Japanese
# names inside a root that holds nothing but itself and the kernel's /proc (from which it learns
# its own path). No C or C++ library, no conversion modules, no locale.
#   portable_stub.sh QZA_TOOL LINUX_STUB      (77 without the rights to chroot and mount /proc)
set -u
qza=$1
stub=$2
work=$(mktemp -d)
root=$work/root
cleanup() {
  umount "$root/proc" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
export LC_ALL=C.UTF-8
. "$(dirname "$0")/stub_helpers.inc"

echo "stub: $(stat -c %s "$stub") bytes; ldd: $(ldd "$stub" 2>&1 | tr -s '\t\n' '  ')"
check "no dynamic section: nothing to load at start" [ -z "$(readelf -d "$stub" 2>/dev/null | grep NEEDED)" ]
check "no interpreter" [ -z "$(readelf -l "$stub" 2>/dev/null | grep -i interpreter)" ]
check "stripped: no symbol table" [ -z "$(readelf -S "$stub" 2>/dev/null | grep -F .symtab)" ]

stub_sample "$work/src"
make_sfx "$work/pack.sfx" "$work/src/日本語フォルダ"

mkdir -p "$root/proc"
cp "$work/pack.sfx" "$root/"
if ! chroot "$root" /pack.sfx -h >/dev/null 2>&1 || ! mount -t proc proc "$root/proc" 2>/dev/null; then
  echo "skipped: cannot chroot or mount /proc here (needs root)"
  exit 77
fi
check "the root holds nothing else" [ "$(ls -A "$root" | tr '\n' ' ')" = "pack.sfx proc " ]

sfx_run chroot "" "$root" /pack.sfx -o /out -y -q
check "restore inside the bare root: exit code 0" exit_is 0
check "restore inside the bare root: the files, Japanese names and all" \
  diff -r "$work/src/日本語フォルダ" "$root/out/日本語フォルダ"
sfx_run chroot "" "$root" /pack.sfx -l
check "list inside the bare root: names decoded without conversion modules" \
  [ "$(sort "$work/out")" = "$(stub_sample_list)" ]
sfx_run chroot "" "$root" /pack.sfx -t
check "test inside the bare root: exit code 0" exit_is 0
check "test inside the bare root: the window title and the full bar, in UTF-8" \
  [ "$(cat "$work/err")" = "$(printf 'QZA Self Extracter\n[%s]' "$(printf '#%.0s' $(seq 1 40))")" ]

# Without /proc the program cannot find its own file: a failure it reports, not a crash.
umount "$root/proc"
sfx_run chroot "" "$root" /pack.sfx -o /out2
check "without /proc: exit code 2" exit_is 2
check "without /proc: the failure message" notices_are "$stub_failed"

echo "$failures failure(s)"
[ "$failures" = 0 ]
