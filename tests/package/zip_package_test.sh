#!/usr/bin/env bash
# zip_package_test.sh BUILD_DIR VERSION EMULATOR VERSION_CHECK_EXE MAJOR MINOR PATCH VERSION -- PROGRAM.EXE...
# The Windows zip as a user gets it: its checksum file, one folder
# quillfader-VERSION-win64 with the programs and the two CR LF texts, a README
# for the user of the programs rather than a build document, the version
# resources, and the unpacked programs run under the emulator: the book maker
# makes a book, the program patches it, the checker tells its version.
set -uo pipefail
build=$(realpath "$1") version=$2 emulator=$3 version_check=$4
numbers=("${@:5:4}")
shift 8
[ "${1:-}" == -- ] || { echo "usage: see the head of $0"; exit 2; }
shift
programs=("$@")
here=$(dirname "$(realpath "$0")")
source_dir=$(realpath "$here/../..")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

folder=quillfader-$version-win64
name=$folder.zip
zip=$build/$name
[ -f "$zip" ] || { echo "FAIL: no $name in $build (run cpack first)"; exit 1; }
(cd "$build" && sha256sum --check --strict "$name.sha256") || fail "the checksum file does not match"

entries=$(unzip -Z1 "$zip")
echo "$entries"
awk -v top="$folder/" 'index($0, top) != 1 {out = 1} END {exit !out}' <<< "$entries" &&
  fail "entries outside the folder $folder/"
listing=$(grep -v '/$' <<< "$entries" | LC_ALL=C sort)
expected=$(printf "$folder/%s\n" "${programs[@]}" LICENSE.txt README.txt | LC_ALL=C sort)
[ "$listing" == "$expected" ] || { fail "the zip holds"; diff <(echo "$expected") <(echo "$listing"); }

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
unzip -q "$zip" -d "$tree"
dir=$tree/$folder
for program in "${programs[@]}"; do
  file "$dir/$program" | grep -q 'PE32+ executable (console) x86-64' || fail "$program: $(file -b "$dir/$program")"
done

for text in README.txt LICENSE.txt; do
  lines=$(tr -cd '\n' <"$dir/$text" | wc -c)
  [ "$lines" -gt 0 ] && [ "$(grep -c $'\r$' "$dir/$text")" -eq "$lines" ] ||
    fail "$text has lines without CR LF"
  [ "$(tail -c 2 "$dir/$text" | od -An -tx1 | tr -d ' ')" == 0d0a ] || fail "$text does not end with CR LF"
done
# The licence, then the terms of the GCC runtime and winpthreads that the
# programs carry.
tr -d '\r' <"$dir/LICENSE.txt" | head -c "$(wc -c <"$source_dir/LICENSE")" |
  cmp -s - "$source_dir/LICENSE" || fail "LICENSE.txt does not begin with LICENSE"
for words in "GCC runtime libraries (libstdc++ and libgcc)" "GCC RUNTIME LIBRARY EXCEPTION" \
  "Copyright (c) 2011-2016 mingw-w64 project" "Copyright (c) 2010 Lockless Inc."; do
  grep -q -F -e "$words" "$dir/LICENSE.txt" || fail "LICENSE.txt does not give '$words'"
done
# The README is for the user of the programs: no build commands, no Markdown,
# and what it names is what the folder holds.
readme=$(tr -d '\r' <"$dir/README.txt")
for build_word in apt-get cmake '```' 'sudo '; do
  grep -q -i -F -e "$build_word" <<< "$readme" && fail "README.txt holds '$build_word'"
done
for word in "$folder" quillfader.exe quillfader-check quillfader-mkbook "Windows Vista" \
  "!!!!!!!!.!!C" "Press any key to EXIT."; do
  grep -q -F -e "$word" <<< "$readme" || fail "README.txt does not name '$word'"
done
grep -q '@' <<< "$readme" && fail "README.txt holds a placeholder left unfilled"

for program in quillfader.exe quillfader-mkbook.exe; do
  echo "-- version resource of $program"
  "$emulator" "$version_check" "$dir/$program" "${numbers[@]}" ||
    fail "the version resource of $program"
done
[ "$("$emulator" "$dir/quillfader-mkbook.exe" --version | tr -d '\r')" == "quillfader-mkbook $version" ] ||
  fail "quillfader-mkbook.exe --version"
if [ -f "$dir/quillfader-check.exe" ]; then
  said=$("$emulator" "$dir/quillfader-check.exe" --version | tr -d '\r')
  echo "quillfader-check.exe --version: $said"
  grep -q -F -e "$version" <<< "$said" || fail "quillfader-check.exe --version"
fi

# A run as the first pass starts one: in the book's folder, the programs
# found in the unpacked folder.
mkdir "$tree/run"
bash "$here/packaged_run.sh" "$tree/run" "$emulator" "$dir/quillfader-mkbook.exe" -- \
  "$emulator" "$dir/quillfader.exe" || fail "the packaged programs"
[ "$failures" -eq 0 ]
