#!/bin/bash
# Rebuilds the seed inputs of the fuzz corpora from archives made by the qza tool:
#   tests/fuzz/make_seeds.sh BUILD/tool/qza
# Each seed is the options byte the target reads first, then the archive (header, extract) or the
# data area of an archive as a stream of block records (block). Regression inputs (regress-*) are
# kept as they are; only seed-* files are rewritten.
set -eu
qza=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A small tree: Japanese names (ソ and 表 carry the trail byte 0x5C), an empty file, a folder level,
# text that compresses into matches and a few hundred bytes of noise.
src=$work/src
mkdir -p "$src/日本語/ソフト/表"
: > "$src/日本語/空.txt"
printf 'hello\n' > "$src/hello.txt"
for i in $(seq 1 60); do echo "line $i of a compressible file"; done > "$src/日本語/ソフト/文章.txt"
head -c 300 /dev/urandom > "$src/日本語/ソフト/表/乱数.bin"
: > "$work/empty-password"
printf 'fuzz' > "$work/fuzz-password"

mk() {  # mk NAME OPTIONS... : an archive of the tree in $work/NAME.qza
  local name=$1
  shift
  (cd "$src" && "$qza" create "$@" "$work/$name.qza" hello.txt 日本語 >/dev/null)
}
mk v1-compressed --format 1
mk v1-stored --format 1 --store
mk v0-compressed --format 0
mk v0-stored --format 0 --store
mk v1-header-enciphered --format 1 --encrypt-header --password-file "$work/empty-password"
mk v1-data-enciphered --format 1 --encrypt-data --password-file "$work/empty-password"
mk v0-all-enciphered --format 0 --encrypt-header --encrypt-data --password-file "$work/empty-password"
mk v1-fuzz-password --format 1 --encrypt-header --encrypt-data --password-file "$work/fuzz-password"
(cd "$src" && "$qza" create --format 1 "$work/one-entry.qza" hello.txt >/dev/null)

seed() {  # seed TARGET NAME OPTIONS-BYTE FILE
  mkdir -p "$corpus/$1"
  { printf "\\x$3"; cat "$4"; } > "$corpus/$1/seed-$2"
}
rm -f "$corpus"/*/seed-*

# header options: 1 check the CRC, 2 header password given, 4 answer "stop", 8 no callback,
# 16 password "fuzz"
for a in v1-compressed v1-stored v0-compressed v0-stored one-entry; do
  seed header "$a" 01 "$work/$a.qza"
done
seed header v1-header-enciphered 03 "$work/v1-header-enciphered.qza"
seed header v0-all-enciphered-unasked 01 "$work/v0-all-enciphered.qza"
seed header v1-fuzz-password 13 "$work/v1-fuzz-password.qza"

# extract options: 1 password given, 2 header password given, 4 test only, 8/16 answer to an
# existing output, 32 no callback
for a in v1-compressed v1-stored v0-compressed v0-stored one-entry; do
  seed extract "$a" 00 "$work/$a.qza"
done
seed extract v1-compressed-test 04 "$work/v1-compressed.qza"
seed extract v1-header-enciphered 02 "$work/v1-header-enciphered.qza"
seed extract v1-data-enciphered 01 "$work/v1-data-enciphered.qza"
seed extract v0-all-enciphered 03 "$work/v0-all-enciphered.qza"
seed extract v0-all-enciphered-test 07 "$work/v0-all-enciphered.qza"

# block: the data area behind the header, a stream of records; byte 0 bit 1 fills the carried
# state with garbage
data_area() {  # data_area FILE OUT
  local length
  length=$(od -An -tu4 -j12 -N4 "$1" | tr -d ' ')
  tail -c +"$((length + 1))" "$1" > "$2"
}
for a in v1-compressed v1-stored one-entry; do
  data_area "$work/$a.qza" "$work/$a.data"
  seed block "$a" 00 "$work/$a.data"
done
seed block v1-compressed-dirty 01 "$work/v1-compressed.data"
for v in "$here"/../vectors/blocks/*.qzf*; do
  seed block "vector-$(basename "$v")" 00 "$v"
done
ls -la "$corpus"/*
