#!/usr/bin/env bash
# The Windows program with network shares under the emulator, which maps
# \\server\share names through its prefix's dosdevices/unc folder: a current
# directory on a share, and a share's name in the command file. Also that the
# program carries its long-path manifest.
set -uo pipefail
emulator=$1
program=$(realpath "$2")
work=$(mktemp -d)
unc=${WINEPREFIX:?run it under tests/wine_prefix.sh}/dosdevices/unc/localhost
share=qf-share-$$
trap 'rm -f "$unc/$share"; rm -rf "$work"' EXIT
mkdir -p "$unc" "$work/share/folder" "$work/share/other" "$work/here"
ln -sfn "$work/share" "$unc/$share"
failures=0
cases=0
marker=$(printf '%s%s' '--' 'N1Ft3z3t')
done_output=$'Shareware Quillfader - V1.3\r\nWorking.....\r\n 1  /  1\r\n'

# A book with one tagged script of 20 bytes at offset 40, and the same blanked.
make_book() {
  { printf '%038d' 0 | tr 0 b; printf '\x14\x00%s' "$marker"; printf '%010d' 0 | tr 0 s
    printf '%040d' 0 | tr 0 b; } > "$1"
}
make_book "$work/blanked"
printf '%022d' 0 | tr 0 '\000' | dd of="$work/blanked" bs=1 seek=38 conv=notrunc status=none

# NAME OUTPUT_FILE BOOK COMMAND_FILE
check() {
  cases=$((cases + 1))
  if [ "$(cat "$2"; printf x)" == "${done_output}x" ] && cmp -s "$3" "$work/blanked" && [ ! -e "$4" ]
  then echo "ok: $1"
  else echo "$1:"; od -c "$2" | head -8; failures=$((failures + 1)); fi
}

make_book "$work/share/folder/tagged.tbk"
printf '[Quillfader]\r\nOldName=a\r\nNewName=tagged.tbk\r\nTaggedObjs=1\r\n' \
  > "$work/share/folder/!!!!!!!!.!!C"
timeout 120 "$emulator" cmd /c "cd /d \\\\localhost\\$share\\folder && Z:${program//\//\\}" \
  </dev/null >"$work/out1" 2>/dev/null
check "a current directory on a share" "$work/out1" "$work/share/folder/tagged.tbk" \
  "$work/share/folder/!!!!!!!!.!!C"

make_book "$work/share/other/tagged.tbk"
printf '[Quillfader]\r\nOldName=a\r\nNewName=\\\\localhost\\%s\\other\\tagged.tbk\r\nTaggedObjs=1\r\n' \
  "$share" > "$work/here/!!!!!!!!.!!C"
(cd "$work/here" && timeout 120 "$emulator" "$program" </dev/null >"$work/out2" 2>/dev/null)
check "a share's name in the command file" "$work/out2" "$work/share/other/tagged.tbk" \
  "$work/here/!!!!!!!!.!!C"

cases=$((cases + 1))
if grep -q longPathAware "$program"; then echo "ok: the long-path manifest"
else echo "no long-path manifest"; failures=$((failures + 1)); fi

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
