#!/usr/bin/env bash
# tests/stress.sh [ALL_CORE_REPEATS] [TWO_CORE_REPEATS] [WINE_REPEATS]
# The tests that race the program's child processes (its runs end to end, on
# a terminal, with signals and with write faults) many times in parallel
# under full CPU load: on every core, each test up to ALL_CORE_REPEATS times
# (50) until it fails, then pinned to cores 0 and 1 with TWO_CORE_REPEATS (20)
# as CI's smallest machine. Builds build/ first (the tests preset). When
# build-windows/ is configured (the windows preset), the Windows program's
# racing tests follow under Wine on cores 0 and 1, one at a time as the
# preset runs them, each up to WINE_REPEATS times (5). Prints each failing
# test with its output, and at the end every test that failed.
set -uo pipefail
all_core_repeats=${1:-50}
two_core_repeats=${2:-20}
wine_repeats=${3:-5}
cd "$(dirname "$0")/.."

# The suites, as regular expressions on the test names ctest knows.
suites=(
  'Program[A-Za-z]*\.'  # ProgramRun, ProgramEnd, ProgramStart, ProgramDeadline
  'TerminalRun\.'
  'SignalDuringTheRun\.'
  'WriteFault\.'
  'KillDuringTheRun\.'
  'TwoRunsAtOnce\.'
  'FullDisk\.'
  'BlockedOutput\.'
  'StartedProgram\.'
  'BookChanged\.'  # the book renamed over or cut short under a held run
  'CommandFileChanged\.'  # another job's command file written under a held run
  'SizeLimit\.'  # the file-size limit lowered under a held run
  'RefusedKind\.'
  'RefusedFifo\.'
  'LeasedBook\.'
  'OutOfMemory\.'
  'CheckRefusal\.'  # the check against a run held by another
  'ControlBytes\.'
)
regex=$(IFS='|'; echo "${suites[*]}")
# Those of the Windows program, as the windows preset names them.
wine_suites=(
  'program_end_to_end\.KillDuringTheRun$'
  'program_end_to_end\.TwoRunsAtOnce$'
)
wine_regex=$(IFS='|'; echo "${wine_suites[*]}")

burners=()
stop_burners() {
  [ ${#burners[@]} -eq 0 ] || kill "${burners[@]}" 2>/dev/null
  wait "${burners[@]}" 2>/dev/null
  burners=()
}
wine_home=
stop_all() {
  stop_burners
  [ -z "$wine_home" ] || { wineserver -k >/dev/null 2>&1; rm -rf "$wine_home"; }
}
trap stop_all EXIT
trap 'exit 130' INT TERM HUP

cmake --preset tests >/dev/null && cmake --build --preset tests || exit 1

failed=()
# NAME CPUS JOBS REPEATS [BUILD REGEX]: one pass, with a CPU burner on each
# of the CPUS.
pass() {
  local name=$1 cpus=$2 jobs=$3 repeats=$4 build=${5:-build} tests=${6:-$regex} count
  count=$(taskset -c "$cpus" nproc)
  echo "== $name: cores $cpus, $count burners, ctest -j $jobs, each test up to $repeats times"
  for _ in $(seq "$count"); do
    taskset -c "$cpus" bash -c 'while :; do :; done' &
    burners+=($!)
  done
  local started=$SECONDS
  taskset -c "$cpus" ctest --test-dir "$build" -R "$tests" --no-tests=error --output-on-failure \
    --repeat until-fail:"$repeats" -j "$jobs"
  echo "-- $name: $((SECONDS - started))s"
  local log=$build/Testing/Temporary/LastTestsFailed.log
  if [ -s "$log" ]; then
    while IFS=: read -r _ test; do failed+=("$name: $test"); done <"$log"
    rm -f "$log"
  fi
  stop_burners
}

rm -f build/Testing/Temporary/LastTestsFailed.log
pass "every core" "$(taskset -pc $$ | sed 's/.*: //')" "$(nproc)" "$all_core_repeats"
pass "two cores" 0,1 8 "$two_core_repeats"
if [ -f build-windows/CMakeCache.txt ]; then
  cmake --build build-windows || exit 1
  # One prefix for the pass, as .ci/run gives the windows preset; its server
  # on the pass's cores too.
  wine_home=$(mktemp -d)
  export WINEPREFIX=$wine_home/prefix WINEDEBUG=-all
  taskset -c 0,1 wineserver -p </dev/null >/dev/null 2>&1
  taskset -c 0,1 timeout 300 wine wineboot </dev/null >/dev/null 2>&1
  rm -f build-windows/Testing/Temporary/LastTestsFailed.log
  pass "under Wine, two cores" 0,1 1 "$wine_repeats" build-windows "$wine_regex"
else
  echo "== under Wine: skipped, build-windows/ is not configured (cmake --preset windows)"
fi

echo "== stress summary"
if [ ${#failed[@]} -eq 0 ]; then
  echo "no test failed"
else
  printf 'FAILED %s\n' "${failed[@]}"
  exit 1
fi
