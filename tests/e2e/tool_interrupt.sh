#!/bin/bash
# Ctrl-C (SIGINT) and SIGTERM in the middle of a run: "qza create" leaves neither the archive nor its
# temporary file; "qza extract" removes the file it was writing and keeps the ones it had finished,
# however long its path; each says so in one line, naming what it removed, and exits 128 plus the
# signal. The run is caught while its unfinished file exists, stopped there, sent the signal and let
# go on, so the moment does not depend on speed.
#   tool_interrupt.sh QZA
. "$(dirname "$0")/tool_common.inc"

mkdir -p "$work/src/big"
echo first > "$work/src/big/0-first.txt"
# About 11 MB in eleven blocks: a few tenths of a second to compress or restore even on a fast
# machine, so the polling below (every 10 ms) sees the file unfinished. The sanitizer build is
# about eight times slower, so a quarter of it (three blocks) takes longer there still.
if [ -n "${QZA_SANITIZED:-}" ]; then lines=450000; else lines=1500000; fi
seq 1 $lines > "$work/src/big/1-large.txt"
echo last > "$work/src/big/2-last.txt"

# interrupt SIGNAL FOLDER FILE COMMAND...: runs qza, stops it once FILE in FOLDER holds more than 100
# bytes, sends the signal, lets it go on; rc, $work/err as q leaves them. FOLDER may be a list of
# levels joined by ':', entered one after the other, so that a path longer than the system takes
# whole can be looked at.
interrupt() {
  local signal=$1 folder=$2 file=$3
  shift 3
  "$qza" "$@" >"$work/out" 2>"$work/err" </dev/null &
  local pid=$! waited=0
  # More than a few bytes: the small files before it pass through the same temporary name.
  while [ "$(size_in "$folder" "$file")" -le 100 ] && kill -0 $pid 2>/dev/null &&
        [ $waited -lt 6000 ]; do sleep 0.01; waited=$((waited + 1)); done
  kill -STOP $pid 2>/dev/null
  kill -$signal $pid 2>/dev/null
  kill -CONT $pid 2>/dev/null
  wait $pid
  rc=$?
}

# size_in FOLDER FILE: the size of FILE, entering FOLDER's ':'-joined levels in turn; 0 when absent.
size_in() {
  (IFS=:; for level in $1; do cd "$level" 2>/dev/null || { echo 0; exit; }; done; stat -c %s "$2" 2>/dev/null || echo 0)
}

for signal in INT TERM; do
  code=$((128 + $(kill -l $signal)))
  interrupt $signal "$work" .qza-1.part create --threads 1 "$work/a.qza" "$work/src/big"
  check "create, SIG$signal: exit $code" rc_is $code
  check "create, SIG$signal: no archive, no temporary file" bash -c "[ ! -e '$work/a.qza' ] && [ ! -e '$work/.qza-1.part' ]"
  check "create, SIG$signal: says so" err_has "interrupted; removed the unfinished '$work/.qza-1.part'"
done

q create --format 0 "$work/a.qza" "$work/src/big"
check "whole archive made" rc_is 0
mkdir "$work/x"
# Each file is written under a temporary name in its folder and renamed once checked: the
# temporary file is the unfinished one.
interrupt INT "$work/x/big" .qza-1.part extract --threads 1 -C "$work/x" "$work/a.qza"
check "extract, SIGINT: exit 130" rc_is 130
check "extract, SIGINT: the unfinished file removed" bash -c "[ ! -e '$work/x/big/1-large.txt' ] && [ ! -e '$work/x/big/.qza-1.part' ]"
check "extract, SIGINT: the finished file kept" cmp -s "$work/src/big/0-first.txt" "$work/x/big/0-first.txt"
check "extract, SIGINT: the next file not begun" bash -c "[ ! -e '$work/x/big/2-last.txt' ]"
check "extract, SIGINT: says so" err_has "interrupted; removed the unfinished '$work/x/big/.qza-1.part'"

# Overwriting: an interruption takes back the new file, never the one it was to replace.
mkdir -p "$work/y/big"
echo old > "$work/y/big/1-large.txt"
interrupt INT "$work/y/big" .qza-1.part extract --threads 1 --overwrite -C "$work/y" "$work/a.qza"
check "extract --overwrite, SIGINT: exit 130" rc_is 130
check "extract --overwrite, SIGINT: the file it was to replace kept" bash -c "[ \"\$(cat '$work/y/big/1-large.txt')\" = old ]"
check "extract --overwrite, SIGINT: no temporary file left" bash -c "[ ! -e '$work/y/big/.qza-1.part' ]"

# A file whose path is longer than the system takes whole (4,100 bytes and more), written relative
# to its open folder: the interruption takes it back all the same, and names it.
long=$(printf 'L%.0s' $(seq 1 220))
mkdir -p "$work/src/$long"
cp "$work/src/big/1-large.txt" "$work/src/$long/"
q create --format 0 "$work/long.qza" "$work/src/$long"
check "archive of a long level made" rc_is 0
deep="$work/deep"
while [ ${#deep} -lt 3880 ]; do deep="$deep/$(printf 'd%.0s' $(seq 1 100))"; done
mkdir -p "$deep"
interrupt INT "$deep:$long" .qza-1.part extract --threads 1 -C "$deep" "$work/long.qza"
check "path of $((${#deep} + ${#long} + 13)) bytes, SIGINT: exit 130" rc_is 130
check "path of $((${#deep} + ${#long} + 13)) bytes, SIGINT: the unfinished file removed" \
  bash -c "cd '$deep' && [ -d '$long' ] && [ ! -e '$long/.qza-1.part' ] && [ ! -e '$long/1-large.txt' ]"
check "path of $((${#deep} + ${#long} + 13)) bytes, SIGINT: named as removed" \
  err_has "interrupted; removed the unfinished '$deep/$long/.qza-1.part'"

finish
