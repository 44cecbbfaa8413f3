#!/usr/bin/env bash
# zip_package_test.sh BUILD_DIR VERSION EMULATOR MKBOOK_EXE VERSION_CHECK_EXE MAJOR MINOR PATCH
# The Windows zip as a user gets it: its checksum file, the three files with
# CR LF text, the program's version resource, and the unpacked program run
# under the emulator on a book made by the book maker.
set -uo pipefail
build=$(realpath "$1") version=$2 emulator=$3 mkbook=$(realpath "$4") version_check=$5
numbers=("${@:6:3}")
here=$(dirname "$(realpath "$0")")
source_dir=$(realpath "$here/../..")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

name=quillfader-$version-win64.zip
zip=$build/$name
[ -f "$zip" ] || { echo "FAIL: no $name in $build (run cpack first)"; exit 1; }
(cd "$build" && sha256sum --check --strict "$name.sha256") || fail "the checksum file does not match"

listing=$(unzip -Z1 "$zip" | LC_ALL=C sort)
[ "$listing" == $'LICENSE.txt\nREADME.txt\nquillfader.exe' ] || fail "the zip holds: $listing"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
unzip -q "$zip" -d "$tree"
file "$tree"/*
file "$tree/quillfader.exe" | grep -q 'PE32+ executable (console) x86-64' || fail "quillfader.exe"
for text in README LICENSE; do
  [ "$text" == README ] && original=$source_dir/README.md || original=$source_dir/LICENSE
  lines=$(tr -cd '\n' <"$tree/$text.txt" | wc -c)
  [ "$lines" -gt 0 ] && [ "$(grep -c $'\r$' "$tree/$text.txt")" -eq "$lines" ] ||
    fail "$text.txt has lines without CR LF"
  tr -d '\r' <"$tree/$text.txt" | cmp -s - "$original" || fail "$text.txt is not $(basename "$original")"
done

echo "-- version resource of quillfader.exe"
"$emulator" "$version_check" "$tree/quillfader.exe" "${numbers[@]}" "$version" ||
  fail "the version resource of quillfader.exe"
bash "$here/packaged_run.sh" "$tree" "$emulator" "$mkbook" -- "$emulator" "$tree/quillfader.exe" ||
  fail "the packaged program"
[ "$failures" -eq 0 ]
