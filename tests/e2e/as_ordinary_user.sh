#!/usr/bin/env bash
# as_ordinary_user.sh [--program FILE]... COMMAND...
# Runs COMMAND as the ordinary user uid and gid 65534 when run as root, so
# that a permission check bites as it would for a user; as that user already,
# runs it as it is. The user may not reach the build, as in a clone under a
# mode-700 home: each argument that names a file it cannot read, and each
# FILE, is copied first into one fresh folder under /tmp that it can enter,
# removed after; so a test binary copied there finds the programs FILE
# beside it, as it finds them in the build. Exits 77 (skipped) with the
# reason when it cannot drop.
set -uo pipefail
programs=()
while [ "${1:-}" = --program ]; do
  programs+=("$2")
  shift 2
done
[ "$(id -u)" -ne 0 ] && exec "$@"
# A Wine prefix that root made is refused to another user: without one named,
# the command's own wine_prefix.sh makes a temporary one for the user.
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env -u WINEPREFIX HOME=/tmp)
command -v setpriv >/dev/null || { echo "SKIP: no setpriv to drop to uid 65534"; exit 77; }
reach=$(mktemp -d /tmp/qf-reach-XXXXXX) || exit 1
trap 'rm -rf "$reach"' EXIT
chmod 755 "$reach"
copy() {  # FILE: its copy in the folder, readable and runnable by all
  cp "$1" "$reach/" && chmod a+rx "$reach/$(basename "$1")" || exit 1
}
for program in "${programs[@]}"; do copy "$program"; done
command=()
for argument in "$@"; do
  if [ -f "$argument" ] && ! "${as_user[@]}" test -r "$argument"; then
    copy "$argument"
    argument=$reach/$(basename "$argument")
  fi
  command+=("$argument")
done
"${as_user[@]}" "${command[@]}"
