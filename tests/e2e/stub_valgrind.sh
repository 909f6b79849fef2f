#!/bin/bash
# The console self-extractor under valgrind's memcheck on every path a user can take: a restore,
# the overwrite question answered yes and no, a cancel, damaged data, an enciphered entry, no
# archive at all and a write failure. Any memory error or any block left allocated at exit fails.
#   stub_valgrind.sh QZA_TOOL LINUX_STUB        (exits 77 when valgrind is not installed)
set -u
command -v valgrind >/dev/null || { echo "skip: valgrind not installed"; exit 77; }
qza=$(realpath "$1")
stub=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
export LC_ALL=C.UTF-8
. "$(dirname "$0")/stub_helpers.inc"
vg=(valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all)

stub_sample "$work/src"
: > "$work/empty.pw"
make_sfx "$work/pack.sfx" "$work/src"
# qza sfx refuses to encipher data the stub cannot restore: the enciphered archive is appended by hand.
"$qza" create --encrypt-data --password-file "$work/empty.pw" "$work/enc.qza" "$work/src" >/dev/null 2>&1 &&
  append_sfx "$work/enc.sfx" "$work/enc.qza" || { echo "FAIL qza create --encrypt-data"; exit 1; }
head -c $(( $(stat -c %s "$work/pack.sfx") - 5000 )) "$work/pack.sfx" > "$work/short.sfx"
chmod +x "$work/short.sfx"
mkdir "$work/d" "$work/d-short" "$work/d-enc" "$work/d-bare" "$work/d-limit"

memcheck() {  # memcheck DESCRIPTION EXIT_CODE INPUT PROGRAM [LIMIT_KIB]: the program's own exit code
  local rc
  (
    [ $# -ge 5 ] && { trap '' XFSZ; ulimit -f "$5"; }
    printf '%b' "$3" | "${vg[@]}" "$4" >/dev/null 2>"$work/err"
  )
  rc=$?
  if [ $rc = "$2" ]; then echo "ok   $1"; else
    echo "FAIL $1 (exit $rc, expected $2)"; grep -E '^==[0-9]+==' "$work/err" | head -30; failures=$((failures + 1))
  fi
}
memcheck "restore" 0 "$work/d\n" "$work/pack.sfx"
memcheck "overwrite answered yes" 0 "$work/d\ny\n" "$work/pack.sfx"
memcheck "overwrite answered no" 1 "$work/d\nn\n" "$work/pack.sfx"
memcheck "cancel at the folder question" 1 "" "$work/pack.sfx"
memcheck "damaged data" 2 "$work/d-short\n" "$work/short.sfx"
memcheck "enciphered entry" 2 "$work/d-enc\n" "$work/enc.sfx"
memcheck "no archive behind the stub" 2 "$work/d-bare\n" "$stub"
memcheck "write failure" 2 "$work/d-limit\n" "$work/pack.sfx" 64
echo "$failures failure(s)"
[ "$failures" = 0 ]
