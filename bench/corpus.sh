#!/usr/bin/env bash
# Makes the benchmark corpus in DIR when it is not there yet: with the project's shared maker
# (../shared/bench/make_corpus.sh beside the repository) where it exists, since its files are the
# ones the published figures come from; otherwise, as in a bare clone, with bench/make_corpus from
# this machine's installed files (another machine gives another corpus: its ORIGIN says which).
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
bash "$top/bench/make_corpus" "$out"
