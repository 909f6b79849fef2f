#!/bin/bash
# qza sfx for a product with the Windows stub, read back with the MinGW objdump and the shell's
# tools (pe_resources.inc), apart from qza's own reader: the icon group 101 names the .ico's images,
# each an icon resource holding the image's bytes; the version record carries the title as its
# description, the product's name and version; the manifest is kept; the image checksum is the one
# the system computes over the whole file; the archive starts where the stub's record says, and
# qza list and test read it. Without settings the stub's bytes come first unchanged. Skipped when the
# Windows stub or objdump is missing.
#   tool_sfx_windows.sh QZA [LINUX_STUB]
. "$(dirname "$0")/tool_common.inc"
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
[ -n "$objdump" ] || { echo "skipped: no x86_64-w64-mingw32-objdump"; exit 0; }
. "$(dirname "$0")/pe_resources.inc"

archive_start() {  # archive_start FILE: the value behind the "QZASTART" marker
  local at
  at=$(LC_ALL=C grep -obUaF QZASTART "$1" | head -1 | cut -d: -f1)
  [ -n "$at" ] && od -An -tu4 -j$((at + 8)) -N4 "$1" | tr -d ' '
}

mkdir -p "$work/src/product"
printf 'data\r\n' > "$work/src/product/data.txt"
head -c 5000 /dev/urandom > "$work/src/product/setup.exe"
q sfx "$work/plain.exe" "$work/src/product"
if [ "$rc" != 0 ]; then
  check "no Windows stub: said so" err_has 'stub was not found'
  echo "skipped: no Windows stub"
  finish
  exit 0
fi
stub_size=$(archive_start "$work/plain.exe")

# The icon: three sizes, each a plain colour, as bitmaps; one more made as a PNG image.
(cd "$work" && convert -size 16x16 xc:red -size 32x32 xc:lime -size 48x48 xc:blue product.ico &&
  convert -size 256x256 xc:yellow -define icon:auto-resize=256 big.ico) ||
  { echo "FAIL ImageMagick could not make the icons"; exit 1; }
q sfx --title '製品 Setup' --icon "$work/product.ico" --product Product --product-version 2.5.1 --lang en \
  --dest '%LOCALAPPDATA%\Product' --run product/setup.exe --run-arg /S "$work/product.exe" "$work/src/product"
check "sfx with a title, icon, product and version: made" rc_is 0

images=$(od -An -tu2 -j4 -N2 "$work/product.ico" | tr -d ' ')
resource "$work/product.exe" 14 101 > "$work/group"
check "icon group 101: as many images as the .ico, 3" [ "$(od -An -tu2 -j4 -N2 "$work/group" | tr -d ' ')/$images" = 3/3 ]
for i in 0 1 2; do
  entry=$((6 + 14 * i))
  number=$(od -An -tu2 -j$((entry + 12)) -N2 "$work/group" | tr -d ' ')
  width=$(od -An -tu1 -j$entry -N1 "$work/group" | tr -d ' ')
  resource "$work/product.exe" 3 "$number" > "$work/icon$i"
  offset=$(od -An -tu4 -j$((6 + 16 * i + 12)) -N4 "$work/product.ico" | tr -d ' ')
  size=$(od -An -tu4 -j$((6 + 16 * i + 8)) -N4 "$work/product.ico" | tr -d ' ')
  tail -c +$((offset + 1)) "$work/product.ico" | head -c "$size" > "$work/expected$i"
  check "icon $((i + 1)): ${width}x${width}, the .ico's bytes as icon $number" cmp -s "$work/icon$i" "$work/expected$i"
done
resource "$work/product.exe" 16 1 > "$work/version"
check "version record: the title as its description" [ "$(value_of FileDescription < "$work/version")" = '製品 Setup' ]
check "version record: the product's name" [ "$(value_of ProductName < "$work/version")" = Product ]
check "version record: the product's version" [ "$(value_of ProductVersion < "$work/version")" = 2.5.1 ]
check "version record: the numeric version" [ "$(fixed_version < "$work/version")" = 2.5.1.0 ]
resource "$work/plain.exe" 24 1 > "$work/manifest.plain"
resource "$work/product.exe" 24 1 > "$work/manifest.product"
check "manifest: kept as the stub had it" cmp -s "$work/manifest.plain" "$work/manifest.product"
check "image checksum: the system's over the whole file" [ "$(pe_checksum "$work/product.exe")" = "$(pe_header_checksum "$work/product.exe")" ]
start=$(archive_start "$work/product.exe")
check "archiveStart: behind the new section, in whole sectors" [ "$start" -gt "$stub_size" -a $((start % 512)) = 0 ]
check "archiveStart: the archive is there" [ "$(dd if="$work/product.exe" bs=1 skip="$start" count=3 status=none)" = QZA ]
q test "$work/product.exe"
check "qza test reads it" rc_is 0
q list "$work/product.exe"
check "qza list shows its settings" out_has '  runs      product\setup.exe /S'

# A PNG image in the .ico is taken as it is.
q sfx --icon "$work/big.ico" "$work/big.exe" "$work/src/product"
check "a PNG icon: made" rc_is 0
resource "$work/big.exe" 14 101 > "$work/group"
resource "$work/big.exe" 3 "$(od -An -tu2 -j18 -N2 "$work/group" | tr -d ' ')" | head -c 4 | od -An -c > "$work/head"
check "a PNG icon: stored as a PNG" grep -q 'P   N   G' "$work/head"

# Without settings: the stub's bytes first, unchanged, the archive at its own archiveStart.
head -c "$stub_size" "$work/plain.exe" > "$work/stub.exe"
q sfx --stub "$work/stub.exe" "$work/again.exe" "$work/src/product"
check "no settings: the stub's bytes unchanged" cmp -s -n "$stub_size" "$work/stub.exe" "$work/again.exe"
check "no settings: the checksum left as the stub had it" \
  [ "$(pe_header_checksum "$work/stub.exe")" = "$(pe_header_checksum "$work/again.exe")" ]

# What cannot be: a file that is no icon, settings of a later stub, an icon for the Linux stub.
head -c 400 /dev/urandom > "$work/photo.ico"
q sfx --icon "$work/photo.ico" "$work/bad.exe" "$work/src/product"
check "no icon file: refused, said why" err_has "is no icon file: it does not begin as an icon file does"
check "no icon file: nothing written" absent "$work/bad.exe"
q sfx --title x --stub "$work/product.exe" "$work/bad.exe" "$work/src/product"
check "a stub that is a self-extractor already: refused" rc_is 2
check "a stub that is a self-extractor already: nothing written" absent "$work/bad.exe"

finish
