#!/usr/bin/env bash
# Makes the benchmark corpus in DIR when it is not there yet: with the project's shared maker
# (../shared/bench/make_corpus.sh beside the repository) where it exists, since its files are the
# ones the published figures come from; otherwise, as in a bare clone, from files of the same kinds
# that this Debian machine holds, in a fixed order, so that the peers still meet the same bytes.
#   corpus.sh DIR
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$1
[ -s "$out/text.txt" ] && exit 0
shared="$top/../shared/bench/make_corpus.sh"
if [ -f "$shared" ]; then
  bash "$shared" "$out" >/dev/null
  exit 0
fi
echo "bench: no $shared; making a corpus from this machine's files (figures not comparable with the README's)" >&2
export LC_ALL=C
mkdir -p "$out"
cap=$((16 << 20))
# cat_list OUTPUT FILE...: the files' bytes (gzip members unpacked) into OUTPUT, cut at the cap
cat_list() {
  local out=$1 f; shift
  : > "$out"
  for f in "$@"; do
    [ "$(stat -c %s "$out")" -lt "$cap" ] || break
    case "$f" in *.gz) gzip -dc -- "$f" >> "$out" 2>/dev/null || true ;; *) cat -- "$f" >> "$out" 2>/dev/null || true ;; esac
  done
  truncate -s "<$cap" "$out"
}
mapfile -t text < <(find /usr/share/info /usr/share/man/man7 /usr/share/man/man1 -type f -name '*.gz' 2>/dev/null | sort)
mapfile -t source < <(find /usr/include -type f -name '*.h' 2>/dev/null | sort)
mapfile -t exe < <(find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +200k 2>/dev/null | sort |
                   while read -r f; do [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] && echo "$f"; done)
cat_list "$out/text.txt" "${text[@]}"
cat_list "$out/source.txt" "${source[@]}"
cat_list "$out/exe.bin" "${exe[@]}"
# Mixed: Python sources, shared objects, fonts and message catalogs in one tar, in name order.
find /usr/lib/python3* /usr/share/fonts /usr/share/locale -type f \
     \( -name '*.py' -o -name '*.so' -o -name '*.ttf' -o -name '*.mo' \) 2>/dev/null | sort |
  tar --no-recursion --mtime=@0 --owner=0 --group=0 --numeric-owner -cf "$out/mixed.tar" -T - 2>/dev/null || true
truncate -s "<$cap" "$out/mixed.tar"
for f in text.txt source.txt exe.bin mixed.tar; do
  [ "$(stat -c %s "$out/$f")" -gt $((1 << 20)) ] || { echo "bench: could not make $out/$f" >&2; exit 2; }
done
