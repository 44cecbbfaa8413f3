#!/usr/bin/env bash
# The layout check against a small tree that breaks each of its rules once,
# beside includes it must let through.
#   usage: check_layout_test.sh CHECK_SCRIPT
set -uo pipefail
check=$(realpath "${1:?usage: check_layout_test.sh CHECK_SCRIPT}")
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree" || exit 2
mkdir -p platform/linux platform/win32 runtime patcher command console driver checker tools

put() {  # file, lines...
  local file=$1
  shift
  printf '%s\n' "$@" > "$file"
}
# Let through.
put platform/file_system.h '#include <string>'
put platform/linux/file_system.cpp '#include "platform/file_system.h"' '#include "platform/linux/call.h"' \
  '#include <unistd.h>' '#ifdef __linux__' '#endif'
put platform/win32/file_system.cpp '#include "platform/file_system.h"' '#ifdef _WIN32' '#endif'
put runtime/text.h '#include "platform/file_system.h"' '#if defined(__cpp_lib_source_location)' '#endif'
put patcher/scan.cpp '#include "runtime/text.h"' '#include <vector>'
put console/screen.cpp '#include "runtime/text.h"' '#include "platform/file_system.h"'
put driver/run.cpp '#include "patcher/scan.h"' '#include "command/file.h"' '#include "console/screen.h"'
put checker/dry.cpp '#include "patcher/scan.h"' '#include "command/file.h"'
put main.cpp '#include "driver/run.h"' '#include "platform/linux/file_system.h"' '#ifdef _WIN32' '#endif'
# Caught: up, sideways, a system above its interfaces, a system beside
# another, an interface on a system, past the rooms, a system test, a file in
# no room.
put runtime/up.cpp '#include "runtime/text.h"' '#include "driver/run.h"'
put patcher/sideways.cpp '#include "command/file.h"'
put platform/linux/terminal.cpp '#include "console/screen.h"'
put platform/win32/beside.cpp '#include "platform/linux/call.h"'
put platform/terminal.h '#include "platform/linux/call.h"'
put console/past.cpp '#include "../driver/run.h"' '#include <driver/run.h>' \
  '#include "runtime/../driver/run.h"'
put command/asks.cpp '#if defined(_WIN32) || defined(__APPLE__)' '#endif'
put tools/stray.cpp ''
put checker/beside.cpp '#include "driver/run.h"'

expected='runtime/up.cpp:2
patcher/sideways.cpp:1
platform/linux/terminal.cpp:1
platform/win32/beside.cpp:1
platform/terminal.h:1
console/past.cpp:1
console/past.cpp:2
console/past.cpp:3
command/asks.cpp:1
tools/stray.cpp
checker/beside.cpp:1'
output=$(bash "$check" "$tree")
status=$?
found=$(grep -oE '^[^: ]+(:[0-9]+)?:' <<< "$output" | sed 's/:$//' | sort)
if [ "$status" -ne 1 ] || [ "$found" != "$(sort <<< "$expected")" ]; then
  echo "the check said (status $status):"
  echo "$output"
  echo "where it should have named:"
  echo "$expected"
  exit 1
fi
rm -r runtime/up.cpp patcher/sideways.cpp platform/linux/terminal.cpp platform/win32/beside.cpp \
  platform/terminal.h console/past.cpp command/asks.cpp tools checker/beside.cpp
bash "$check" "$tree" || { echo "the check refused a tree that keeps the layout"; exit 1; }
echo "ok: each broken rule named, and a clean tree let through"
