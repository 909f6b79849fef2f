#!/bin/bash
# Folders named with characters CP932 cannot write (and a Japanese one for contrast) in every place
# a path comes from the system: the folder above what "qza create" stores, the archive's own path,
# the password file, the destination of "qza extract -C", the folder the console self-extractor
# sits in (its offered default) and the destination typed at its prompt. Each restores the samples'
# Japanese-named tree. Messages show such paths in their native form.
#   tool_any_folder.sh QZA_TOOL [LINUX_STUB]
source "$(dirname "$0")/tool_common.inc"
stub=${2:-}
samples=$(realpath "$(dirname "$0")/../../samples/demo")

names=(café Zoë Müller Ålesund Привет 한국어 😀 日本語)
for name in "${names[@]}"; do
  src=$work/src/$name
  arc=$work/arc/$name
  mkdir -p "$src" "$arc" "$work/restored/$name"
  cp -a "$samples" "$src/demo"
  printf 'secret\n' > "$arc/pass word"

  q create "$arc/書庫.qza" "$src/demo"
  check "$name: create below it" rc_is 0
  q list "$arc/書庫.qza"
  check "$name: list" rc_is 0
  check "$name: list shows the Japanese names" out_has 'demo\資料\ソフト表.txt'
  q test "$arc/書庫.qza"
  check "$name: test" rc_is 0
  q extract -C "$work/restored/$name" "$arc/書庫.qza"
  check "$name: extract -C into it" rc_is 0
  check "$name: extract restores the tree" same_tree "$samples" "$work/restored/$name/demo"

  q create --encrypt-data --password-file "$arc/pass word" "$arc/enc.qza" "$src/demo"
  check "$name: create with a password file in it" rc_is 0
  q extract --password-file "$arc/pass word" -C "$work/restored/$name/enc" "$arc/enc.qza"
  check "$name: extract with a password file in it" rc_is 0
  check "$name: enciphered archive restores the tree" same_tree "$samples" "$work/restored/$name/enc/demo"

  if [ -n "$stub" ]; then
    sfx=$work/sfx/$name
    mkdir -p "$sfx" "$work/typed/$name"
    q sfx --stub "$stub" "$sfx/pack" "$src/demo"
    check "$name: sfx into it" rc_is 0
    # The offered default is the self-extractor's own folder.
    (cd "$work" && printf '\n' | "$sfx/pack" >/dev/null 2>"$work/err")
    check "$name: self-extractor in it exits 0" [ $? = 0 ]
    check "$name: self-extractor offers its own folder" err_has "\[$sfx\]"
    check "$name: self-extractor restores beside itself" same_tree "$samples" "$sfx/demo"
    printf '%s\n' "$work/typed/$name" | "$sfx/pack" >/dev/null 2>"$work/err"
    check "$name: typed destination exits 0" [ $? = 0 ]
    check "$name: no message for a typed destination" bash -c "! grep -q おしらせ '$work/err'"
    check "$name: typed destination restores the tree" same_tree "$samples" "$work/typed/$name/demo"
  fi
done

# A failure below such a folder names the path as the shell shows it, never in the internal form.
blocked=$work/restored/Müller/blocked
mkdir -p "$blocked/demo/readme.txt"
q extract -C "$blocked" --overwrite "$work/arc/Müller/書庫.qza"
check "write failure: exit 2" rc_is 2
check "write failure: the native path named" err_has "'$blocked/demo/readme.txt'"
check "write failure: no internal drive form" bash -c "! grep -q 'Z:' '$work/err'"

finish
