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

finish
