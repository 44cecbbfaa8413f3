#!/usr/bin/env bash
# as_ordinary_user.sh COMMAND...
# Runs COMMAND as the ordinary user uid and gid 65534 when run as root, so
# that a permission check bites as it would for a user; as that user already,
# runs it as it is. Exits 77 (skipped) with the reason when it cannot.
set -uo pipefail
[ "$(id -u)" -ne 0 ] && exec "$@"
# A Wine prefix that root made is refused to another user: without one named,
# the command's own wine_prefix.sh makes a temporary one for the user.
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env -u WINEPREFIX HOME=/tmp)
command -v setpriv >/dev/null || { echo "SKIP: no setpriv to drop to uid 65534"; exit 77; }
for file in "$@"; do
  if [ -e "$file" ] && ! "${as_user[@]}" test -r "$file"; then
    echo "SKIP: uid 65534 cannot read $file"
    exit 77
  fi
done
exec "${as_user[@]}" "$@"
