#!/bin/bash
# qza sfx for a product, with the console self-extractor: its title and English texts; a default
# folder from $HOME or relative to the self-extractor, used by -q and by --no-ask, and a variable
# that is not set refused by name; the program run afterwards (a restored script with its execute
# bit, or one found on the system's path): it runs in the destination with its arguments and those
# after --, passed without a shell, and its exit code comes back; it never runs after a CRC
# failure, a cancel, a declined overwrite, -t, -l or -x; a damaged settings record runs nothing.
# qza list shows the settings, and qza sfx refuses settings the stub could not carry out.
#   tool_sfx_product.sh QZA [LINUX_STUB]
. "$(dirname "$0")/tool_common.inc"
stub=${2:-}
if [ -z "$stub" ]; then
  echo "skipped: no console stub"
  exit 0
fi
. "$(dirname "$0")/stub_helpers.inc"

# The product: a script that writes where it ran and each argument on a line of its own, then ends
# with the exit code given in PROBE_EXIT (7 without it); a stored file with a line no other has, so
# the test can find its bytes in the self-extractor.
product=$work/src/product
mkdir -p "$product/bin"
cat > "$product/bin/setup.sh" <<'EOF'
#!/bin/sh
{ pwd; for a in "$@"; do printf '[%s]\n' "$a"; done; } > ran.txt
exit "${PROBE_EXIT:-7}"
EOF
chmod 755 "$product/bin/setup.sh"
{ head -c 3000 /dev/zero | tr '\0' 'a'; echo 'a line no other file has: 8d1f0c'; head -c 3000 /dev/zero | tr '\0' 'b'; } \
  > "$product/data.txt"

q sfx --stub linux --store --title 'Product Setup' --lang en --run product/bin/setup.sh \
  --run-arg 'two words' --run-arg '' --run-arg '$HOME;exit 9' --run-arg '"quoted"' "$work/setup.run" "$product"
check "sfx --run: made" rc_is 0

# 1. The title first, the English question, and the program run in the destination with every
# argument whole, those after -- last; its exit code is the self-extractor's.
mkdir "$work/d1"
sfx_run "$work/setup.run" "$work/d1\n" -- 'after dash' '*'
check "title: the first line" [ "$(head -1 "$work/err")" = 'Product Setup' ]
check "English: the folder question" grep -q '^Choose the destination folder \[' "$work/err"
check "run: exit code 7, the program's" rc_is 7
check "run: in the destination, every argument whole, no shell between" \
  [ "$(cat "$work/d1/ran.txt" 2>/dev/null)" = "$(printf '%s\n' "$work/d1" '[two words]' '[]' '[$HOME;exit 9]' \
    '["quoted"]' '[after dash]' '[*]')" ]
check "run: every file restored first" cmp -s "$product/data.txt" "$work/d1/product/data.txt"
# Again over the files just restored: the English overwrite question; answered no, nothing runs.
rm "$work/d1/ran.txt"
sfx_run "$work/setup.run" "$work/d1\nn\n"
check "English: the overwrite question" grep -q '^Notice: Some files exist in the destination already.$' "$work/err"
check "answered no: exit code 1, nothing run" [ "$rc/$(ls "$work/d1")" = 1/product ]

# 2. Never after a cancel, -t, -l, -x or a CRC failure.
mkdir "$work/d2"
cp "$work/setup.run" "$work/d2/"
sfx_run "$work/d2/setup.run" ""
check "cancelled question: exit code 1, nothing restored or run" [ "$rc/$(ls "$work/d2")" = 1/setup.run ]
sfx_run "$work/d2/setup.run" "" -t
check "-t: exit code 0, nothing run" [ "$rc/$(ls "$work/d2")" = 0/setup.run ]
sfx_run "$work/d2/setup.run" "" -l
check "-l: exit code 0, nothing run" [ "$rc/$(ls "$work/d2")" = 0/setup.run ]
check "-l: the names on standard output" grep -qx 'product\\bin\\setup.sh' "$work/out"
check "-l: what would run, apart from the names" \
  grep -qxF 'Runs after extracting: product/bin/setup.sh "two words" "" "$HOME;exit 9" "quoted"' "$work/err"
sfx_run "$work/d2/setup.run" "" -q -x
check "-q -x: restored into its own folder, nothing run, exit code 0" \
  [ "$rc/$(ls "$work/d2" | tr '\n' ' ')" = "0/product setup.run " ]
cp "$work/setup.run" "$work/broken.run"
at=$(grep -obUaF 'a line no other file has' "$work/broken.run" | head -1 | cut -d: -f1)
printf 'Z' | dd of="$work/broken.run" bs=1 seek="$at" conv=notrunc status=none
mkdir "$work/d2b"
sfx_run "$work/broken.run" "$work/d2b\n"
check "CRC failure: the English message, exit code 2" \
  [ "$rc/$(grep -c '^Notice: CRC error: the file is damaged.$' "$work/err")" = 2/1 ]
check "CRC failure: the English failure message" grep -q '^Notice: The files could not be extracted.$' "$work/err"
check "CRC failure: nothing run" [ ! -e "$work/d2b/ran.txt" ]
check "CRC failure: the others restored" [ -x "$work/d2b/product/bin/setup.sh" ]

# 3. A default folder: $HOME expanded where it runs, restored into by -q, offered at the question;
# relative to the self-extractor's own folder; --no-ask without a question; an unset variable
# refused by name. The program found on the system's path, never in the current folder.
q sfx --stub linux --dest '$HOME/Product' --run sh --run-arg -c --run-arg 'pwd > where.txt; exit 4' \
  "$work/home.run" "$product"
check "sfx --dest --run sh: made" rc_is 0
mkdir -p "$work/home"
HOME=$work/home sfx_run "$work/home.run" "" -q
check "-q: restored into \$HOME/Product" [ -f "$work/home/Product/product/data.txt" ]
check "-q: sh from the path ran there, exit code 4" [ "$rc/$(cat "$work/home/Product/where.txt" 2>/dev/null)" = "4/$work/home/Product" ]
HOME=$work/home sfx_run "$work/home.run" "\n" -n
check "the question offers \$HOME/Product" grep -qF "[$work/home/Product]:" "$work/err"
check "-n over existing files: exit code 1" rc_is 1
(unset HOME; sfx_run "$work/home.run" "" -y; echo "$rc" > "$work/rc")
check "HOME not set: exit code 2" [ "$(cat "$work/rc")" = 2 ]
check "HOME not set: said by name" grep -qF '設定されていない環境変数: $HOME' "$work/err"
# The current folder holds a program of the same name, and PATH names it only relatively.
mkdir -p "$work/cwd"
printf '#!/bin/sh\ntouch planted\n' > "$work/cwd/sh"
chmod +x "$work/cwd/sh"
(cd "$work/cwd" && PATH=.:bin HOME=$work/cwd sfx_run "$work/home.run" "\n" -y; echo "$rc" > "$work/rc")
check "a relative PATH: nothing run from the current folder" \
  [ "$(find "$work/cwd" -name planted)" = "" ]
check "a relative PATH: the program not found, exit code 2" [ "$(cat "$work/rc")" = 2 ]
check "a relative PATH: said so" grep -qF '展開後に実行するプログラムを起動できませんでした。' "$work/err"

q sfx --stub linux --dest 'unpacked/here' --no-ask "$work/rel.run" "$product"
mkdir "$work/rel"
cp "$work/rel.run" "$work/rel/"
(cd / && sfx_run "$work/rel/rel.run" ""; echo "$rc" > "$work/rc")
check "--no-ask: no question, exit code 0" [ "$(cat "$work/rc")/$(grep -c '展開先フォルダの選択' "$work/err")" = 0/0 ]
check "--no-ask: restored relative to the self-extractor" [ -f "$work/rel/unpacked/here/product/data.txt" ]

# 4. A damaged settings record: nothing restored, nothing run, exit code 2; said in Japanese, since
# the language it holds cannot be trusted either.
cp "$work/setup.run" "$work/damaged.run"
at=$(grep -obUaF 'two words' "$work/damaged.run" | head -1 | cut -d: -f1)
printf 'T' | dd of="$work/damaged.run" bs=1 seek="$at" conv=notrunc status=none
mkdir "$work/d4"
sfx_run "$work/damaged.run" "$work/d4\n"
check "damaged settings: exit code 2, said so" [ "$rc/$(grep -c 'この自己展開ファイルの設定が壊れています。' "$work/err")" = 2/1 ]
check "damaged settings: nothing restored" [ -z "$(ls "$work/d4")" ]

# 5. Without --run, -x and -- are refused as before; the Japanese texts stay the default.
q sfx --stub linux "$work/plain.run" "$product"
sfx_run "$work/plain.run" "" -q -x
check "no --run: -x refused, exit code 2" rc_is 2
sfx_run "$work/plain.run" "" -q -- a
check "no --run: -- refused, exit code 2" rc_is 2

# 6. qza list shows the settings; qza sfx refuses what the stub could not carry out.
q list "$work/setup.run"
check "list: the settings" out_has '  title     Product Setup'
check "list: what runs" out_has '  runs      product/bin/setup.sh "two words" "" "$HOME;exit 9" "quoted"'
check "list: the files after them" out_has 'product\bin\setup.sh'
q list --json "$work/home.run"
check "list --json: the settings" out_has '"selfExtractor": {"language": "ja", "folder": "$HOME/Product", "ask": true, "run": ["sh", "-c", "pwd > where.txt; exit 4"], "runFrom": "path"}'
q list "$work/plain.run"
check "list without settings: none shown" bash -c "! grep -q 'Self-extractor settings' '$work/out'"
chmod 644 "$product/bin/setup.sh"
q sfx --stub linux --run product/bin/setup.sh "$work/noexec.run" "$product"
check "a program without its execute bit: refused" err_has 'is not executable by its owner'
check "a program without its execute bit: nothing written" absent "$work/noexec.run"
chmod 755 "$product/bin/setup.sh"
for refused in "--run product/missing.sh:names no stored file" "--run ../x:no empty, '.' or '..' level" \
               "--run /bin/sh:is absolute" "--icon $work/x.ico:--icon is for the Windows stub" \
               "--dest \$5/x:starts no variable"; do
  # shellcheck disable=SC2086
  q sfx --stub linux ${refused%%:*} "$work/refused.run" "$product"
  check "refused: ${refused%%:*}" err_has "${refused#*:}"
  check "refused, nothing written: ${refused%%:*}" absent "$work/refused.run"
done
q sfx --stub linux --title "$(printf 'line\nend')" "$work/refused.run" "$product"
check "refused: a title with a line end" err_has 'holds a control character'

finish
