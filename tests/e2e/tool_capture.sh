#!/bin/bash
# What "qza create" does with what a tree holds besides files and folders: FIFOs, sockets, links
# to nothing, links back up the tree, two operands with the same name, names that differ only in
# case, --no-follow. Each case: its exit code, the warning or error, and the names archived.
#   tool_capture.sh QZA
. "$(dirname "$0")/tool_common.inc"

# Each case makes its tree below $1 and sets args (the operands below $1).
case_fifo()     { mkdir "$1/d"; echo a > "$1/d/a.txt"; mkfifo "$1/d/pipe"; args=(d); }
case_socket()   { mkdir "$1/d"; echo a > "$1/d/a.txt"
                  python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$1/d/sock"; args=(d); }
case_dangling() { mkdir "$1/d"; echo a > "$1/d/a.txt"; ln -s nowhere "$1/d/gone"; args=(d); }
case_selflink() { mkdir "$1/d"; echo a > "$1/d/a.txt"; ln -s self "$1/d/self"; args=(d); }
case_loop()     { mkdir -p "$1/d/sub"; echo a > "$1/d/a.txt"; echo b > "$1/d/sub/b.txt"; ln -s .. "$1/d/sub/up"; args=(d); }
case_followed() { mkdir "$1/d" "$1/other"; echo a > "$1/d/a.txt"; echo o > "$1/other/o.txt"
                  ln -s ../other "$1/d/link"; args=(d); }
case_nofollow() { case_followed "$1"; args=(--no-follow d); }
case_twice()    { mkdir -p "$1/d1/sub" "$1/d2/sub"; echo 1 > "$1/d1/sub/x"; echo 2 > "$1/d2/sub/x"; args=(d1/sub d2/sub); }
case_same_op()  { mkdir "$1/d"; echo a > "$1/d/a.txt"; args=(d d); }
case_case()     { mkdir "$1/d"; echo 1 > "$1/d/Read.me"; echo 2 > "$1/d/READ.ME"; args=(d); }

# name | exit | piece of standard error | names archived (sorted, space-separated; - for no archive)
cases="
fifo     |1|skipped '\$T/d/pipe': not a file or folder|d/a.txt
socket   |1|skipped '\$T/d/sock': not a file or folder|d/a.txt
dangling |1|skipped '\$T/d/gone': a link to nothing|d/a.txt
selflink |1|skipped '\$T/d/self': a link that leads back to itself|d/a.txt
loop     |1|skipped '\$T/d/sub/up': a link to '\$T/d', a folder above it|d/a.txt d/sub/b.txt
followed |0||d/a.txt d/link/o.txt
nofollow |0||d/a.txt
twice    |2|'\$T/d1/sub/x' and '\$T/d2/sub/x' would both be stored as 'sub|-
same_op  |2|'\$T/d/a.txt' and '\$T/d/a.txt' would both be stored as 'd|-
case     |1|READ.ME' and 'd.Read.me' differ only in case|d/READ.ME d/Read.me
"
while IFS='|' read -r name code piece expected; do
  name=${name// /}
  [ -n "$name" ] || continue
  T="$work/$name"; mkdir "$T"
  "case_$name" "$T"
  piece=${piece//\$T/$T}
  (cd "$T" && timeout 60 "$qza" create "$work/$name.qza" "${args[@]}" >"$work/out" 2>"$work/err" </dev/null)
  rc=$?
  check "$name: exit $code" rc_is "$code"
  [ -z "$piece" ] || check "$name: says why" err_has "$piece"
  if [ "$code" = 1 ]; then check "$name: archived with warnings" err_has "archived with warnings"; fi
  if [ "$expected" = - ]; then
    check "$name: no archive" absent "$work/$name.qza"
  else
    "$qza" list "$work/$name.qza" | awk 'NR > 2 && $5 != "" { print $5 }' | tr '\\' / | sort | tr '\n' ' ' |
      sed 's/ $//' > "$work/names"
    check "$name: archived $expected" bash -c "[ \"\$(cat '$work/names')\" = '$expected' ] || { echo \"     archived: \$(cat '$work/names')\"; false; }"
  fi
done <<< "$cases"

finish
