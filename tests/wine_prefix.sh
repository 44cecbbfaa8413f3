#!/usr/bin/env bash
# wine_prefix.sh COMMAND...
# Runs COMMAND, a test that starts Windows programs under Wine, in the Wine
# prefix WINEPREFIX names, or when it names none in a fresh one in a
# temporary folder, so that no test makes or changes ~/.wine. A fresh prefix
# is made before the test (its first-run messages are not the test's output),
# and its server is stopped and its folder removed after it.
set -uo pipefail
[ -n "${WINEPREFIX:-}" ] && exec "$@"
home=$(mktemp -d)
export WINEPREFIX=$home/prefix WINEDEBUG=${WINEDEBUG:--all}
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$home"' EXIT
timeout 300 wine wineboot </dev/null >/dev/null 2>&1 || { echo "FAIL: wineboot made no prefix"; exit 1; }
"$@"
