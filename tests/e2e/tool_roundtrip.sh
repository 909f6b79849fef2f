#!/bin/bash
# qza create / list / test / extract on a generated tree, in every format and storage mode:
# contents, times, the read-only bit, Japanese names with 0x5C trail bytes and empty files survive.
#   tool_roundtrip.sh QZA
. "$(dirname "$0")/tool_common.inc"

make_tree "$work/src"
for mode in "--format 1" "--format 1 --store" "--format 0" "--format 0 --store"; do
  tag=${mode// /}
  archive=$work/a$tag.qza
  q create $mode "$archive" "$work/src/日本語"
  check "$mode: create" rc_is 0
  q list "$archive"
  check "$mode: list" rc_is 0
  check "$mode: list shows the 0x5C names" out_has '日本語\ソフト\表\乱数.bin'
  check "$mode: list shows the read-only file" out_has 'R..A  日本語\読み取り専用.txt'
  check "$mode: list total" out_has '45 files'
  q test "$archive"
  check "$mode: test" rc_is 0
  check "$mode: test wrote nothing" test ! -e "$work/日本語"
  mkdir "$work/x$tag"
  q extract -C "$work/x$tag" "$archive"
  check "$mode: extract" rc_is 0
  check "$mode: extracted tree matches" same_tree "$work/src" "$work/x$tag"
done

# The solid default compresses the repetitive text well below its size.
solid=$(stat -c %s "$work/a--format1.qza"); stored=$(stat -c %s "$work/a--format1--store.qza")
check "solid archive smaller than stored" test "$solid" -lt $((stored - 500000))

# The fastest and the smallest level and the found order restore the tree too. The default kind
# order lists the files by extension (none, .bin, .txt) and then base name (CP932 bytes), the found
# order folder by folder.
for opts in "-1" "-9" "--order path"; do
  tag=${opts// /}
  q create $opts "$work/l$tag.qza" "$work/src/日本語"
  check "$opts: create" rc_is 0
  mkdir "$work/l$tag"
  q extract -C "$work/l$tag" "$work/l$tag.qza"
  check "$opts: extracted tree matches" same_tree "$work/src" "$work/l$tag"
done
entry_order() { "$qza" list "$1" | grep -oE '(乱数.bin|zero|文章.txt|空.txt)$' | tr '\n' ' '; }
check "kind order" test "$(entry_order "$work/a--format1.qza")" = 'zero 乱数.bin 空.txt 文章.txt '
check "found order" test "$(entry_order "$work/l--orderpath.qza")" = 'zero 文章.txt 空.txt 乱数.bin '

# The same tree twice, in another folder and on one thread or two, gives the same bytes.
mkdir "$work/elsewhere"
cp -a "$work/src/日本語" "$work/elsewhere/"
for threads in 1 2; do
  q create --threads $threads "$work/again$threads.qza" "$work/elsewhere/日本語"
  check "same tree, $threads threads: same archive" cmp "$work/a--format1.qza" "$work/again$threads.qza"
done

# Several operands: each under its own last name; a trailing slash changes nothing. (Small ones: the
# names are what counts here.)
q create "$work/multi.qza" "$work/src/日本語/small/" "$work/src/日本語/zero"
check "two operands: create" rc_is 0
q list "$work/multi.qza"
check "folder operand under its last name" out_has '  small\f40'
check "file operand under its own name" out_has '  zero'

# The archive written inside the tree being stored does not store itself.
cp -r "$work/src/日本語/small" "$work/self"
q create "$work/self/self.qza" "$work/self"
check "archive inside its tree: create" rc_is 0
q list "$work/self/self.qza"
check "archive did not store itself" bash -c "! grep -q 'self.qza' '$work/out'"

# An empty folder gives an archive with no entries, which lists, tests and extracts.
mkdir "$work/empty"
q create "$work/empty.qza" "$work/empty"
check "empty folder: create" rc_is 0
q list "$work/empty.qza"
check "empty archive lists" out_has '0 files'
q extract -C "$work/emptyout" "$work/empty.qza"
check "empty archive extracts" rc_is 0

# Extract into the current folder when -C is absent.
mkdir "$work/cwd"
(cd "$work/cwd" && "$qza" extract "$work/a--format0.qza" >/dev/null 2>&1)
check "extract without -C restores into the current folder" same_tree "$work/src" "$work/cwd"

finish
