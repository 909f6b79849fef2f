#!/bin/bash
# Enciphered header and entry data through qza with the right, a wrong and no password (password
# files only: no terminal here), in both formats; the password never shows in any output.
#   tool_passwords.sh QZA
. "$(dirname "$0")/tool_common.inc"

make_tree "$work/src"
printf 'Sesame 開け\n' > "$work/right.pw"
printf 'sesame 開け\n' > "$work/wrong.pw"
: > "$work/empty.pw"

for format in 0 1; do
  for what in "--encrypt-header" "--encrypt-data" "--encrypt-header --encrypt-data"; do
    label="QZA$format $what"
    archive=$work/e$format${what// /}.qza
    q create --format $format $what --password-file "$work/right.pw" "$archive" "$work/src/日本語"
    check "$label: create" rc_is 0
    check "$label: no password in the archive" bash -c "! grep -qa 'Sesame' '$archive'"

    q list --password-file "$work/right.pw" "$archive"
    check "$label: list with the right password" rc_is 0
    q test --password-file "$work/right.pw" "$archive"
    check "$label: test with the right password" rc_is 0
    rm -rf "$work/x"; mkdir "$work/x"
    q extract --password-file "$work/right.pw" -C "$work/x" "$archive"
    check "$label: extract with the right password" rc_is 0
    check "$label: restored tree matches" same_tree "$work/src" "$work/x"

    # A wrong password: refused header, or entries that cannot be decoded or fail their CRC.
    rm -rf "$work/x"; mkdir "$work/x"
    q extract --password-file "$work/wrong.pw" -C "$work/x" "$archive"
    check "$label: wrong password fails" bash -c "[ $rc = 1 ] || [ $rc = 2 ]"
    check "$label: wrong password explained" bash -c "grep -qiE 'password|CRC' '$work/err'"
    check "$label: no password echoed" bash -c "! grep -q 'esame' '$work/err' '$work/out'"

    # No password at all (and no terminal to ask on).
    rm -rf "$work/x"; mkdir "$work/x"
    q extract -C "$work/x" "$archive"
    check "$label: no password fails" rc_is 2
    check "$label: no password explained" err_has 'no password was given'
    check "$label: no password wrote nothing" bash -c "[ -z \"\$(ls -A '$work/x')\" ]"
  done
done

# Header enciphered with a wrong password: refused before anything else, one clear line.
q list --password-file "$work/wrong.pw" "$work/e1--encrypt-header.qza"
check "wrong header password: list fails" rc_is 2
check "wrong header password: says so" err_has 'wrong password'
check "wrong header password: one line" err_lines 1

# Without a password file the format's default pass phrase is used, on both sides; an empty
# password file means the same.
q create --encrypt-header --encrypt-data "$work/default.qza" "$work/src/日本語"
check "default pass phrase: create" rc_is 0
check "default pass phrase: noted" err_has 'default pass phrase'
q list "$work/default.qza"
check "default-phrase header lists without a password" rc_is 0
q test --password-file "$work/empty.pw" "$work/default.qza"
check "empty password file opens default-phrase entries" rc_is 0
q test --password-file "$work/right.pw" "$work/default.qza"
check "a real password does not open default-phrase entries" bash -c "[ $rc != 0 ]"

finish
