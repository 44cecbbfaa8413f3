#!/usr/bin/env bash
# man_pages_test.sh MAN_DIR MKBOOK
# The three man pages render without a single warning, name each other
# under SEE ALSO, and quillfader-mkbook's page
# describes exactly the options that its --help lists.
set -uo pipefail
man_dir=$1 mkbook=$2
command -v groff >/dev/null || { echo "SKIPPED: groff is not installed"; exit 77; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pages=("$man_dir/quillfader.1" "$man_dir/quillfader-mkbook.1" "$man_dir/quillfader-check.1")
for page in "${pages[@]}"; do
  [ -s "$page" ] || { fail "no $page"; continue; }
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff on $(basename "$page"): $warnings"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man on $(basename "$page"): $warnings"
  fi
  echo "$(basename "$page"): $(LC_ALL=C.UTF-8 MANWIDTH=80 groff -man -Tutf8 "$page" 2>/dev/null | wc -l) lines"
done

# Each page's SEE ALSO names the other two programs.
for page in "${pages[@]}"; do
  see_also=$(awk '/^\.SH/ { see = ($0 ~ /SEE ALSO/) } see' "$page" | sed 's/\\-/-/g')
  for program in quillfader quillfader-check quillfader-mkbook; do
    [ "$(basename "$page" .1)" == "$program" ] && continue
    grep -q -E "(^| )$program \\(1\\)" <<< "$see_also" || fail "$(basename "$page")'s SEE ALSO does not name $program"
  done
done

help_options=$("$mkbook" --help | grep -oE '^  --[a-z-]+' | tr -d ' ' | sort)
# The tag of each .TP paragraph of the OPTIONS section.
page_options=$(awk '/^\.SH/ { options = ($2 == "OPTIONS") } options && tag { print $2 } { tag = /^\.TP/ }' \
  "$man_dir/quillfader-mkbook.1" | sed 's/\\-/-/g' | sort)
[ -n "$help_options" ] || fail "no options in quillfader-mkbook --help"
[ "$help_options" == "$page_options" ] ||
  { fail "the options of --help and of the man page differ"; diff <(echo "$help_options") <(echo "$page_options"); }
[ "$failures" -eq 0 ]
