#!/usr/bin/env bash
# install_tree_test.sh BUILD_DIR ENTRY...
# cmake --install into an empty prefix gives exactly these files.
set -uo pipefail
build=$1; shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
echo "$actual"
if [ "$actual" != "$expected" ]; then
  echo "FAIL: the installed tree differs"; diff <(echo "$expected") <(echo "$actual"); exit 1
fi
for entry in "$@"; do
  case $entry in
    bin/* | *.exe) [ -x "$prefix/$entry" ] || { echo "FAIL: $entry is not executable"; exit 1; } ;;
  esac
done
