#!/bin/bash
# The resources of the Windows programs, read back from the built files: the icon of the stub, the
# application manifest (run as the invoking user, Windows 7 to 11 named, common controls 6, DPI
# awareness left alone) and the version record (product QZA, the file's description, the project's
# version). The stub also keeps to its fixed size.
#   windows_resources.sh OBJDUMP VERSION WINDOWS_STUB [QZA_EXE]   (77 when neither program is built)
set -u
objdump=$1
version=$2
stub=$3
tool=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ran=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

. "$(dirname "$0")/pe_resources.inc"

check_program() {  # check_program NAME FILE DESCRIPTION
  local name=$1 file=$2 description=$3
  ran=$((ran + 1))
  resource "$file" 24 1 > "$work/$name.manifest"
  check "$name: an application manifest (type 24, id 1)" [ -s "$work/$name.manifest" ]
  if command -v xmllint >/dev/null; then
    check "$name: the manifest is well-formed XML" xmllint --noout "$work/$name.manifest"
  fi
  check "$name: runs as the invoking user" grep -q 'requestedExecutionLevel level="asInvoker" uiAccess="false"' "$work/$name.manifest"
  local system
  for system in "7 35138b9a-5d96-4fbd-8e2d-a2440225f93a" "8 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38" \
                "8.1 1f676c76-80e1-4239-95bb-83d0f6d0da78" "10/11 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"; do
    check "$name: names Windows ${system% *} as supported" grep -q "supportedOS Id=\"{${system#* }}\"" "$work/$name.manifest"
  done
  check "$name: common controls version 6" \
    grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$work/$name.manifest"
  check "$name: DPI awareness left to the system" [ "$(grep -ci dpiaware "$work/$name.manifest")" = 0 ]

  resource "$file" 16 1 > "$work/$name.version"
  check "$name: a version record (type 16, id 1)" [ -s "$work/$name.version" ]
  check "$name: product QZA" [ "$(value_of ProductName < "$work/$name.version")" = QZA ]
  check "$name: file description '$description'" [ "$(value_of FileDescription < "$work/$name.version")" = "$description" ]
  check "$name: file version $version" [ "$(value_of FileVersion < "$work/$name.version")" = "$version" ]
  check "$name: product version $version" [ "$(value_of ProductVersion < "$work/$name.version")" = "$version" ]
  check "$name: numeric file version $version.0" [ "$(fixed_version < "$work/$name.version")" = "$version.0" ]
}

if [ -f "$stub" ]; then
  check_program stub "$stub" "QZA self-extractor"
  check "stub: still its icon (group 101)" [ "$(resource "$stub" 14 101 | wc -c)" -gt 0 ]
  # finish_stub rounds the image up to whole 512-byte sectors and writes that length into the
  # stub's archiveStart record; the build refuses a stub of more than 160 KiB.
  size=$(stat -c %s "$stub")
  record=$(LC_ALL=C grep -obUaF QZASTART "$stub" | head -1 | cut -d: -f1)
  start=$(od -An -tu4 -j $((record + 8)) -N4 "$stub" | tr -d ' ')
  check "stub: within 160 KiB, in whole sectors" [ "$size" -le 163840 -a $((size % 512)) = 0 ]
  check "stub: its archiveStart is its own length" [ "$start" = "$size" ]
fi
if [ -n "$tool" ] && [ -f "$tool" ]; then
  check_program qza.exe "$tool" "QZA archiver"
fi
[ "$ran" -gt 0 ] || { echo "skipped: neither $stub nor ${tool:--} is built"; exit 77; }
echo "$failures failure(s)"
[ "$failures" = 0 ]
