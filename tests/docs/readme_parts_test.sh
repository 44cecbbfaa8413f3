#!/usr/bin/env bash
# readme_parts_test.sh README INSTALLED_README
# README.md starts with the user: the part up to the line
# <!-- end of the user part --> holds no build or package-tool command and says
# how the command file is made and named; building, testing and the layout come
# after it; the user part links to none of them and names no file of the
# sources, which are not installed. The build part names git, the Debian
# release and the least CMake version of CMakePresets.json. INSTALLED_README,
# the README the build installs, is that user part exactly.
set -uo pipefail
readme=$1 installed=$2
marker='<!-- end of the user part -->'
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$(grep -c -x -F -e "$marker" "$readme")" -eq 1 ] || { echo "FAIL: README.md needs one line $marker"; exit 1; }
end=$(grep -n -x -F -e "$marker" "$readme" | cut -d: -f1)
user=$(head -n $((end - 1)) "$readme")

for heading in '## Building from source' '## Layout'; do
  at=$(grep -n -x -F -e "$heading" "$readme" | head -1 | cut -d: -f1)
  [ -n "$at" ] && [ "$at" -gt "$end" ] || fail "'$heading' is not after the user part"
done
for word in apt-get cmake ctest; do
  grep -n -i -F -e "$word" <<< "$user" | sed "s/^/FAIL: the user part names $word: /" | grep . && failures=$((failures + 1))
done
for text in '## Checking a book' 'CR LF' "'!!!!!!!!.!!C'" '\r\n' 'A missing target is created empty'; do
  grep -q -F -e "$text" <<< "$user" || fail "the user part does not hold: $text"
done

build=$(tail -n +"$end" "$readme")
for heading in $(grep -o -E '^#+ .*' <<< "$build" | sed -E 's/^#+ //; s/[^A-Za-z0-9 -]//g; s/ /-/g' | tr 'A-Z' 'a-z'); do
  grep -q -F -e "](#$heading)" <<< "$user" && fail "the user part links to #$heading, which is not installed"
done
grep -n -o -E '`(src|tests|tools|cmake|packaging|bench|man)/[^`]*`|`LICENSE`' <<< "$user" |
  sed 's/^/FAIL: the user part names a file that is not installed: /' | grep . && failures=$((failures + 1))
presets=$(dirname "$readme")/CMakePresets.json
least=$(grep -o -E '"cmakeMinimumRequired": *\{"major": *[0-9]+, *"minor": *[0-9]+' "$presets" |
  grep -o -E '[0-9]+' | paste -sd.)
for text in 'install -y git' 'Debian 12 (bookworm)' "CMake $least or later"; do
  grep -q -F -e "$text" <<< "$build" || fail "the build part does not hold: $text"
done

if [ -f "$installed" ]; then
  diff <(echo "$user") "$installed" >/dev/null || fail "$installed is not the user part of README.md"
else
  fail "no installed README $installed"
fi
[ "$failures" -eq 0 ] && echo "README.md: the user part ($((end - 1)) lines) comes first, and is what is installed"
[ "$failures" -eq 0 ]
