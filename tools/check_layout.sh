#!/usr/bin/env bash
# Keeps the layout of the sources from rotting: fails when an include in
# src/ points up or sideways between the rooms, when code outside the
# systems' own folders and main.cpp asks which system it is built for, or
# when the README's map of behaviours names a source that is not there.
#   usage: check_layout.sh SRC_DIR
set -uo pipefail
src=${1:?usage: check_layout.sh SRC_DIR}
cd "$src" || exit 2

# The rooms from the bottom up; rooms on one line stand side by side. A file
# may include its own room and the rooms below it. Above platform/, only its
# interfaces count: the files at its top.
levels=(
  "platform"
  "runtime"
  "patcher command console"
  "run"
  "driver checker"
)
# Each system's calls; they include the interfaces and their own folder only.
systems="platform/linux platform/win32"
# Where the sources may ask for the system.
platform_tests='_WIN32|_WIN64|WIN32|__WIN32__|__MINGW32__|__MINGW64__|__CYGWIN__|_MSC_VER|__linux__|__linux|linux|__gnu_linux__|__unix__|__unix|unix|__APPLE__|__MACH__|__FreeBSD__|__NetBSD__|__OpenBSD__|__DragonFly__|__sun|__ANDROID__|_POSIX_VERSION'

level_of() {  # room -> its level, or nothing for no room
  local i
  for i in "${!levels[@]}"; do
    for room in ${levels[$i]}; do
      [ "$room" == "$1" ] && { echo "$i"; return; }
    done
  done
}

# The room of a file or an included path: a system's folder, platform/ for
# its top, or the first folder.
room_of() {
  local path=$1 system
  for system in $systems; do
    [[ $path == "$system"/* ]] && { echo "$system"; return; }
  done
  [[ $path == */* ]] && echo "${path%%/*}"
}

is_room() {
  [ -n "$1" ] && { [ -n "$(level_of "$1")" ] || [[ " $systems " == *" $1 "* ]]; }
}

failures=0
fail() {
  echo "$1: $2"
  failures=$((failures + 1))
}

# May a file of this room include that path?
allowed() {  # room, included path
  local from=$1 path=$2 to
  to=$(room_of "$path")
  [ -n "$to" ] || return 1
  [ "$to" == "$from" ] && return 0
  if [[ " $systems " == *" $from "* ]]; then
    [ "$to" == platform ]
    return
  fi
  local from_level to_level
  from_level=$(level_of "$from")
  to_level=$(level_of "$to")
  [ -n "$from_level" ] && [ -n "$to_level" ] && [ "$to_level" -lt "$from_level" ]
}

while IFS= read -r file; do
  file=${file#./}
  [ "$file" == main.cpp ] && continue
  from=$(room_of "$file")
  if ! is_room "$from"; then
    fail "$file" "in no room"
    continue
  fi
  while IFS=: read -r line text; do
    path=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">].*/\1/' <<< "$text")
    # A system header belongs to no room, unless its path names one.
    [[ $text =~ include[[:space:]]*\< ]] && ! is_room "$(room_of "$path")" && continue
    if [[ /$path/ == */../* ]]; then
      fail "$file:$line" "\"$path\" climbs out of the rooms"
    else
      allowed "$from" "$path" || fail "$file:$line" "$from/ may not include \"$path\""
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file")
  if [[ " $systems " != *" $from "* ]]; then
    while IFS=: read -r line text; do
      fail "$file:$line" "asks for the system outside platform/linux, platform/win32 and main.cpp"
    done < <(grep -nE "^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)\b.*\b($platform_tests)\b" "$file")
  fi
done < <(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) | sort)

# The README's map of where each behaviour lives names only sources that are
# there.
readme=../README.md
if [ -f "$readme" ]; then
  while read -r named; do
    [ -e "../$named" ] || fail "README.md" "the map of behaviours names $named, which is not there"
  done < <(awk '/^Where each behaviour lives:/ { on = 1; next }
                on && /^\|/ { print; seen = 1; next }
                on && seen { exit }' "$readme" | grep -oE '`src/[^`]*`' | tr -d '`')
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures place(s) against the layout"
  exit 1
fi
echo "layout: every include points down, no system test outside the systems' folders, the map of behaviours true"
