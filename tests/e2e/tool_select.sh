#!/bin/bash
# Selective extraction and exclusion against the full generated tree, for both format versions:
# names as listed (either separator), a bare name at any level, '*' and '?' patterns, folders,
# --exclude on extract and create, and operands that match nothing. Each case compares what was written with the files of
# the tree it should have chosen, byte for byte.
#   tool_select.sh QZA
. "$(dirname "$0")/tool_common.inc"

make_tree "$work/src"
q create --format 0 "$work/a0.qza" "$work/src/日本語"
q create --format 1 "$work/a1.qza" "$work/src/日本語"

# name | qza arguments after the archive (one per word) | find arguments below $work/src for the expected files
cases="
one file    |日本語/ソフト/文章.txt|日本語/ソフト/文章.txt
folder      |日本語\\ソフト|日本語/ソフト -type f
star        |*.txt|日本語 -type f -name *.txt
question    |日本語/small/f?|日本語/small -type f -name f?
exclude     |日本語/small --exclude f1*|日本語/small -type f ! -name f1*
exclude only|--exclude small|日本語 -type f ! -path */small/*
bare name   |文章.txt|日本語/ソフト/文章.txt
bare folder |表|日本語/ソフト/表 -type f
bare star   |f1?|日本語/small -type f -name f1?
"
chosen() {  # chosen DIR: the files below DIR, sorted
  (cd "$1" && find . -type f | sed 's|^\./||' | sort)
}
same_files() {  # same_files LIST DIR: DIR holds exactly LIST, each the same as in the tree
  chosen "$2" > "$work/got"
  cmp -s "$1" "$work/got" || { echo "     extracted:"; diff "$1" "$work/got" | head; return 1; }
  local f
  while IFS= read -r f; do cmp -s "$work/src/$f" "$2/$f" || { echo "     differs: $f"; return 1; }; done < "$1"
}
set -f  # patterns reach qza and find as typed
while IFS='|' read -r name arguments expected; do
  [ -n "$name" ] || continue
  name=$(echo $name)
  (cd "$work/src" && find $expected -type f | sort) > "$work/expected"
  count=$(wc -l < "$work/expected")
  for v in 0 1; do
    out="$work/x$v-${name// /_}"
    mkdir -p "$out"
    q extract -C "$out" "$work/a$v.qza" $arguments
    check "format $v, $name: exit 0" rc_is 0
    check "format $v, $name: exactly the chosen files" same_files "$work/expected" "$out"
    q list "$work/a$v.qza" $arguments
    check "format $v, $name: list shows $count" out_has " $count file"
    q test "$work/a$v.qza" $arguments
    check "format $v, $name: test passes" rc_is 0
  done
done <<< "$cases"
set +f

# An operand that matches nothing: named, exit 2, nothing written.
mkdir "$work/none"
q extract -C "$work/none" "$work/a1.qza" 日本語/zero nothing/here
check "unmatched: exit 2" rc_is 2
check "unmatched: named" err_has "'nothing/here' matches nothing"
check "unmatched: nothing written" bash -c "[ -z \"\$(ls -A '$work/none')\" ]"

# --exclude on create: a level name anywhere, and a pattern.
q create --exclude small --exclude '*.bin' "$work/e.qza" "$work/src/日本語"
check "create --exclude: exit 0" rc_is 0
mkdir "$work/e"
q extract -C "$work/e" "$work/e.qza"
(cd "$work/src" && find 日本語 -type f ! -path '*/small/*' ! -name '*.bin' | sort) > "$work/expected"
check "create --exclude: the rest archived" same_files "$work/expected" "$work/e"

finish
