#!/usr/bin/env bash
# Runs scripts/test.sh ROUNDS times in a row (default 3) while stress-ng keeps every core busy,
# as on a build machine shared with other work; stops at the first round that fails. The load
# generator runs at the same priority as the tests and is stopped at the end, also on failure or
# Ctrl-C. The last line is "load: N of ROUNDS rounds passed".
set -uo pipefail

rounds=${1:-3}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/setup.sh || exit 1

stress-ng --cpu "$(nproc)" --cpu-load 100 --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

passed=0
for round in $(seq 1 "$rounds"); do
  echo "== round $round of $rounds, under load"
  if ! scripts/test.sh; then
    break
  fi
  passed=$((passed + 1))
done
echo "load: $passed of $rounds rounds passed"
[ "$passed" -eq "$rounds" ]
