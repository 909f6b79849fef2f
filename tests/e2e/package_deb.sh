#!/bin/bash
# The Debian package as a user gets it: "cpack -G DEB" of the build, unpacked into a scratch root
# with dpkg -x (no system change), and the qza found there run: it finds its installed stubs
# (../share/qza from its own folder), makes a self-extractor whose console stub restores the
# files, and ships its manual page and bash completion.
#   package_deb.sh BUILD_DIR [WINDOWS_STUB]  (the Windows stub is checked when it was cross-built)
set -u
build=$1
windows_stub=${2:-}
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
command -v dpkg-deb >/dev/null || { echo "skipped: no dpkg-deb"; exit 77; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; echo "FAIL cpack -G DEB"; exit 1; }
deb=$(ls "$work"/pkg/qza_*.deb 2>/dev/null | head -1)
check "a package was made" [ -f "$deb" ]
dpkg -x "$deb" "$work/root"
root=$work/root/usr
for f in bin/qza share/qza/qza-sfx share/man/man1/qza.1 share/bash-completion/completions/qza; do
  check "installs $f" [ -e "$root/$f" ]
done
check "depends on what it links" bash -c "dpkg-deb -f '$deb' Depends | grep -q libc6"

# The tool from the scratch root, moved away from the build tree: its stub comes from share/qza.
mkdir -p "$work/src/docs"
seq 1 5000 > "$work/src/docs/numbers.txt"
echo note > "$work/src/docs/note.txt"
"$root/bin/qza" --version > "$work/out"
check "qza --version runs from the package" grep -q '^qza ' "$work/out"
"$root/bin/qza" sfx -q --stub linux "$work/setup" "$work/src/docs" 2>"$work/err"
check "qza sfx --stub linux finds the installed stub" [ $? = 0 ]
mkdir "$work/dest"
printf '%s\n' "$work/dest" | "$work/setup" >/dev/null 2>&1
check "the self-extractor restores the files" diff -r "$work/src/docs" "$work/dest/docs"

if [ -f "$windows_stub" ]; then
  check "installs share/qza/qza-sfx.exe" cmp -s "$windows_stub" "$root/share/qza/qza-sfx.exe"
  "$root/bin/qza" sfx -q "$work/setup.exe" "$work/src/docs" 2>"$work/err"
  check "qza sfx finds the installed Windows stub" [ $? = 0 ]
  check "the self-extractor begins with the Windows stub" cmp -s -n "$(stat -c %s "$windows_stub")" "$windows_stub" "$work/setup.exe"
fi

# The completion loads and offers the commands and a command's options.
check "completion: the commands" bash -c ". '$root/share/bash-completion/completions/qza'
  COMP_WORDS=(qza ex); COMP_CWORD=1; _qza; [ \"\${COMPREPLY[*]}\" = extract ]"
check "completion: options of list" bash -c ". '$root/share/bash-completion/completions/qza'
  COMP_WORDS=(qza list --js); COMP_CWORD=2; _qza; [ \"\${COMPREPLY[*]}\" = --json ]"
check "the manual page reads" bash -c "man -l '$root/share/man/man1/qza.1' 2>/dev/null | grep -q 'not encryption' ||
  ! command -v man >/dev/null"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all checks passed"
