#!/bin/bash
# qza as a command-line user meets it: help and version, usage errors in one line with a hint.
#   tool_cli.sh QZA
. "$(dirname "$0")/tool_common.inc"

# Help of each verb, asked for in both ways: its own usage on standard output, exit 0.
for verb in list test extract create sfx; do
  q help $verb
  check "help $verb: exit 0" rc_is 0
  check "help $verb: its usage" out_has "usage: qza $verb"
  cp "$work/out" "$work/help.a"
  q $verb --help
  check "$verb --help: same text as help $verb" cmp -s "$work/out" "$work/help.a"
done
q create --help
check "create --help: the keystream is not called encryption" out_has "not encryption"
q --version
check "--version: exit 0" rc_is 0
check "--version: names the program" out_has "qza "

# A usage error: the reason and the hint, two lines, exit 2.
q create --frob a.qza x
check "usage error: exit 2" rc_is 2
check "usage error: reason" err_has "'--frob' is not an option of 'create'"
check "usage error: hint" err_has "see 'qza create --help'"
check "usage error: two lines" err_lines 2
q frobnicate
check "unknown command: general hint" err_has "see 'qza --help'"

# The summary of a run that went well; -q leaves it out, -v names each file as it goes.
make_tree "$work/src"
files=$(find "$work/src" -type f | wc -l)
q create "$work/a.qza" "$work/src/日本語"
check "create: summary" out_has "archived $files files, "
check "create: nothing on standard error" err_lines 0
mkdir "$work/x"
q extract -C "$work/x" "$work/a.qza"
check "extract: summary" bash -c "grep -qE '^restored $files files, [0-9.]+ MB in [0-9]+\.[0-9] s$' '$work/out'"
q test "$work/a.qza"
check "test: summary" out_has "tested $files files, "
q extract --skip-existing -C "$work/x" "$work/a.qza"
check "extract over itself, skip: none restored, all left" out_has "restored 0 files, 0 B in"
check "extract over itself, skip: said" out_has "$files existing left as they were"
for verb in "create -q $work/q.qza $work/src/日本語" "extract -q --overwrite -C $work/x $work/a.qza" "test -q $work/a.qza"; do
  q $verb
  check "${verb%% *} -q: exit 0" rc_is 0
  check "${verb%% *} -q: silent" bash -c "[ ! -s '$work/out' ] && [ ! -s '$work/err' ]"
done
mkfifo "$work/src/pipe"
q create -q "$work/q.qza" "$work/src"
check "create -q with a FIFO: exit 1 all the same" rc_is 1
check "create -q with a FIFO: no warning shown" err_lines 0
rm "$work/src/pipe"
(cd "$work/src" && find 日本語 -type f | sort) > "$work/names"
q create -v "$work/v.qza" "$work/src/日本語"
check "create -v: every name" bash -c "grep -v '^archived' '$work/out' | sort | cmp -s - '$work/names'"
q extract -v --overwrite -C "$work/x" "$work/a.qza"
check "extract -v: every name" bash -c "grep -v '^restored' '$work/out' | sort | cmp -s - '$work/names'"
q test -v "$work/a.qza"
check "test -v: every name" bash -c "grep -v '^tested' '$work/out' | sort | cmp -s - '$work/names'"
q create -q -v "$work/v.qza" "$work/src"
check "-q with -v: refused" rc_is 2

# list --json: one valid document; each entry's name, size, time and CRC as stored; totals.
q list --json "$work/a.qza"
check "list --json: exit 0" rc_is 0
check "list --json: what the tree holds" python3 - "$work/out" "$work/src" <<'PY'
import json, os, sys, zlib, datetime
doc = json.load(open(sys.argv[1], encoding='utf-8'))
root = sys.argv[2]
entries = doc['entries']
assert doc['files'] == len(entries), doc['files']
assert doc['size'] == sum(e['size'] for e in entries)
for e in entries:
    path = os.path.join(root, e['name'].replace('\\', '/'))
    data = open(path, 'rb').read()
    assert e['size'] == len(data), e
    assert e['crc'] == '%08x' % zlib.crc32(data), e
    when = datetime.datetime.strptime(e['time'][:19], '%Y-%m-%dT%H:%M:%S').replace(tzinfo=datetime.timezone.utc)
    assert int(when.timestamp()) == int(os.stat(path).st_mtime), e
    assert e['time'].endswith('Z') and len(e['attributes']) == 4, e
names = sorted(e['name'].replace('\\', '/') for e in entries)
found = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)
assert names == found, (names, found)
PY

finish
