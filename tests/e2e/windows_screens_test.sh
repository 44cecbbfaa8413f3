#!/usr/bin/env bash
# The screens of the Windows program in an emulated console inside tmux
# (80x25) against those of the Linux program: the title, the progress line
# and the error screen, row for row.
set -uo pipefail
emulator=$1
windows_program=$(realpath "$2")
linux_program=$(realpath "$3")
command -v tmux >/dev/null || { echo "SKIPPED: tmux is not installed"; exit 0; }
work=$(mktemp -d)
socket=qf-screens-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
marker=$(printf '%s%s' '--' 'N1Ft3z3t')
failures=0
cases=0

make_case() {  # folder, TaggedObjs
  mkdir -p "$1"
  printf '[Quillfader]\r\nOldName=source.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=%s\r\n' "$2" > "$1/!!!!!!!!.!!C"
  {
    printf '%038d' 0 | tr 0 b; printf '\x14\x00%s' "$marker"; printf '%010d' 0 | tr 0 s
    printf '%038d' 0 | tr 0 b; printf '\x14\x00%s' "$marker"; printf '%010d' 0 | tr 0 s
  } > "$1/tagged.tbk"
}

# The screen of one program once it waits on its error screen or has ended.
screen_of() {  # session, folder, program...
  local session=$1 dir=$2; shift 2
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "$session" \
    "cd '$dir' && LANG=C.UTF-8 $* ; touch ended; sleep 600"
  for _ in $(seq 1 300); do
    if [ -f "$dir/ended" ] || tmux -L "$socket" capture-pane -p -t "$session" | grep -q 'Press any key'; then
      break
    fi
    sleep 0.1
  done
  sleep 0.5
  tmux -L "$socket" capture-pane -p -t "$session" | sed -e 's/ *$//'
}

compare() {  # name, TaggedObjs
  cases=$((cases + 1))
  make_case "$work/$1-linux" "$2"
  make_case "$work/$1-windows" "$2"
  local linux windows
  linux=$(screen_of "$1-linux" "$work/$1-linux" "$linux_program")
  windows=$(screen_of "$1-windows" "$work/$1-windows" "WINEDEBUG=-all $emulator $windows_program")
  # Rows 1 to 24: the last row holds the shell's own traces after the end.
  if [ "$(head -n 24 <<< "$linux")" == "$(head -n 24 <<< "$windows")" ] &&
     grep -q 'Shareware Quillfader - V1.3' <<< "$linux"; then
    echo "ok: $1"; grep -n "Working" <<< "$windows"
  else
    echo "$1: the screens differ"; diff <(echo "$linux") <(echo "$windows"); failures=$((failures + 1))
  fi
}

compare "progress and silent end" 2
compare "error screen" 3
echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
