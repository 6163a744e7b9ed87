#!/usr/bin/env bash
# Fuzzes every target of the fuzz build for SECONDS each (default 60), one after another at low
# priority, each starting from a scratch copy of its seeds and past crash inputs (the committed
# corpus never grows by itself). Ends with one line per target: its executions and its findings
# (inputs that crashed, leaked or hung, left under build/fuzz/run/<target>/findings/).
# Exits non-zero on any finding or when the build fails.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))

if ! cmake --preset fuzz >/dev/null || ! nice cmake --build --preset fuzz; then
  echo "fuzz build FAILED"
  exit 1
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for binary in build/fuzz/bin/fuzz_*; do
    targets+=("$(basename "$binary" | sed 's/^fuzz_//')")
  done
fi

# Targets that need files write them into a private temporary folder: in memory where there is
# one, since every execution flushes a file.
[ -w /dev/shm ] && export TMPDIR=/dev/shm

summary=()
found=0
for name in "${targets[@]}"; do
  run="$root/build/fuzz/run/$name"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/findings"
  cp -r "fuzz/corpus/$name/." "$run/corpus/" 2>/dev/null
  cp -r "fuzz/crashes/$name/." "$run/corpus/" 2>/dev/null
  rm -f "$run/corpus/.gitkeep"
  echo "== fuzz $name for $seconds s"
  # A finding stops libFuzzer; the findings folder then holds the input that caused it.
  (cd "$run" && nice "$root/build/fuzz/bin/fuzz_$name" -max_total_time="$seconds" \
    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/findings/" \
    "$run/corpus") >"$run/log" 2>&1
  status=$?
  executions=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$run/log" | tail -n 1)
  if [ -z "$executions" ]; then
    executions=$(grep -oE '^#[0-9]+' "$run/log" | tail -n 1 | tr -d '#')
  fi
  findings=$(find "$run/findings" -type f | wc -l)
  if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then
    findings=1 # it died without leaving an input: see the log
  fi
  [ "$findings" -gt 0 ] && tail -n 40 "$run/log"
  found=$((found + findings))
  summary+=("$(printf '%-20s executions %-10s findings %s' "$name" "${executions:-0}" "$findings")")
done

printf '%s\n' "${summary[@]}"
[ "$found" -eq 0 ]
