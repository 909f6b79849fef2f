#!/bin/bash
# The Windows programs end to end under Wine on a private virtual display, with the ANSI code
# page 932, in one Wine prefix.
# The self-extractor: accept the preselected folder and check every restored file, its time and
# its read-only bit; the overwrite question answered no and yes; a damaged header (CRC message,
# then the failure message); the folder dialog cancelled (no message, nothing written); the
# progress window's client area measured on a screenshot; the stub's size. Then in
# C:\users\José\Downloads, a folder CP932 cannot write: its child Müller chosen with the keyboard in
# the folder dialog and everything restored there. Then an archive of many blocks decoded ahead on
# two workers, restored byte for byte. The self-extractor's command line: -o -y -q, -n, -t, -h,
# --help, /?, and refused command lines with and without -q. When things go wrong or take long: the
# list of 20,000 files in a window that scrolls and closes; the close box during a long run
# answered no and yes; one CRC box for a damage that breaks many files, then the failure message.
# qza.exe: create, list and extract a folder with Japanese names, compared with the Linux side;
# then create and extract with the program, the source, the archive and the destination in
# folders CP932 cannot write; and Ctrl-C in the middle of a create and of an extract. Every
# run's exit code: 0 done, 1 cancelled, answered no or stopped by the user, 2 failed, 130
# interrupted.
# A self-extractor made for a product (qza sfx --title --icon --lang --dest --no-ask --run): its title
# and icon, the English question and boxes, the default folder, the program run afterwards with its
# arguments and exit code and never after a failure or -x, -t, -l; signed, it restores the same.
# Links in the destination, made from the Linux side (Wine makes none, and shows a symbolic link
# as what it leads to): the self-extractor and qza.exe restore over a hard link to a read-only file
# outside, which keeps its contents and mode, and into a destination where a level is a symbolic
# link to a folder outside, where the entry fails and nothing is written outside. First of all, the
# Windows file layer's own check (tests/wine/FileLayerCheck.cpp, built beside the stub).
#   run.sh QZA_TOOL WINDOWS_STUB [WINDOWS_QZA_EXE [SCREENSHOT_FOLDER]]
# A missing Windows program skips its part ("-" or "" names none); with neither, the test is
# skipped. Every wait is bounded, so a stuck dialog fails the test instead of hanging it.
set -u
qza=$1
stub=$2
tool=${3:-}
shots=${4:-}
have_stub=
have_tool=
layer_check=$(dirname "$stub")/../tests/wine/qza-file-layer-check.exe
[ -f "$stub" ] && have_stub=yes
[ -n "$tool" ] && [ -f "$tool" ] && have_tool=yes
if [ -z "$have_stub" ] && [ -z "$have_tool" ]; then
  echo "skipped: no Windows stub at $stub and no qza.exe at ${tool:--} (build them with the MinGW toolchain first)"
  exit 77
fi

work=$(mktemp -d /tmp/qza-wine.XXXXXX)
locale_dir=$work/locale
# Wine takes its ANSI code page from the C library's locale, which must be present when it starts.
if [ -z "${QZA_WINE_LOCALE_READY:-}" ]; then
  mkdir -p "$locale_dir"
  localedef -i ja_JP -f UTF-8 "$locale_dir/ja_JP.UTF-8" 2>/dev/null ||
    { echo "FAIL cannot build the ja_JP.UTF-8 locale"; rm -rf "$work"; exit 1; }
  exec env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES LOCPATH="$locale_dir" LANG=ja_JP.UTF-8 \
    QZA_WINE_LOCALE_READY="$work" bash "$0" "$@"
fi
rm -rf "$work"
work=$QZA_WINE_LOCALE_READY

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...: false when the check failed, so a failure can explain itself
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); return 1; fi
}
started=$(date +%s)

# A display of our own; Xvfb picks a free number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL Xvfb did not start"; exit 1; }
export DISPLAY=:$(cat "$work/display")

timeout 120 "$wine" wineboot -i >/dev/null 2>&1 && timeout 60 "$wineserver" -w ||
  { echo "FAIL wineboot"; exit 1; }
# Without a window manager, managed windows cost a 2 s wait at every hide: let Wine draw its own frames.
timeout 30 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
acp=$(timeout 30 "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null | tr -d '\r')
check "ANSI code page is 932" grep -q 'ACP.*932' <<<"$acp"

# The folder to pack: Japanese names, 0x5C trail bytes (ソ, 表), a read-only file with an old time.
src=$work/src/日本語フォルダ
mkdir -p "$src/ソフト/表"
printf 'read-only text\r\n' > "$src/読み取り専用.txt"
touch -d '2001-02-03 04:05:06' "$src/読み取り専用.txt"
chmod a-w "$src/読み取り専用.txt"
: > "$src/ソフト/空.txt"
head -c 200000 /dev/urandom > "$src/ソフト/表/乱数.bin"
for i in $(seq 1 2000); do echo "line $i of a compressible file"; done > "$src/ソフト/文章.txt"
touch -d '2020-10-20 10:20:30' "$src/ソフト/文章.txt"

find_window() {  # find_window TITLE-REGEX: the first window with that title, waiting at most 20 s
  timeout 20 xdotool search --sync --name "$1" 2>/dev/null | head -1
}
viewable() {  # viewable WINDOW: the window exists and is shown
  xwininfo -id "$1" 2>/dev/null | grep -q IsViewable
}
hidden() {  # hidden WINDOW: the window is gone or not shown
  ! viewable "$1"
}
press() {  # press WINDOW KEY: focus the window and send the key, again while the window stays up
  # A busy machine can show a window before it takes keys, and a lost key would leave the program
  # waiting: wait for the window to be shown, then press at most 3 times, 5 s apart.
  for _ in $(seq 1 50); do viewable "$1" && break; sleep 0.1; done
  for _ in 1 2 3; do
    xdotool windowfocus "$1" 2>/dev/null || return 0
    xdotool key "$2"
    for _ in $(seq 1 50); do viewable "$1" || return 0; sleep 0.1; done
  done
}
shot() {  # shot NAME: a screenshot of the whole display, kept when a folder was given
  if [ -n "$shots" ]; then
    mkdir -p "$shots"
    import -window root "$shots/$1.png" 2>/dev/null
  fi
}
launch() {  # launch FILE [ARGUMENTS...]: start the program in its folder
  (cd "$(dirname "$1")" && exec "$wine" "$(basename "$1")" "${@:2}" >/dev/null 2>&1) &
  program_pid=$!
}
finish() {  # finish: wait at most 30 s for the program; its exit code into $program_rc
  program_rc=timeout
  for _ in $(seq 1 300); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      wait "$program_pid"
      program_rc=$?
      return
    fi
    sleep 0.1
  done
  # Stuck: end every program of this prefix, so no window is left over for the next scenario.
  "$wineserver" -k 2>/dev/null
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
}
quiet() {  # quiet COMMAND...: run it without its output
  "$@" >/dev/null 2>&1
}
same_tree() {  # same_tree A B: names, contents, modification times and read-only bits agree
  (cd "$1" && find . -type f | sort) > "$work/list.a"
  (cd "$2" && find . -type f | sort) > "$work/list.b"
  cmp -s "$work/list.a" "$work/list.b" || return 1
  while IFS= read -r f; do
    cmp -s "$1/$f" "$2/$f" || return 1
    [ "$(stat -c %Y "$1/$f")" = "$(stat -c %Y "$2/$f")" ] || return 1
    # The owner's write bit, not test -w, which is always true for root.
    [ "$(stat -c %A "$1/$f" | cut -c3)" = "$(stat -c %A "$2/$f" | cut -c3)" ] || return 1
  done < "$work/list.a"
  return 0
}
end_or_message() {  # end_or_message SHOT: wait at most 20 s; $outcome is ended, message or timeout
  # Either the program ends or a message box shows up; a box is a failure, kept as a screenshot
  # and answered so the run ends. Then the exit code into $program_rc, as finish does.
  local box
  outcome=timeout
  for _ in $(seq 1 200); do
    if ! kill -0 "$program_pid" 2>/dev/null; then outcome=ended; break; fi
    box=$(xdotool search --name '^おしらせ$' 2>/dev/null | head -1)
    if [ -n "$box" ]; then outcome=message; shot "$1"; press "$box" Return; break; fi
    sleep 0.1
  done
  finish
}
boxes_titled() {  # boxes_titled CAPTION SHOT...: answers the boxes of that caption as they come, one screenshot each; $boxes counts them
  local caption=$1 name box
  shift
  boxes=0
  for name in "$@"; do
    box=$(find_window "$caption")
    [ -z "$box" ] && break
    boxes=$((boxes + 1))
    shot "$name"
    press "$box" Return
    # The next box must be a new window, not the one just answered.
    for _ in $(seq 1 50); do xdotool search --name "$caption" 2>/dev/null | grep -qx "$box" || break; sleep 0.1; done
  done
}
answer_boxes() { boxes_titled '^おしらせ$' "$@"; }  # the Japanese boxes
# Client area of the progress window: the white 320 x 32 region inside the window's frame.
client_size() {  # client_size WINDOW: WIDTHxHEIGHT of the largest pure white region
  local geometry
  geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
  import -window root -crop "$geometry" +repage "$work/window.png" 2>/dev/null
  [ -n "$shots" ] && cp "$work/window.png" "$shots/progress-window.png"
  convert "$work/window.png" -fill black +opaque white -define connected-components:verbose=true \
    -connected-components 4 null: 2>/dev/null |
    awk '/srgb\(255,255,255\)|gray\(255\)/ {print $4, $2}' | sort -n | tail -1 | awk '{print $2}' | cut -d+ -f1
}

# The Windows side of the output folders, checked by its own program. Its fixture comes from here:
# two files with a second hard link outside the destination, and a level that is a symbolic link
# to that outside folder. Its "ok"/"FAIL" lines count as this script's own.
run_file_layer_check() {
  local layer=$WINEPREFIX/drive_c/layer name rc
  mkdir -p "$layer/dest/held" "$layer/outside"
  for name in replaced removed; do
    printf kept > "$layer/dest/held/$name.txt"
    ln "$layer/dest/held/$name.txt" "$layer/outside/$name-link.txt"
  done
  ln -s ../outside "$layer/dest/escape"
  timeout 60 "$wine" "$layer_check" 'C:\layer' 2>&1 | tr -d '\r' >"$work/layer.out"
  rc=${PIPESTATUS[0]}
  sed -nE 's/^(ok   |FAIL )/\1file layer: /p' "$work/layer.out"
  failures=$((failures + $(grep -c '^FAIL ' "$work/layer.out")))
  check "file layer: the check ran to its end, exit code 0" [ "$rc" = 0 ]
  check "file layer: nothing made or removed outside the destination" \
    [ "$(ls -A "$layer/outside" | tr '\n' ' ')" = "removed-link.txt replaced-link.txt " ]
}

# A read-only file outside the destination (mode 444), hard-linked under the name of an entry that
# is restored over it: the entry is restored, the file outside keeps its contents and mode.
plant_hard_link() {  # plant_hard_link OUTSIDE_FILE NAME_IN_DESTINATION
  mkdir -p "$(dirname "$1")"
  printf 'outside\n' > "$1"
  chmod 444 "$1"
  rm -f "$2"
  ln "$1" "$2"
}
kept_outside() {  # kept_outside FILE: still "outside", still mode 444
  [ "$(cat "$1")/$(stat -c %a "$1")" = "outside/444" ]
}
# A destination whose level 日本語フォルダ\ソフト is a symbolic link to an empty folder outside.
plant_level_link() {  # plant_level_link DESTINATION OUTSIDE_FOLDER
  mkdir -p "$1/日本語フォルダ" "$2"
  ln -s "$2" "$1/日本語フォルダ/ソフト"
}

run_stub_scenarios() {
  local start boxes box name dialog progress cancelled outcome
  check "stub: within 160 KiB" [ "$(stat -c %s "$stub")" -le 163840 ]
  "$qza" sfx --stub "$stub" "$work/pack.exe" "$src" >/dev/null || { echo "FAIL qza sfx"; failures=$((failures + 1)); return; }

  # The executable's own name has a 0x5C trail byte (表): a byte-wise cut of its path would give a
  # folder that does not exist, and the dialog would open elsewhere.
  target=$WINEPREFIX/drive_c/展開先/ソフト
  mkdir -p "$target"
  exe=ソフト表.exe
  cp "$work/pack.exe" "$target/$exe"

  # 1. The folder dialog cancelled: the program ends at once, with no message and nothing written.
  # First, because in a fresh prefix Wine's first folder dialog sometimes ignores the preselected
  # folder, which only the scenarios that accept it would notice.
  cancelled=$WINEPREFIX/drive_c/取消/pack.exe
  mkdir -p "$(dirname "$cancelled")"
  cp "$work/pack.exe" "$cancelled"
  launch "$cancelled"
  dialog=$(find_window '^展開先フォルダの選択$')
  check "cancel: the folder dialog appears" [ -n "$dialog" ]
  [ -n "$dialog" ] && press "$dialog" Escape
  end_or_message cancel-message
  check "cancel: the program ends with no message" [ "$outcome" = ended ]
  check "cancel: exit code 1" [ "$program_rc" = 1 ]
  check "cancel: nothing written" [ "$(ls -A "$(dirname "$cancelled")")" = pack.exe ]

  # 2. Accept the preselected folder (the executable's own) and restore everything there.
  launch "$target/$exe"
  dialog=$(find_window '^展開先フォルダの選択$')
  check "folder dialog appears with its caption" [ -n "$dialog" ]
  progress=$(xdotool search --name '^QZA Self Extracter$' 2>/dev/null | head -1)
  check "progress window appears" [ -n "$progress" ]
  if [ -n "$dialog" ] && [ -n "$progress" ]; then
    # The dialog is centred over the window; move it aside so the window shows.
    xdotool windowmove "$dialog" 0 0 2>/dev/null
    sleep 0.5
    shot folder-dialog
    check "progress window client area is 320x32" [ "$(client_size "$progress")" = 320x32 ]
    press "$dialog" Return
  fi
  finish
  check "accept: exit code 0" [ "$program_rc" = 0 ]
  check "accept: every file, time and read-only bit restored" same_tree "$src" "$target/日本語フォルダ"

  # 3. Overwrite answered no: one question, nothing written, no failure message afterwards.
  chmod u+w "$target/日本語フォルダ/ソフト/文章.txt"
  echo changed > "$target/日本語フォルダ/ソフト/文章.txt"
  rm "$target/日本語フォルダ/ソフト/表/乱数.bin"
  launch "$target/$exe"
  dialog=$(find_window '^展開先フォルダの選択$')
  [ -n "$dialog" ] && press "$dialog" Return
  box=$(find_window '^おしらせ$')
  check "answer no: the question appears" [ -n "$box" ]
  shot overwrite-question
  [ -n "$box" ] && press "$box" n
  finish
  check "answer no: exit code 1" [ "$program_rc" = 1 ]
  check "answer no: existing file untouched" [ "$(cat "$target/日本語フォルダ/ソフト/文章.txt")" = changed ]
  check "answer no: missing file not written" [ ! -e "$target/日本語フォルダ/ソフト/表/乱数.bin" ]

  # 4. Overwrite answered yes: everything restored, the read-only file included, no more boxes.
  launch "$target/$exe"
  dialog=$(find_window '^展開先フォルダの選択$')
  [ -n "$dialog" ] && press "$dialog" Return
  box=$(find_window '^おしらせ$')
  check "answer yes: the question appears" [ -n "$box" ]
  [ -n "$box" ] && press "$box" Return
  finish
  check "answer yes: exit code 0" [ "$program_rc" = 0 ]
  check "answer yes: every file restored, read-only one replaced" same_tree "$src" "$target/日本語フォルダ"

  # 5. A damaged header: the CRC message, then the failure message, then the end; nothing written.
  start=$(stat -c %s "$stub")
  damaged=$WINEPREFIX/drive_c/壊れた/damaged.exe
  mkdir -p "$(dirname "$damaged")"
  cp "$work/pack.exe" "$damaged"
  printf 'Z' | dd of="$damaged" bs=1 seek=$((start + 16 + 32 + 1)) conv=notrunc status=none
  launch "$damaged"
  dialog=$(find_window '^展開先フォルダの選択$')
  [ -n "$dialog" ] && press "$dialog" Return
  answer_boxes crc-message failure-message extra-message
  finish
  check "damaged header: two boxes, CRC then failure" [ "$boxes" = 2 ]
  check "damaged header: exit code 2" [ "$program_rc" = 2 ]
  check "damaged header: nothing written" [ "$(ls "$(dirname "$damaged")")" = damaged.exe ]

  # 6. Folders CP932 cannot write (é, ü): the executable in C:\users\José\Downloads, the dialog
  # preselecting that folder, and the child Müller chosen with the keyboard.
  local downloads=$WINEPREFIX/drive_c/users/José/Downloads landed
  mkdir -p "$downloads/Müller"
  cp "$work/pack.exe" "$downloads/pack.exe"
  # Wine's dialog stops short of the preselected folder when a folder on its way has its access
  # time moved by the dialog's own first reading (relatime: the first read after a change): read
  # every level now, so that nothing moves while the dialog walks down to Downloads.
  ls -a "$WINEPREFIX/drive_c" "$WINEPREFIX/drive_c/users" "$WINEPREFIX/drive_c/users/José" \
    "$downloads" "$downloads/Müller" >/dev/null
  launch "$downloads/pack.exe"
  dialog=$(find_window '^展開先フォルダの選択$')
  check "non-CP932 folder: the folder dialog appears" [ -n "$dialog" ]
  if [ -n "$dialog" ]; then
    for _ in $(seq 1 50); do viewable "$dialog" && break; sleep 0.1; done
    # OK has the focus: Shift+Tab moves it to the tree, whose selection is Downloads; the first
    # Right expands Downloads, the second moves to its only child, Müller.
    xdotool windowfocus "$dialog" 2>/dev/null
    xdotool key shift+Tab Right Right
    sleep 0.3
    shot folder-dialog-muller
    press "$dialog" Return
    # Still up: Return found OK disabled, the selection on no folder (the keys went astray).
    # Cancelled, so the program ends now and the checks below tell what happened.
    if ! check "non-CP932 folder: Return takes the selected folder" hidden "$dialog"; then
      press "$dialog" Escape
    fi
  fi
  end_or_message non-cp932-message
  check "non-CP932 folder: the program ends with no message" [ "$outcome" = ended ]
  check "non-CP932 folder: exit code 0" [ "$program_rc" = 0 ]
  # Written beside the executable means the keys missed the tree, or Downloads was not preselected.
  check "non-CP932 folder: nothing restored in Downloads itself" \
    [ "$(ls -A "$downloads" | tr '\n' ' ')" = "Müller pack.exe " ]
  if ! check "non-CP932 folder: every file restored in Downloads\\Müller" same_tree "$src" "$downloads/Müller/日本語フォルダ"; then
    landed=$(find "$WINEPREFIX/drive_c" -path "$WINEPREFIX/drive_c/展開先" -prune -o -name 日本語フォルダ -type d -print 2>/dev/null)
    echo "     (restored folders found: ${landed:-none}; see the screenshot folder-dialog-muller)"
  fi

  # 7. Many blocks decoded ahead on two workers: text that takes ten blocks, then random bytes that
  # are stored, restored byte for byte (the order of writes and the CRC checks stay on one thread).
  local big=$work/big/多ブロック blocks=$WINEPREFIX/drive_c/多ブロック
  mkdir -p "$big" "$blocks"
  seq -f 'line %g of the text that fills many blocks' 1 260000 > "$big/text.txt"
  head -c $((1 << 20)) /dev/urandom > "$big/random.bin"
  "$qza" sfx --stub "$stub" "$blocks/big.exe" "$big" >/dev/null || { echo "FAIL qza sfx (many blocks)"; failures=$((failures + 1)); return; }
  ls -a "$WINEPREFIX/drive_c" "$blocks" >/dev/null
  QZA_SFX_WORKERS=2 launch "$blocks/big.exe"
  dialog=$(find_window '^展開先フォルダの選択$')
  check "two workers: the folder dialog appears" [ -n "$dialog" ]
  [ -n "$dialog" ] && press "$dialog" Return
  finish
  check "two workers: exit code 0" [ "$program_rc" = 0 ]
  check "two workers: every block restored byte for byte" \
    cmp "$big/text.txt" "$blocks/多ブロック/text.txt"
  check "two workers: the stored block too" cmp "$big/random.bin" "$blocks/多ブロック/random.bin"
}

# The command line: a script's run with -o, -y and -q (no window, nothing to answer), -n, then -t
# and -l on the intact and the damaged self-extractor, and an unknown option. Each waits on the
# program alone; a window that shows up where none should is answered and fails the scenario.
box_then_end() {  # box_then_end DESCRIPTION SHOT: one message box shows up, is answered, the program ends
  local box
  box=$(find_window '^おしらせ$')
  check "$1" [ -n "$box" ]
  shot "$2"
  [ -n "$box" ] && press "$box" Return
  finish
}
run_command_line_scenarios() {
  local script=$WINEPREFIX/drive_c/スクリプト out=$WINEPREFIX/drive_c/スクリプト/出力先
  mkdir -p "$script"
  cp "$work/pack.exe" "$script/pack.exe"
  cp "$damaged" "$script/damaged.exe"

  # 1. -o with a folder that does not exist yet, -y, -q: everything restored, no window at all.
  launch "$script/pack.exe" -o 'C:\スクリプト\出力先' -y -q
  end_or_message quiet-message
  check "-o -y -q: the program ends with no message" [ "$outcome" = ended ]
  check "-o -y -q: exit code 0" [ "$program_rc" = 0 ]
  check "-o -y -q: every file, time and read-only bit restored" same_tree "$src" "$out/日本語フォルダ"
  # Again, over the files just restored (the read-only one included): -y answers for the user.
  echo changed > "$out/日本語フォルダ/ソフト/空.txt"
  launch "$script/pack.exe" -q -y -o '出力先'
  end_or_message quiet-again-message
  check "-o -y -q over existing files: exit code 0, no message" [ "$outcome/$program_rc" = ended/0 ]
  check "-o -y -q over existing files: everything replaced" same_tree "$src" "$out/日本語フォルダ"

  # A hard link to a read-only file outside under an entry's name: -y restores the entry over it,
  # the file outside keeps its contents and mode.
  plant_hard_link "$WINEPREFIX/drive_c/外側/読み取り専用.txt" "$out/日本語フォルダ/ソフト/文章.txt"
  launch "$script/pack.exe" -q -y -o '出力先'
  end_or_message hard-link-message
  check "-y over a hard link to a read-only file outside: exit code 0, no message" [ "$outcome/$program_rc" = ended/0 ]
  check "-y over a hard link: every file restored" same_tree "$src" "$out/日本語フォルダ"
  check "-y over a hard link: the file outside keeps its contents and mode 444" \
    kept_outside "$WINEPREFIX/drive_c/外側/読み取り専用.txt"
  # A level that is a symbolic link to a folder outside: its entries fail, nothing is written there.
  plant_level_link "$WINEPREFIX/drive_c/リンク先" "$WINEPREFIX/drive_c/外側/空"
  launch "$script/pack.exe" -q -y -o 'C:\リンク先'
  end_or_message level-link-message
  check "-y with a level linked outside: the entry fails, exit code 2" [ "$outcome/$program_rc" = ended/2 ]
  check "-y with a level linked outside: nothing written outside" [ -z "$(ls -A "$WINEPREFIX/drive_c/外側/空")" ]

  # 2. -n with existing files: nothing asked, nothing written, exit code 1.
  echo changed > "$out/日本語フォルダ/ソフト/空.txt"
  launch "$script/pack.exe" -o 'C:\スクリプト\出力先' -n
  end_or_message answer-n-message
  check "-n: the program ends with no question, exit code 1" [ "$outcome/$program_rc" = ended/1 ]
  check "-n: the existing file untouched" [ "$(cat "$out/日本語フォルダ/ソフト/空.txt")" = changed ]

  # 3. -t and -l, quiet: only the exit code tells; nothing is written.
  launch "$script/pack.exe" -t -q
  end_or_message test-intact-message
  check "-t -q intact: exit code 0" [ "$outcome/$program_rc" = ended/0 ]
  launch "$script/damaged.exe" -t -q
  end_or_message test-damaged-message
  check "-t -q damaged: exit code 2" [ "$outcome/$program_rc" = ended/2 ]
  launch "$script/damaged.exe" -l -q
  end_or_message list-damaged-message
  check "-l -q damaged: exit code 2" [ "$outcome/$program_rc" = ended/2 ]
  check "-t, -l: nothing written" [ "$(ls "$script" | tr '\n' ' ')" = "damaged.exe pack.exe 出力先 " ]

  # 4. An unknown option: the usage in a message box, exit code 2; with -q anywhere, no box at all
  # (a silent install must not wait), joined letters included. -h, --help and /? show the usage and
  # end with 0; with -q, without a box.
  launch "$script/pack.exe" -x
  box_then_end "unknown option: the usage in a message box" usage-box
  check "unknown option: exit code 2" [ "$program_rc" = 2 ]
  local args
  for args in "-q -x" "-x -q" "-yq -Z" "--help -l -q"; do
    # shellcheck disable=SC2086
    launch "$script/pack.exe" $args
    end_or_message "refused-quiet-message"
    check "'$args': no box, exit code 2" [ "$outcome/$program_rc" = ended/2 ]
  done
  for args in "-h" "--help" "/?"; do
    launch "$script/pack.exe" "$args"
    box_then_end "'$args': the usage in a message box" "usage-$args"
    check "'$args': exit code 0" [ "$program_rc" = 0 ]
  done
  launch "$script/pack.exe" --help -q
  end_or_message help-quiet-message
  check "--help -q: no box, exit code 0" [ "$outcome/$program_rc" = ended/0 ]
}

# What the user sees when things go wrong or take long: the list of 20,000 files in a window that
# scrolls and closes; the close box during a long run, answered no (the run goes on) and yes (it
# stops, the unfinished file taken back, exit code 1); one CRC box for a damage that breaks many
# files, then the failure message naming them. Screenshots of each are kept when a folder is given.
run_failure_scenarios() {
  local folder=$WINEPREFIX/drive_c/失敗 window box geometry x y w h
  mkdir -p "$folder/names/名前"
  (cd "$folder/names/名前" && seq -f 'ファイル%05g.txt' 1 20000 | xargs touch)
  "$qza" sfx -q --stub "$stub" "$folder/many.exe" "$folder/names/名前"

  # 1. -l on 20,000 files: a window on the screen, scrolled to its end, closed with its close box.
  launch "$folder/many.exe" -l
  window=$(find_window '^QZA Self Extracter$')
  check "-l: the list in a window" [ -n "$window" ]
  if [ -n "$window" ]; then
    for _ in $(seq 1 50); do viewable "$window" && break; sleep 0.1; done
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
      /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    read -r x y w h <<<"$geometry"
    check "-l: the window is on the screen" [ "$x" -ge 0 -a "$y" -ge 0 -a $((x + w)) -le 1024 -a $((y + h)) -le 768 ]
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    xdotool key End
    sleep 0.5
    shot list-window-end
    # The close box, at the right end of the caption.
    xdotool mousemove $((x + w - 12)) $((y + 11)) click 1
  fi
  end_or_message list-message
  check "-l: closed, the program ends with exit code 0" [ "$outcome/$program_rc" = ended/0 ]

  # 2. The close box during a long run (text that takes seconds on one worker): answered no, the run
  # goes on to the end; answered yes, it stops where it is.
  seq 1 8000000 > "$work/long.txt"
  "$qza" sfx -q -1 --stub "$stub" "$folder/long.exe" "$work/long.txt"
  local answer
  for answer in n y; do
    rm -rf "$folder/out-$answer"
    QZA_SFX_WORKERS=1 launch "$folder/long.exe" -o "C:\\失敗\\out-$answer" -y
    window=$(find_window '^QZA Self Extracter$')
    for _ in $(seq 1 100); do [ -n "$(find "$folder/out-$answer" -name '.qza-*.part' -size +1M 2>/dev/null)" ] && break; sleep 0.1; done
    box=
    if [ -n "$window" ]; then
      geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} END {print x, y, w}')
      read -r x y w <<<"$geometry"
      shot "long-run-progress-$answer"
      xdotool mousemove $((x + w - 12)) $((y + 11)) click 1
      box=$(find_window '^おしらせ$')
    fi
    check "close box ($answer): the question is asked during the run" [ -n "$box" ]
    shot "close-box-question-$answer"
    [ -n "$box" ] && press "$box" "$answer"
    finish
    if [ "$answer" = n ]; then
      check "close box answered no: the run goes on, exit code 0" [ "$program_rc" = 0 ]
      check "close box answered no: the file restored whole" cmp -s "$work/long.txt" "$folder/out-n/long.txt"
    else
      check "close box answered yes: exit code 1" [ "$program_rc" = 1 ]
      check "close box answered yes: nothing of the unfinished file left" [ -z "$(ls -A "$folder/out-y")" ]
    fi
  done

  # 3. A damage that breaks many files (small random files are stored; 128 KiB of the middle block
  # zeroed): one CRC box, then the failure message naming the broken files; no other box.
  mkdir -p "$work/many/多数"
  local i start size
  for i in $(seq -w 1 300); do head -c 8192 /dev/urandom > "$work/many/多数/f$i.bin"; done
  "$qza" sfx -q --order path --stub "$stub" "$folder/broken.exe" "$work/many/多数"
  start=$(stat -c %s "$stub")
  size=$(stat -c %s "$folder/broken.exe")
  dd if=/dev/zero of="$folder/broken.exe" bs=128K count=1 seek=$(( start + (size - start) / 2 )) oflag=seek_bytes \
    conv=notrunc status=none
  launch "$folder/broken.exe" -o 'C:\失敗\broken' -y
  answer_boxes crc-box failure-box extra-box
  finish
  check "many broken files: one CRC box, then the failure message" [ "$boxes" = 2 ]
  check "many broken files: exit code 2" [ "$program_rc" = 2 ]
  local restored=0 wrong=0 f
  for f in "$work"/many/多数/*.bin; do
    [ -e "$folder/broken/多数/${f##*/}" ] || continue
    restored=$((restored + 1))
    cmp -s "$f" "$folder/broken/多数/${f##*/}" || wrong=$((wrong + 1))
  done
  check "many broken files: more than ten broken, none left behind" [ "$restored" -lt 290 -a "$wrong" = 0 ]
  check "many broken files: the others restored" [ "$restored" -gt 250 ]
  check "many broken files: no temporary file left" [ -z "$(find "$folder/broken" -name '*.part')" ]
}

# A self-extractor made for a product: its title and icon on the progress window, the folder
# question and the messages in English, %TEMP%\製品 made to be offered first and restored into, the
# program (the run probe, stored as product\setup.exe) run there with every argument whole and its
# exit code the self-extractor's; never after a declined overwrite, -q without -y over existing
# files, -x, -t, -l or a CRC failure; a relative default folder with no question and a program
# from the system's path; a default folder made for the question removed when it is cancelled; the
# self-extractor signed once made, restored like any.
notice_boxes() { boxes_titled '^Notice$' "$@"; }  # the English boxes
red_corner() {  # red_corner WINDOW: the count of pure red pixels in the window's top-left 32x24 (its caption's icon)
  local geometry
  geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print "32x24+" x "+" y}')
  import -window root -crop "$geometry" +repage "$work/corner.png" 2>/dev/null
  convert "$work/corner.png" txt:- 2>/dev/null | grep -c '#FF0000'
}
run_product_scenarios() {
  local folder=$WINEPREFIX/drive_c/製品 probe temp_native temp dest dialog progress box window at
  probe=$(dirname "$stub")/../tests/wine/qza-run-probe.exe
  if [ ! -f "$probe" ]; then
    echo "skipped: no run probe at $probe"
    return
  fi
  mkdir -p "$folder" "$work/product/product"
  cp "$probe" "$work/product/product/setup.exe"
  printf 'data\r\na line no other file has: 51c3\r\n' > "$work/product/product/data.txt"
  (cd "$work" && convert -size 16x16 xc:red -fill yellow -draw 'rectangle 4,4 11,11' \
    \( -size 32x32 xc:red -fill yellow -draw 'rectangle 8,8 23,23' \) product.ico) ||
    { echo "FAIL ImageMagick made no icon"; failures=$((failures + 1)); return; }
  "$qza" sfx -q --store --stub "$stub" --title 'Product Setup' --icon "$work/product.ico" --lang en \
    --dest '%TEMP%\製品' --run product/setup.exe --run-arg 'two words' --run-arg '' --run-arg 'a"b\' \
    "$folder/setup.exe" "$work/product/product" || { echo "FAIL qza sfx for a product"; failures=$((failures + 1)); return; }
  temp_native=$(timeout 30 "$wine" cmd /c echo '%TEMP%' 2>/dev/null | tr -d '\r')
  temp=$WINEPREFIX/drive_c/$(printf '%s' "${temp_native#[Cc]:\\}" | tr '\\' '/')
  dest=$temp/製品

  # 1. The question in English, offering %TEMP%\製品; accepted: restored there, then the program run
  # there with its own arguments and those after --; its exit code comes back. The folder is made
  # and every level read here first: Wine's dialog stops short of a folder whose parent changed
  # since it was last read (see the scenario in Downloads). That the program makes a missing one
  # for the question is the cancelled scenario's below.
  rm -rf "$dest"
  mkdir -p "$dest"
  local level=$dest
  while [ "$level" != "$WINEPREFIX" ]; do
    ls -a "$level" >/dev/null
    level=$(dirname "$level")
  done
  launch "$folder/setup.exe" -- extra
  dialog=$(find_window '^Choose the destination folder$')
  check "product: the folder question in English" [ -n "$dialog" ]
  progress=$(xdotool search --name '^Product Setup$' 2>/dev/null | head -1)
  check "product: the progress window under its title" [ -n "$progress" ]
  if [ -n "$dialog" ] && [ -n "$progress" ]; then
    xdotool windowmove "$dialog" 0 0 2>/dev/null
    sleep 0.5
    shot product-folder-dialog
    check "product: the progress window shows the product's icon" [ "$(red_corner "$progress")" -gt 20 ]
    press "$dialog" Return
  fi
  finish
  check "product: exit code 7, the program's" [ "$program_rc" = 7 ]
  check "product: restored into %TEMP%\\製品" cmp -s "$work/product/product/data.txt" "$dest/product/data.txt"
  check "product: the program ran there with every argument whole" \
    [ "$(tr -d '\r' < "$dest/ran.txt" 2>/dev/null)" = "$(printf '%s\n' "$temp_native\\製品" '[two words]' '[]' '[a"b\]' '[extra]')" ]

  # 2. Again: the overwrite question in English, answered no: nothing runs, exit code 1.
  rm -f "$dest/ran.txt"
  launch "$folder/setup.exe"
  dialog=$(find_window '^Choose the destination folder$')
  [ -n "$dialog" ] && press "$dialog" Return
  box=$(find_window '^Notice$')
  check "product: the overwrite question in English" [ -n "$box" ]
  shot product-overwrite-question
  [ -n "$box" ] && press "$box" n
  finish
  check "product: answered no, exit code 1, nothing run" [ "$program_rc/$(ls "$dest")" = 1/product ]

  # 3. -q restores into the default folder: over existing files only with -y; -x, -t and -l run nothing.
  launch "$folder/setup.exe" -q
  end_or_message product-quiet-message
  check "product: -q over existing files, exit code 1, nothing run" [ "$outcome/$program_rc/$(ls "$dest")" = ended/1/product ]
  QZA_PROBE_EXIT=0 launch "$folder/setup.exe" -q -y
  end_or_message product-quiet-yes-message
  check "product: -q -y, the program's exit code 0" [ "$outcome/$program_rc" = ended/0 ]
  check "product: -q -y, the program ran in %TEMP%\\製品" [ -f "$dest/ran.txt" ]
  local args
  for args in "-q -y -x" "-t -q" "-l -q"; do
    rm -f "$dest/ran.txt"
    # shellcheck disable=SC2086
    launch "$folder/setup.exe" $args
    end_or_message "product-quiet-$args"
    check "product: '$args', exit code 0, nothing run" [ "$outcome/$program_rc/$(ls "$dest")" = ended/0/product ]
  done

  # The list window under the product's title, ending with what would run; closed with Escape.
  launch "$folder/setup.exe" -l
  window=$(find_window '^Product Setup$')
  check "product -l: the list in a window under the title" [ -n "$window" ]
  if [ -n "$window" ]; then
    for _ in $(seq 1 50); do viewable "$window" && break; sleep 0.1; done
    sleep 0.5
    shot product-list-window
    press "$window" Escape
  fi
  end_or_message product-list-message
  check "product -l: closed, exit code 0, nothing run" [ "$outcome/$program_rc/$(ls "$dest")" = ended/0/product ]

  # 4. A CRC failure: the English boxes, nothing run.
  cp "$folder/setup.exe" "$folder/broken.exe"
  at=$(LC_ALL=C grep -obUaF 'a line no other file has' "$folder/broken.exe" | head -1 | cut -d: -f1)
  printf 'Z' | dd of="$folder/broken.exe" bs=1 seek="$at" conv=notrunc status=none
  launch "$folder/broken.exe" -o 'C:\製品\broken' -y
  notice_boxes product-crc-box product-failure-box product-extra-box
  finish
  check "product, CRC failure: the English CRC box, then the failure box" [ "$boxes" = 2 ]
  check "product, CRC failure: exit code 2" [ "$program_rc" = 2 ]
  check "product, CRC failure: nothing run" [ ! -e "$folder/broken/ran.txt" ]

  # 5. No question, a folder relative to the self-extractor's own, a program from the system's path.
  "$qza" sfx -q --stub "$stub" --title 'Patch' --dest 'unpacked' --no-ask --run cmd.exe --run-arg /c \
    --run-arg 'exit 5' "$folder/patch.exe" "$work/product/product"
  launch "$folder/patch.exe"
  end_or_message product-no-ask-message
  check "--no-ask: no question, no message, cmd.exe's exit code 5" [ "$outcome/$program_rc" = ended/5 ]
  check "--no-ask: restored beside the self-extractor" cmp -s "$work/product/product/data.txt" "$folder/unpacked/product/data.txt"

  # 6. A default folder made for the question is removed again when the question is cancelled.
  "$qza" sfx -q --stub "$stub" --dest '%TEMP%\取消\下' "$folder/cancel.exe" "$work/product/product"
  launch "$folder/cancel.exe"
  dialog=$(find_window '^展開先フォルダの選択$')
  check "cancelled default: the folder made for the question" [ -d "$temp/取消/下" ]
  [ -n "$dialog" ] && press "$dialog" Escape
  finish
  check "cancelled default: exit code 1" [ "$program_rc" = 1 ]
  check "cancelled default: the folders made for it removed" [ ! -e "$temp/取消" ]

  # 7. Signed once made, with a throw-away certificate: it verifies and restores as before.
  if command -v osslsigncode >/dev/null && command -v openssl >/dev/null; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=QZA test signer' \
      -addext extendedKeyUsage=codeSigning -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
    osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 -in "$folder/setup.exe" \
      -out "$folder/signed.exe" >/dev/null 2>&1
    check "signed: the signature verifies" quiet osslsigncode verify -CAfile "$work/cert.pem" "$folder/signed.exe"
    QZA_PROBE_EXIT=3 launch "$folder/signed.exe" -q -y -o 'C:\製品\signed'
    end_or_message signed-message
    check "signed: no message, the program's exit code 3" [ "$outcome/$program_rc" = ended/3 ]
    check "signed: restored" cmp -s "$work/product/product/data.txt" "$folder/signed/product/data.txt"
    check "signed: the program ran" [ -f "$folder/signed/ran.txt" ]
  else
    echo "skipped: no osslsigncode or openssl for the signed self-extractor"
  fi
}

# Names in any language (CP932 ones, and UTF-8 ones for what CP932 cannot write), made on Linux:
# the self-extractor and qza.exe restore them name for name and byte for byte.
run_any_language_scenario() {
  local tree=$work/any/多言語 drive=$WINEPREFIX/drive_c rc
  mkdir -p "$tree/café/Zoë" "$tree/한국어" "$tree/😀" "$tree/日本語"
  printf 'bonjour\r\n' > "$tree/café/Zoë/Müller.txt"
  printf 'annyeong\r\n' > "$tree/한국어/파일.txt"
  head -c 70000 /dev/urandom > "$tree/😀/x😀y.bin"
  printf 'konnichiwa\r\n' > "$tree/日本語/表ソ.txt"
  if [ -n "$have_stub" ]; then
    "$qza" sfx -q --stub "$stub" "$drive/any.exe" "$tree"
    launch "$drive/any.exe" -o 'C:\多言語の展開' -y -q
    finish
    check "any language: the self-extractor, exit code 0" [ "$program_rc" = 0 ]
    check "any language: the self-extractor restores every name and byte" same_tree "$work/any" "$drive/多言語の展開"
  fi
  if [ -n "$have_tool" ]; then
    "$qza" create -q "$drive/any.qza" "$tree"
    mkdir -p "$drive/ツール表"
    cp "$tool" "$drive/ツール表/qza.exe"
    (cd "$drive" && exec timeout 60 "$wine" 'C:\ツール表\qza.exe' extract -C 'C:\多言語ツール' any.qza >"$work/any.out" 2>&1)
    rc=$?
    check "any language: qza.exe extract, exit code 0" [ "$rc" = 0 ] || cat "$work/any.out"
    check "any language: qza.exe restores every name and byte" same_tree "$work/any" "$drive/多言語ツール"
  fi
}

run_tool_scenario() {
  local drive=$WINEPREFIX/drive_c folder=$WINEPREFIX/drive_c/作業 rc
  # qza.exe in a folder with a 0x5C trail byte, the archive and the extraction in Japanese folders.
  mkdir -p "$drive/ツール表" "$folder/展開"
  cp "$tool" "$drive/ツール表/qza.exe"
  cp -a "$src" "$folder/"
  # Its own console output is UTF-8 when it goes to a pipe, as on Linux.
  (cd "$folder" && exec timeout 60 "$wine" 'C:\ツール表\qza.exe' create 書庫.qza 日本語フォルダ >"$work/create.out" 2>&1)
  rc=$?
  check "qza.exe create: exit code 0" [ "$rc" = 0 ]
  (cd "$folder" && exec timeout 60 "$wine" 'C:\ツール表\qza.exe' list 'C:\作業\書庫.qza' >"$work/list.windows" 2>&1)
  rc=$?
  check "qza.exe list: exit code 0" [ "$rc" = 0 ]
  "$qza" list "$folder/書庫.qza" >"$work/list.linux" 2>&1
  check "qza.exe list: the same names, sizes, times and attributes as qza on Linux" \
    cmp -s <(tr -d '\r' <"$work/list.windows") "$work/list.linux"
  check "qza.exe list: Japanese names in the listing" grep -q 'ソフト\\表\\乱数.bin' "$work/list.windows"
  check "qza on Linux tests the archive made on Windows" quiet "$qza" test "$folder/書庫.qza"
  (cd "$folder" && exec timeout 60 "$wine" 'C:\ツール表\qza.exe' extract -C 展開 書庫.qza >"$work/extract.out" 2>&1)
  rc=$?
  check "qza.exe extract: exit code 0" [ "$rc" = 0 ]
  check "qza.exe extract: every file, time and read-only bit as on Linux" same_tree "$src" "$folder/展開/日本語フォルダ"
  # Again with --overwrite, one output a hard link to a read-only file outside: the staged file is
  # renamed over it, the file outside keeps its contents and mode.
  plant_hard_link "$drive/外/読み取り専用.txt" "$folder/展開/日本語フォルダ/ソフト/文章.txt"
  (cd "$folder" && exec timeout 60 "$wine" 'C:\ツール表\qza.exe' extract --overwrite -C 展開 書庫.qza >"$work/extract.out" 2>&1)
  rc=$?
  check "qza.exe extract --overwrite over a hard link: exit code 0" [ "$rc" = 0 ] || cat "$work/extract.out"
  check "qza.exe extract --overwrite over a hard link: every file restored" same_tree "$src" "$folder/展開/日本語フォルダ"
  check "qza.exe extract --overwrite over a hard link: the file outside keeps its contents and mode 444" \
    kept_outside "$drive/外/読み取り専用.txt"
  # A level that is a symbolic link to a folder outside: the entry fails, nothing is written there.
  plant_level_link "$folder/リンク先" "$drive/外/空"
  (cd "$folder" && exec timeout 60 "$wine" 'C:\ツール表\qza.exe' extract -C リンク先 書庫.qza >"$work/extract.out" 2>&1)
  rc=$?
  check "qza.exe extract with a level linked outside: exit code 2" [ "$rc" = 2 ] || cat "$work/extract.out"
  check "qza.exe extract with a level linked outside: nothing written outside" [ -z "$(ls -A "$drive/外/空")" ]

  # Folders CP932 cannot write, around names it can: qza.exe in C:\Zoë, the source below
  # C:\Ålesund\한국어, the archive and the destination in C:\Привет😀 (a character beyond the BMP,
  # two UTF-16 units), the destination Müller created by the extraction. Each command runs in
  # C:\Привет😀 and takes one operand relative to it, one absolute.
  local unicode=$drive/Привет😀
  mkdir -p "$drive/Zoë" "$drive/Ålesund/한국어" "$unicode"
  cp "$tool" "$drive/Zoë/qza.exe"
  cp -a "$src" "$drive/Ålesund/한국어/"
  (cd "$unicode" && exec timeout 60 "$wine" 'C:\Zoë\qza.exe' create 書庫.qza 'C:\Ålesund\한국어\日本語フォルダ' \
    >"$work/create-unicode.out" 2>&1)
  rc=$?
  check "non-CP932 folders: qza.exe create, exit code 0" [ "$rc" = 0 ] || cat "$work/create-unicode.out"
  check "non-CP932 folders: the archive in Привет😀" [ -s "$unicode/書庫.qza" ]
  (cd "$unicode" && exec timeout 60 "$wine" 'C:\Zoë\qza.exe' extract -C Müller 'C:\Привет😀\書庫.qza' \
    >"$work/extract-unicode.out" 2>&1)
  rc=$?
  check "non-CP932 folders: qza.exe extract, exit code 0" [ "$rc" = 0 ] || cat "$work/extract-unicode.out"
  check "non-CP932 folders: every file restored in Müller, named as in the source" \
    same_tree "$src" "$unicode/Müller/日本語フォルダ"

  # Ctrl-C (Wine turns SIGINT into the console's Ctrl-C event) once the unfinished archive, then the
  # unfinished output file, exists: taken back though still open, exit code 130, one line saying so.
  local big=$drive/中断
  mkdir -p "$big/x"
  seq 1 6000000 > "$big/big.txt"
  interrupt_tool() {  # interrupt_tool FILE ARGS...: qza.exe in C:\中断, Ctrl-C once FILE is not empty
    local file=$1 pid n=0
    shift
    (cd "$big" && exec "$wine" 'C:\Zoë\qza.exe' "$@" >"$work/interrupt.out" 2>&1) &
    pid=$!
    while [ ! -s "$file" ] && kill -0 $pid 2>/dev/null && [ $n -lt 3000 ]; do sleep 0.01; n=$((n + 1)); done
    kill -INT $pid 2>/dev/null
    wait $pid
    rc=$?
  }
  # The archive is made afresh under a temporary name beside it, and renamed once complete.
  interrupt_tool "$big/.qza-1.part" create --threads 1 a.qza big.txt
  check "qza.exe create, Ctrl-C: exit code 130" [ "$rc" = 130 ]
  check "qza.exe create, Ctrl-C: no archive, no temporary file" \
    bash -c "[ ! -e '$big/a.qza' ] && [ ! -e '$big/.qza-1.part' ]"
  check "qza.exe create, Ctrl-C: names what it removed" \
    grep -q 'interrupted; removed the unfinished .*\.qza-1\.part' "$work/interrupt.out"
  "$qza" create -q --format 0 "$big/b.qza" "$big/big.txt"
  # The output is written under a temporary name and renamed once checked: that file is the unfinished one.
  interrupt_tool "$big/x/.qza-1.part" extract --threads 1 -C x b.qza
  check "qza.exe extract, Ctrl-C: exit code 130" [ "$rc" = 130 ]
  check "qza.exe extract, Ctrl-C: the unfinished file removed" \
    bash -c "[ ! -e '$big/x/big.txt' ] && [ ! -e '$big/x/.qza-1.part' ]"

  # Temporary names taken: a killed run's file (older than the run) is taken back, a newer one and a
  # link to a file outside stay, and the file outside is untouched.
  mkdir -p "$big/y" "$drive/外側"
  echo "someone else's" > "$drive/外側/victim"
  touch -d '1 hour ago' "$drive/外側/victim"
  ln -s "$drive/外側/victim" "$big/y/.qza-1.part"
  echo new > "$big/y/.qza-2.part"; touch -d '1 hour' "$big/y/.qza-2.part"
  echo half > "$big/y/.qza-3.part"; touch -d '1 hour ago' "$big/y/.qza-3.part"
  (cd "$big" && exec timeout 120 "$wine" 'C:\Zoë\qza.exe' extract -C y b.qza >"$work/extract.out" 2>&1)
  rc=$?
  check "qza.exe extract over temporary names taken: exit code 0" [ "$rc" = 0 ] || cat "$work/extract.out"
  check "qza.exe extract over temporary names taken: the file restored" cmp -s "$big/big.txt" "$big/y/big.txt"
  check "qza.exe extract over temporary names taken: the killed run's file taken back" [ ! -e "$big/y/.qza-3.part" ]
  check "qza.exe extract over temporary names taken: the link and the newer file stay" \
    bash -c "[ -L '$big/y/.qza-1.part' ] && [ -f '$big/y/.qza-2.part' ]"
  check "qza.exe extract over temporary names taken: the file outside untouched" \
    [ "$(cat "$drive/外側/victim")" = "someone else's" ]

  # The archive through standard output and standard input.
  (cd "$big" && exec timeout 120 "$wine" 'C:\Zoë\qza.exe' create --store - big.txt >"$big/piped.qza" 2>"$work/create.err")
  rc=$?
  check "qza.exe create -: exit code 0" [ "$rc" = 0 ] || cat "$work/create.err"
  check "qza.exe create -: the archive on standard output, read by qza" \
    bash -c "'$qza' test '$big/piped.qza' >/dev/null 2>&1"
  (cd "$big" && exec timeout 120 "$wine" 'C:\Zoë\qza.exe' extract -C z - <"$big/piped.qza" >"$work/extract.out" 2>&1)
  rc=$?
  check "qza.exe extract -: exit code 0" [ "$rc" = 0 ] || cat "$work/extract.out"
  check "qza.exe extract -: the file restored from standard input" cmp -s "$big/big.txt" "$big/z/big.txt"
}

if [ -f "$layer_check" ]; then
  run_file_layer_check
else
  echo "skipped: no file layer check at $layer_check"
fi
if [ -n "$have_stub" ]; then
  run_stub_scenarios
  run_command_line_scenarios
  run_failure_scenarios
  run_product_scenarios
else
  echo "skipped: no Windows stub at $stub"
fi
run_any_language_scenario
if [ -n "$have_tool" ]; then
  run_tool_scenario
else
  echo "skipped: no qza.exe at ${tool:--}"
fi

echo "$failures failure(s) in $(( $(date +%s) - started )) s"
[ "$failures" = 0 ]
