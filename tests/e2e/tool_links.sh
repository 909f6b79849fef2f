#!/bin/bash
# Links already in the destination never redirect a write: a table over {folder link, dangling link,
# file link, link to a read-only file} and, for qza extract, {no option, --overwrite, --skip-existing},
# for the console self-extractor {question answered no, answered yes}. Each case checks that nothing
# outside the destination changed (names, kinds, contents, modes, times) and what became of the
# link. The destination itself may be a link: it is followed, as the user chose it.
#   tool_links.sh QZA [LINUX_STUB]
. "$(dirname "$0")/tool_common.inc"
stub=${2:-}
[ -n "$stub" ] && stub=$(realpath "$stub")

# snapshot DIR: every member with its kind, mode, size, time (ns), link target and contents' hash
snapshot() {
  (cd "$1" && find . -printf '%p %y %m %s %T@ %l\n' | sort &&
     find . -type f -exec sha256sum {} + | sort)
}

# The archives: one entry each, where the link will stand, and one plain file beside it.
mkdir -p "$work/src/folder/sub" "$work/src/files"
echo "from the archive" > "$work/src/folder/sub/file.txt"
echo "plain" > "$work/src/files/plain.txt"
for name in dangling filelink rolink; do echo "archive $name" > "$work/src/files/$name"; done
chmod a-w "$work/src/files/rolink"      # a read-only entry: restoring it would chmod its output
touch -d '2003-03-03 03:03:03' "$work/src/files/rolink"
q create "$work/folder.qza" "$work/src/folder/sub"
check "create folder archive" rc_is 0
for name in dangling filelink rolink; do
  q create "$work/$name.qza" "$work/src/files/plain.txt" "$work/src/files/$name"
  check "create $name archive" rc_is 0
done

# setup CASE: a fresh destination $dest with the case's link, and $outside beside it.
setup() {
  rm -rf "$work/case"
  dest=$work/case/dest
  outside=$work/case/outside
  mkdir -p "$dest" "$outside/dir"
  echo "victim text" > "$outside/dir/file.txt"
  echo "victim text" > "$outside/victim"
  echo "read-only victim" > "$outside/ro"
  chmod 444 "$outside/ro"
  touch -d '2001-01-01 01:01:01' "$outside/dir/file.txt" "$outside/victim" "$outside/ro" "$outside/dir"
  case $1 in
    folder)   ln -s "$outside/dir" "$dest/sub";           entry=sub/file.txt; archive=folder.qza ;;
    dangling) ln -s "$outside/new.txt" "$dest/dangling";  entry=dangling;     archive=dangling.qza ;;
    filelink) ln -s "$outside/victim" "$dest/filelink";   entry=filelink;     archive=filelink.qza ;;
    rolink)   ln -s "$outside/ro" "$dest/rolink";         entry=rolink;       archive=rolink.qza ;;
  esac
  target=$(readlink "$dest/${entry%%/*}")
  snapshot "$outside" > "$work/outside.before"
}
outside_unchanged() {
  snapshot "$outside" > "$work/outside.after"
  cmp -s "$work/outside.before" "$work/outside.after" ||
    { echo "     outside changed:"; diff "$work/outside.before" "$work/outside.after" | head; false; }
}
link_kept() { [ -L "$dest/${entry%%/*}" ] && [ "$(readlink "$dest/${entry%%/*}")" = "$target" ]; }
replaced_by_file() {
  [ -f "$dest/$entry" ] && [ ! -L "$dest/$entry" ] && cmp -s "$dest/$entry" "$work/src/files/$entry"
}
plain_restored() { cmp -s "$dest/plain.txt" "$work/src/files/plain.txt"; }

# qza extract: what each case and option does.
#   folder link: the entry is a write failure in every mode (exit 2), the link stays;
#   dangling, file, read-only-file link: an existing output; no option refuses before anything is
#   written, --overwrite replaces the link by a regular file, --skip-existing keeps the link.
for kind in folder dangling filelink rolink; do
  for mode in none overwrite skip; do
    setup $kind
    label="qza $kind link, $mode"
    case $mode in
      none) q extract -C "$dest" "$work/$archive" ;;
      overwrite) q extract --overwrite -C "$dest" "$work/$archive" ;;
      skip) q extract --skip-existing -C "$dest" "$work/$archive" ;;
    esac
    check "$label: nothing outside changed" outside_unchanged
    if [ $kind = folder ]; then
      check "$label: write failure" rc_is 2
      check "$label: names the entry" err_has "cannot write '$dest/sub/file.txt'"
      check "$label: link kept" link_kept
      continue
    fi
    case $mode in
      none)
        check "$label: refused" rc_is 2
        check "$label: asks for an option" err_has "exist already"
        check "$label: link kept" link_kept
        check "$label: nothing written" test ! -e "$dest/plain.txt" ;;
      overwrite)
        check "$label: runs" rc_is 0
        check "$label: link replaced by the entry" replaced_by_file
        check "$label: other entry restored" plain_restored ;;
      skip)
        check "$label: runs" rc_is 0
        check "$label: link kept" link_kept
        check "$label: other entry restored" plain_restored ;;
    esac
  done
done

# A read-only entry over a file link gets its mode on the new file, not on the link's target.
setup rolink
q extract --overwrite -C "$dest" "$work/rolink.qza"
check "read-only entry: the new file is read-only" test ! -w "$dest/rolink" -o "$(id -u)" = 0
check "read-only entry: new file has the entry's mode" [ "$(stat -c %a "$dest/rolink")" = "$(stat -c %a "$work/src/files/rolink")" ]
check "read-only entry: new file has the entry's time" [ "$(stat -c %Y "$dest/rolink")" = "$(stat -c %Y "$work/src/files/rolink")" ]

# The destination itself may be a link: it is followed.
rm -rf "$work/real" "$work/viadest"
mkdir "$work/real"
ln -s "$work/real" "$work/viadest"
q extract -C "$work/viadest" "$work/folder.qza"
check "destination that is a link: runs" rc_is 0
check "destination that is a link: written through it" cmp -s "$work/real/sub/file.txt" "$work/src/folder/sub/file.txt"

# A folder level that is a link to a folder inside the destination is refused all the same.
rm -rf "$work/inner"
mkdir -p "$work/inner/other"
ln -s other "$work/inner/sub"
q extract -C "$work/inner" "$work/folder.qza"
check "link to a folder inside: write failure" rc_is 2
check "link to a folder inside: nothing through it" test ! -e "$work/inner/other/file.txt"

# The console self-extractor: the overwrite question answered no (nothing written) and yes.
if [ -n "$stub" ]; then
  failed='おしらせ: 復元処理に失敗しました。'
  question='出力先にファイルが、既に存在します。'
  for kind in folder dangling filelink rolink; do
    "$qza" sfx --stub "$stub" "$work/$kind.sfx" \
      $([ $kind = folder ] && echo "$work/src/folder/sub" || echo "$work/src/files/plain.txt $work/src/files/$kind") \
      >/dev/null 2>&1 || { echo "FAIL sfx $kind"; failures=$((failures + 1)); continue; }
    for answer in n y; do
      setup $kind
      label="sfx $kind link, answer $answer"
      printf '%s\n%s\n' "$dest" "$answer" | "$work/$kind.sfx" >/dev/null 2>"$work/err"
      check "$label: nothing outside changed" outside_unchanged
      if [ $kind = folder ]; then
        check "$label: no question" [ "$(grep -c -F "$question" "$work/err")" = 0 ]
        check "$label: failure message" grep -q -F "$failed" "$work/err"
        check "$label: link kept" link_kept
        continue
      fi
      check "$label: asked once" [ "$(grep -c -F "$question" "$work/err")" = 1 ]
      if [ $answer = n ]; then
        check "$label: link kept" link_kept
        check "$label: nothing written" test ! -e "$dest/plain.txt"
      else
        check "$label: no failure" [ "$(grep -c -F "$failed" "$work/err")" = 0 ]
        check "$label: link replaced by the entry" replaced_by_file
        check "$label: other entry restored" plain_restored
      fi
    done
  done
fi

finish
