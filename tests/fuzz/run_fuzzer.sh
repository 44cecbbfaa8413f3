#!/usr/bin/env bash
# Runs one fuzzer for a bounded time from its committed corpus; the inputs it
# finds go to a temporary folder, and its closing lines (the final stats, or
# the report of a crash) are shown.
set -uo pipefail
fuzzer=$1 seconds=$2 corpus=$3
found=$(mktemp -d)
trap 'rm -rf "$found"' EXIT
echo "-- $(basename "$fuzzer") for ${seconds}s"
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$found" "$corpus" </dev/null \
  >"$found.log" 2>&1
status=$?
tail -n 25 "$found.log"
rm -f "$found.log"
exit "$status"
