#!/usr/bin/env bash
# packaged_run.sh FOLDER MKBOOK... -- PROGRAM...
# Makes a book with 30 tagged scripts and its command file in FOLDER with the
# book maker, runs the program there (with an argument, which it ignores) and
# checks what it wrote, the patched book and the removed command file.
set -uo pipefail
dir=$1; shift
mkbook=(); while [ "$1" != -- ]; do mkbook+=("$1"); shift; done; shift
program=("$@")
marker=$(printf '%s%s' '--' 'N1Ft3z3t')
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
markers() { grep -a -o -F -e "$marker" "$1" | wc -l; }

cd "$dir" || exit 1
"${mkbook[@]}" --size 300000 --scripts 30 --seed 7 --command-file book.tbk >/dev/null ||
  fail "the book maker failed"
cp book.tbk made.tbk
[ "$(markers made.tbk)" -eq 30 ] || fail "the made book holds $(markers made.tbk) markers, not 30"

timeout 120 setsid -w "${program[@]}" --help </dev/null >screen.txt 2>/dev/null
status=$?
expected=$'Shareware Quillfader - V1.3\r\nWorking.....\r\n'
for n in $(seq 1 30); do expected+=" $n  /  30"$'\r\n'; done
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(cat screen.txt; printf x)" == "${expected}x" ] || { fail "the program wrote"; cat -A screen.txt | head; }
[ "$(markers book.tbk)" -eq 0 ] || fail "$(markers book.tbk) markers left in the book"
[ "$(stat -c %s book.tbk)" -eq 300000 ] || fail "the book changed its size"
[ ! -e '!!!!!!!!.!!C' ] || fail "the command file is still there"
echo "packaged run in $dir: $((30 - $(markers book.tbk))) of 30 scripts patched, status $status"
[ "$failures" -eq 0 ]
