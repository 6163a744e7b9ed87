#!/usr/bin/env bash
# Reproduces the figures of the README's performance section: the hiding pass against its
# floor, and the CPU time Ostrel uses while windows are hidden and the new-window watcher runs.
#   tools/bench/run.sh [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null
bin="$root/build/windows/bin"
# shellcheck source=../../scripts/wine-env.sh
source scripts/wine-env.sh
wine_env_start "$root/build/bench"

echo "== hiding pass, 200 windows in 20 processes"
[ -n "${BENCH_SKIP_PASS:-}" ] || { wine "$bin/HidePassBench.exe" "${1:-5}" | iconv -f cp949 -t utf-8 || true; }

echo "== CPU time of Ostrel over 10 s (shown, hidden) and of the bare watcher floor"
work="$root/build/bench/cpu"
rm -rf "$work" && mkdir -p "$work/data" "$work/apps"
cp "$bin/Ostrel.exe" "$work/"
for name in msnmsgr nateonmain benchfocus; do cp "$bin/testwin.exe" "$work/apps/$name.exe"; done
pids=()
wine "$work/apps/msnmsgr.exe" --window --class IMWindowClass --title "chat 1" \
  --window --class IMWindowClass --title "chat 2" >/dev/null & pids+=($!)
wine "$work/apps/nateonmain.exe" --window --class '#32770' --title "chat 3" >/dev/null & pids+=($!)
wine "$work/apps/benchfocus.exe" --window --class BenchFocus --title "focus" >/dev/null & pids+=($!)
GLIMRA_DATA_DIR="$(winepath -w "$work/data")" wine "$work/Ostrel.exe" & pids+=($!)
sleep 4
ostrel_pids=$(pgrep -x 'Ostrel.exe')
server_pids=$(pgrep -x 'wineserver64|wineserver')
# User plus system time, in clock ticks, summed over the given processes.
ticks() { local t=0 p; for p in "$@"; do t=$((t + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done; echo $t; }
measure() {
  local o0 s0 o1 s1 hz
  hz=$(getconf CLK_TCK)
  # shellcheck disable=SC2086
  o0=$(ticks $ostrel_pids); s0=$(ticks $server_pids)
  sleep 10
  # shellcheck disable=SC2086
  o1=$(ticks $ostrel_pids); s1=$(ticks $server_pids)
  awk -v o=$((o1 - o0)) -v s=$((s1 - s0)) -v hz="$hz" -v what="$1" \
    'BEGIN { printf "%-8s program %.2f %% of one core, wineserver %.2f %%\n", what, 100*o/(10*hz), 100*s/(10*hz) }'
}
press_f8() {
  xdotool windowfocus --sync "$(xdotool search --name '^focus$' | head -1)"
  xdotool key F8
  sleep 2
}
measure "shown"
press_f8
visible=$( (xdotool search --onlyvisible --name '^chat [123]$' || true) | wc -l)
echo "chat windows still visible after F8: $visible"
measure "hidden"
press_f8
# The same measure on a bare program that only does what the watcher cannot avoid.
wine "$bin/WatchFloor.exe" 14 & floor_launcher=$!
sleep 2
ostrel_pids=$(pgrep -x 'WatchFloor.exe')
measure floor
wait "$floor_launcher" || true
kill "${pids[@]}" 2>/dev/null || true
wine_env_stop
