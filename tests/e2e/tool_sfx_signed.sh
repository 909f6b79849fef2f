#!/bin/bash
# A Windows self-extractor signed once it is made (Authenticode, with osslsigncode and a throw-away
# certificate made here): the signature verifies, qza list, test and extract read the signed file
# (the signature goes behind the archive, which the stub never reads past), and it covers both the
# archive and the settings in the stub's image: a byte changed in either breaks it. Skipped when
# osslsigncode, openssl or the Windows stub is missing.
#   tool_sfx_signed.sh QZA [LINUX_STUB]
. "$(dirname "$0")/tool_common.inc"
for tool in osslsigncode openssl; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 0; }
done

mkdir -p "$work/src/product"
printf 'data\r\n' > "$work/src/product/data.txt"
head -c 100000 /dev/urandom > "$work/src/product/setup.exe"
q sfx --title 'Product Setup' --lang en --run product/setup.exe --run-arg /S "$work/product.exe" "$work/src/product"
if [ "$rc" != 0 ]; then
  check "no Windows stub: said so" err_has 'stub was not found'
  echo "skipped: no Windows stub"
  finish
  exit 0
fi
q sfx "$work/plain.exe" "$work/src/product"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=QZA test signer' \
  -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature \
  -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 || { echo "FAIL openssl made no certificate"; exit 1; }
sign() {  # sign IN OUT
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n 'Product Setup' -h sha256 \
    -in "$1" -out "$2" >/dev/null 2>&1
}
verified() {  # verified FILE: the signature checks out against the throw-away certificate
  osslsigncode verify -CAfile "$work/cert.pem" "$1" >"$work/verify" 2>&1 && grep -q 'Signature verification: ok' "$work/verify"
}

for name in product plain; do
  sign "$work/$name.exe" "$work/$name.signed.exe"
  check "$name: signed" [ -s "$work/$name.signed.exe" ]
  check "$name: the signature verifies" verified "$work/$name.signed.exe"
  check "$name: the image checksum osslsigncode wrote is the one it computes" \
    bash -c "! grep -q MISMATCH '$work/verify'"
  q list "$work/$name.signed.exe"
  check "$name: qza list reads the signed file" rc_is 0
  q test "$work/$name.signed.exe"
  check "$name: qza test reads the signed file" rc_is 0
  q extract -C "$work/out-$name" "$work/$name.signed.exe"
  check "$name: qza extract restores it" same_tree "$work/src" "$work/out-$name"
done
q list "$work/product.signed.exe"
check "the settings read from the signed file" out_has '  title     Product Setup'

# The signature covers the archive and the settings: a byte changed in either is found out.
size=$(stat -c %s "$work/product.exe")
cp "$work/product.signed.exe" "$work/archive-changed.exe"
byte=$(od -An -tu1 -j$((size - 1000)) -N1 "$work/archive-changed.exe" | tr -d ' ')
printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" |
  dd of="$work/archive-changed.exe" bs=1 seek=$((size - 1000)) conv=notrunc status=none
check "a byte of the archive changed: the signature fails" bash -c "! osslsigncode verify -CAfile '$work/cert.pem' '$work/archive-changed.exe' >/dev/null 2>&1"
cp "$work/product.signed.exe" "$work/settings-changed.exe"
at=$(LC_ALL=C grep -obUaF 'Product Setup' "$work/settings-changed.exe" | head -1 | cut -d: -f1)
printf 'Q' | dd of="$work/settings-changed.exe" bs=1 seek="$at" conv=notrunc status=none
check "a byte of the settings changed: the signature fails" bash -c "! osslsigncode verify -CAfile '$work/cert.pem' '$work/settings-changed.exe' >/dev/null 2>&1"

finish
