#!/usr/bin/env bash
# The screens of the Windows program in an emulated console inside tmux
# (80x25) against those of the Linux program: the title, the progress line
# and the error screen, row for row. Exits 77 (skipped) without tmux or
# without the Linux program.
set -uo pipefail
emulator=$1
command -v tmux >/dev/null || { echo "SKIPPED: tmux is not installed"; exit 77; }
[ -x "$3" ] || {
  echo "SKIPPED: no Linux program at $3 to compare with: run the tests workflow first"
  exit 77
}
windows_program=$(realpath "$2")
linux_program=$(realpath "$3")
mkbook=$(realpath "$4")
work=$(mktemp -d)
socket=qf-screens-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
failures=0
cases=0

# Rows 1 to 24 of a session without trailing blanks: the last row holds the
# shell's own traces after the end.
screen() {  # session
  timeout 20 tmux -L "$socket" capture-pane -p -t "$1" | sed -e 's/ *$//' | head -n 24
}

# Waits until the command succeeds or the seconds pass; false then.
wait_for() {  # seconds, command...
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.1
  done
}

# The program's screen is final: it waits on its error screen, whose last text
# is the key prompt, or it ended, and the title the shell sets after the end
# shows that the terminal has taken all the program wrote.
settled() {  # session
  screen "$1" | grep -q 'Press any key to EXIT.' ||
    [ "$(timeout 20 tmux -L "$socket" display-message -p -t "$1" '#{pane_title}')" == ended ]
}

shows() {  # session, rows
  [ "$(screen "$1")" == "$2" ]
}

start() {  # session, folder, program...
  local session=$1 dir=$2
  shift 2
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "$session" \
    "cd '$dir' && LANG=C.UTF-8 $* ; printf '\\033]2;%s\\033\\\\' ended; sleep 600"
}

compare() {  # name, TaggedObjs
  cases=$((cases + 1))
  local linux_dir=$work/$1-linux windows_dir=$work/$1-windows
  mkdir -p "$linux_dir"
  (cd "$linux_dir" && "$emulator" "$mkbook" --size 4096 --scripts 2 --min-length 20 \
    --max-length 40 --command-file --tagged-objs "$2" tagged.tbk >/dev/null 2>&1)
  cp -r "$linux_dir" "$windows_dir"
  start "$1-linux" "$linux_dir" "$linux_program"
  start "$1-windows" "$windows_dir" "WINEDEBUG=-all $emulator $windows_program"
  local linux
  if ! wait_for 30 settled "$1-linux" ||
     ! linux=$(screen "$1-linux") || ! grep -q 'Shareware Quillfader - V1.3' <<< "$linux"; then
    echo "$1: the Linux program shows no settled screen"; screen "$1-linux"
    failures=$((failures + 1))
  elif wait_for 60 shows "$1-windows" "$linux"; then
    echo "ok: $1"; grep -n "Working" <<< "$linux"
  else
    echo "$1: the screens differ"; diff <(echo "$linux") <(echo "$(screen "$1-windows")")
    failures=$((failures + 1))
  fi
}

compare "progress and silent end" 2
compare "error screen" 3
echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
