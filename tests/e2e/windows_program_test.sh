#!/usr/bin/env bash
# The Windows program end to end under the emulator: each case runs in a
# folder of its own with standard input from a file and standard output to a
# file, and checks the output, the book and the command file.
set -uo pipefail
emulator=$1
program=$(realpath "$2")
failures=0
cases=0
marker=$(printf '%s%s' '--' 'N1Ft3z3t')
title=$'Shareware Quillfader - V1.3\r\nWorking.....\r\n'
error_row='ERROR:                 '
press=$'Press any key to EXIT.\r\n'

# A book with tagged scripts of 20 bytes at offsets 40 and 100.
make_book() {
  {
    printf '%038d' 0 | tr 0 b
    printf '\x14\x00%s' "$marker"; printf '%010d' 0 | tr 0 s
    printf '%038d' 0 | tr 0 b
    printf '\x14\x00%s' "$marker"; printf '%010d' 0 | tr 0 s
    printf '%040d' 0 | tr 0 b
  } > "$1"
}

# run NAME EXPECTED_OUTPUT COMMAND_FILE_REMAINS(yes/no) [BOOK_EXPECTED_FILE]
check() {
  local name=$1 expected=$2 remains=$3 dir=$4
  cases=$((cases + 1))
  (cd "$dir" && timeout 120 "$emulator" "$program" < /dev/null > stdout.txt 2>/dev/null)
  local status=$?
  local output
  output=$(sed -E 's/at address [0-9A-F]{4}:[0-9A-F]{4}/at address XXXX:XXXX/' "$dir/stdout.txt"; printf x)
  output=${output%x}
  local ok=yes
  [ "$status" -eq 0 ] || { echo "$name: exit status $status"; ok=no; }
  [ "$output" == "$expected" ] || { echo "$name: output differs"; printf '%q\n' "$output" "$expected"; ok=no; }
  if [ "$remains" == yes ] && [ ! -f "$dir/!!!!!!!!.!!C" ]; then echo "$name: command file gone"; ok=no; fi
  if [ "$remains" == no ] && [ -f "$dir/!!!!!!!!.!!C" ]; then echo "$name: command file kept"; ok=no; fi
  if [ $# -ge 5 ] && ! cmp -s "$5" "$dir/tagged.tbk"; then echo "$name: book differs"; ok=no; fi
  [ "$ok" == yes ] && echo "ok: $name" || failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names=$'OldName=source.tbk\r\nNewName=tagged.tbk\r\n'

d=$work/none; mkdir "$d"
check "no command file" "$title${error_row}This program was not launched from ToolBook."$'\r\n'"$press" no "$d"

d=$work/header; mkdir "$d"; printf '[quillfader]\r\n%s' "$names" > "$d/!!!!!!!!.!!C"
check "bad header" "$title${error_row}Invalid Quillfader Command File.$press" yes "$d"

d=$work/two; mkdir "$d"; printf '[Quillfader]\r\n%sTaggedObjs=2\r\n' "$names" > "$d/!!!!!!!!.!!C"
make_book "$d/tagged.tbk"
make_book "$work/two.expected"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' |
  dd of="$work/two.expected" bs=1 seek=38 conv=notrunc status=none
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' |
  dd of="$work/two.expected" bs=1 seek=98 conv=notrunc status=none
check "two scripts, two tagged" "$title"$' 1  /  2\r\n 2  /  2\r\n' no "$d" "$work/two.expected"

d=$work/three; mkdir "$d"; printf '[Quillfader]\r\n%sTaggedObjs=3\r\n' "$names" > "$d/!!!!!!!!.!!C"
make_book "$d/tagged.tbk"
check "two scripts, three tagged" "$title"$' 1  /  3\r\n 2  /  3\r\n'"$error_row"$'\r\nBook \'tagged.tbk\' may be corrupt.\r\nThe Toolbook pass tagged 3 scripts, but this pass modified 2 tags.\r\n'"$press" no "$d" "$work/two.expected"

d=$work/dash; mkdir "$d"; printf '[Quillfader]\r\n%sTaggedObjs=1\r\n' "$names" > "$d/!!!!!!!!.!!C"
printf '0123456789-abcdefzzzzzzzzzzzzzzzzzzzz' > "$d/tagged.tbk"; cp "$d/tagged.tbk" "$work/dash.expected"
check "dash among the first 16 bytes" "$title"$'\r\nBad record number in line No line number in module QUILLF13 at address XXXX:XXXX\r\n' yes "$d" "$work/dash.expected"

d=$work/self; mkdir "$d"; printf '[Quillfader]\r\nOldName=a\r\nNewName=!!!!!!!!.!!c\r\n' > "$d/!!!!!!!!.!!C"
check "target is the command file" "$title"$'\r\nFile already open in line No line number in module QUILLF13 at address XXXX:XXXX\r\n' yes "$d"

d=$work/readonly; mkdir "$d"; printf '[Quillfader]\r\n%sTaggedObjs=2\r\n' "$names" > "$d/!!!!!!!!.!!C"
make_book "$d/tagged.tbk"
(cd "$d" && timeout 60 "$emulator" cmd /c attrib +r '!!!!!!!!.!!C' >/dev/null 2>&1)
check "read-only command file" "$title"$' 1  /  2\r\n 2  /  2\r\n\r\nPath/File access error in line No line number in module QUILLF13 at address XXXX:XXXX\r\n' yes "$d" "$work/two.expected"

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
