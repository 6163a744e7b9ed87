#!/usr/bin/env bash
# Builds the three presets and runs every test: the native ones and the fuzz targets' replays
# directly, the Windows ones (GoogleTest binaries and the end-to-end tests) under one Wine
# environment. The last line is always "N passed, N failed"; a failed configure or build counts
# as one failure.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh

passed=0
failed=0
logdir="$root/build/test-logs"

summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}

# Adds one ctest run to the totals from its "..% tests passed, F tests failed out of M" line.
# A run that dies before printing it counts as one failure.
count_ctest() {
  local log=$1 status=$2 line f m
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    f=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    m=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + m - f))
    failed=$((failed + f))
  elif grep -q 'No tests were found' "$log"; then
    :
  else
    echo "== ctest ended without a summary (exit $status)"
    failed=$((failed + 1))
  fi
}

build_preset() {
  local preset=$1
  echo "== build $preset"
  if ! cmake --preset "$preset" >"$logdir/configure-$preset.log" 2>&1; then
    cat "$logdir/configure-$preset.log"
    echo "== configure $preset FAILED"
    return 1
  fi
  if ! cmake --build --preset "$preset" 2>&1 | tee "$logdir/build-$preset.log"; then
    echo "== build $preset FAILED"
    return 1
  fi
}

# The budget keeps a hung program from eating the whole run; every test has a time-out of its own
# well inside it. It is generous: on a machine whose cores are busy with other work (see
# scripts/test-under-load.sh) the Windows run takes two to three times as long as on an idle one.
# Wine is cleaned up by wine_env_stop.
run_ctest() {
  local preset=$1 log="$logdir/ctest-$1.log" status
  echo "== test $preset"
  timeout --foreground --kill-after=30 5400 ctest --preset "$preset" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  count_ctest "$log" "$status"
}

if ! scripts/setup.sh; then
  echo "setup.sh failed"
  failed=$((failed + 1))
  summary
  exit 1
fi
mkdir -p "$logdir"

native_ok=0
windows_ok=0
fuzz_ok=0
build_preset native && native_ok=1 || failed=$((failed + 1))
build_preset windows && windows_ok=1 || failed=$((failed + 1))
build_preset fuzz && fuzz_ok=1 || failed=$((failed + 1))

[ "$native_ok" = 1 ] && run_ctest native
# The fuzz targets replay their seeds and past crash inputs only; scripts/fuzz.sh fuzzes.
[ "$fuzz_ok" = 1 ] && run_ctest fuzz

if [ "$windows_ok" = 1 ]; then
  if wine_env_start "$root/build/windows"; then
    run_ctest windows
  else
    echo "== Wine environment did not start"
    failed=$((failed + 1))
  fi
  wine_env_stop >/dev/null 2>&1
fi

summary
