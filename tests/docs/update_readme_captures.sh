#!/usr/bin/env bash
# update_readme_captures.sh [--check] [BUILD_DIR]
# Runs the program of BUILD_DIR (default: build) in tmux at 80x25 on books made
# by its book maker, reads the screens back with capture-pane, and writes them
# into README.md's capture blocks; with --check it only compares them and
# fails on any difference. A capture block is the fenced block that follows a
# line <!-- capture: NAME --> in README.md.
set -uo pipefail
check=no
if [ "${1:-}" == --check ]; then check=yes; shift; fi
here=$(dirname "$(realpath "$0")")
readme=$(realpath "$here/../../README.md")
build=$(realpath "${1:-build}")
command -v tmux >/dev/null || { echo "SKIPPED: tmux is not installed"; exit 77; }
for program in quillfader quillfader-mkbook; do
  [ -x "$build/$program" ] || { echo "no $build/$program: build first"; exit 1; }
done

work=$(mktemp -d)
socket=qf-readme-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

# The screen, framed, once the program waits on its error screen (whose last
# text is the key prompt) or has ended; the title the shell sets after the
# end comes only after all the program wrote.
screen_of() {  # name, book maker options...
  local name=$1 dir=$work/$1; shift
  mkdir "$dir"
  (cd "$dir" && "$build/quillfader-mkbook" "$@" --command-file sample.tbk >/dev/null) || return 1
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "$name" \
    "cd '$dir' && LANG=C.UTF-8 '$build/quillfader'; printf '\\033]2;%s\\033\\\\' ended; sleep 600"
  local screen='' until=$((SECONDS + 60))
  while :; do
    screen=$(timeout 20 tmux -L "$socket" capture-pane -p -t "$name")
    grep -q 'Press any key to EXIT.' <<< "$screen" && break
    if [ "$(timeout 20 tmux -L "$socket" display-message -p -t "$name" '#{pane_title}')" == ended ]; then
      screen=$(timeout 20 tmux -L "$socket" capture-pane -p -t "$name")
      break
    fi
    [ "$SECONDS" -lt "$until" ] || { echo "the $name screen did not settle within 60 s" >&2; return 1; }
    sleep 0.1
  done
  local border
  border="+$(printf '%80s' '' | tr ' ' -)+"
  echo "$border"
  local rows
  mapfile -t rows <<< "$screen"
  for i in $(seq 0 24); do printf '|%-80s|\n' "${rows[i]:-}"; done
  echo "$border"
}

# The README demo: 400 scripts, counted in full; then the same with a claimed
# count of 401, which ends on the error screen.
screen_of title --size 4000000 --scripts 400 > "$work/title.txt" || exit 1
screen_of error --size 4000000 --scripts 400 --tagged-objs 401 > "$work/error.txt" || exit 1
for name in title error; do
  [ "$(wc -l < "$work/$name.txt")" -eq 27 ] || { echo "the $name screen has no 25 rows"; exit 1; }
done

# README.md with each capture block replaced by the screen of its name.
awk -v work="$work" '
  block == "" && /^<!-- capture: [a-z]+ -->$/ { print; name = $3; next }
  name != "" && block == "" && /^```/ { print; block = name; name = ""; next }
  block != "" && /^```$/ {
    while ((getline line < (work "/" block ".txt")) > 0) print line
    close(work "/" block ".txt"); print; block = ""; found++; next }
  block != "" { next }
  { print }
  END { if (found != 2) exit 3 }
' "$readme" > "$work/README.md"
status=$?
[ "$status" -eq 0 ] || { echo "README.md does not hold the two capture blocks (title, error)"; exit 1; }

if [ "$check" == yes ]; then
  if ! diff -u "$readme" "$work/README.md"; then
    echo "README.md's screen captures differ from the program's screens;"
    echo "run tests/docs/update_readme_captures.sh after building to renew them."
    exit 1
  fi
  echo "README.md's screen captures match the program"
else
  cp "$work/README.md" "$readme"
  echo "README.md's screen captures renewed from $build/quillfader"
fi
