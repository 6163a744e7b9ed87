#!/usr/bin/env bash
# Reproduces the figures of the README's performance section, all from one run: the hiding pass
# against its floor, the chat display's appends against a bare rich edit, a burst of chat lines
# from a server against the same lines in one redraw, Ostrel's CPU time while the windows are
# hidden against its floor, how soon the watcher puts chat windows down, Ostrel's memory and
# start-to-tray time against a one-window tray program, where Ostrel's memory goes and whether
# its GDI objects and windows stay as many over 1000 hides and shows and 100 opens of the
# settings window, the update run against curl, Ostrel's memory with the chat page joined before
# and after 5000 lines, F8 and the memory while a hostile room floods the chat page; then, natively, the chat server's relay against a bare broadcast and its
# memory per idle client. Ends with status 1 when the object counts grew.
#   tools/bench/run.sh [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null
# The room that Ostrel's chat page joins.
cmake --preset native >/dev/null
cmake --build --preset native --target glimra-chat-server >/dev/null
bin="$root/build/windows/bin"
rounds=${1:-5}
# shellcheck source=../../scripts/wine-env.sh
source scripts/wine-env.sh
wine_env_start "$root/build/bench"

echo "== hiding pass: from the trigger until the last target is gone"
[ -n "${BENCH_SKIP_PASS:-}" ] || { wine "$bin/HidePassBench.exe" "$rounds" | iconv -f cp949 -t utf-8 || true; }

echo "== chat display: 1000 lines appended, against a bare rich edit doing the same"
wine "$bin/ChatDisplayBench.exe" "$rounds" | iconv -f cp949 -t utf-8 || true

echo "== chat burst: 500 lines from a server, first send to last line painted, against one batch"
wine "$bin/ChatBurstBench.exe" "$rounds" || true

work="$root/build/bench/idle"
rm -rf "$work" && mkdir -p "$work/data" "$work/apps" "$work/latency"
cp "$bin/Ostrel.exe" "$bin/TrayFloor.exe" "$work/"
# No usage ping: a benchmark measures the program, not the network.
printf '[update]\r\nCounterHost=\r\n' >"$work/Config.ini"
for name in msnmsgr nateonmain benchfocus benchtalk; do cp "$bin/testwin.exe" "$work/apps/$name.exe"; done
cp "$bin/WatchLatency.exe" "$work/latency/msnmsgr.exe"
cp "$bin/WatchLatency.exe" "$work/latency/benchtalk.exe"
# benchtalk.exe on the program list: a listed program known while hidden, and the maker of the
# pop-ups whose hide is timed.
printf '[option]\r\nCheck_exename=1\r\n' >"$work/data/Ostrel060216.ini"
python3 - "$work/data/Ostrel060216.dat" benchtalk.exe <<'PY'
import struct, sys
names = [n.encode("ascii") for n in sys.argv[2:]]
short = lambda b: bytes([len(b)]) + b
block = b"".join(struct.pack("<iiiii", 4, -1, -1, 0, 0) + short(n) for n in names)
block = struct.pack("<ii", 8 + len(block), len(names)) + block
stream = (b"TPF0" + short(b"TListView") + short(b"ProgramListView") + short(b"Items.Data") +
          b"\x0a" + struct.pack("<i", len(block)) + block + b"\x00\x00")
open(sys.argv[1], "wb").write(b"\xff" + struct.pack("<H", 10) + b"TLISTVIEW\x00" +
                              struct.pack("<H", 0x1030) + struct.pack("<i", len(stream)) + stream)
PY
export GLIMRA_DATA_DIR
GLIMRA_DATA_DIR="$(winepath -w "$work/data")"

echo "== start to tray: from CreateProcess until the tray icon is up and the program first waits"
echo "   for input; for Ostrel also until its options are loaded and its trigger key is bound"
echo "   (min median max of $rounds starts, ms)"
ostrel_start=$(wine "$bin/StartToTray.exe" "$rounds" --ready Tfrm_main GlimraStartStep \
  "$(winepath -w "$work/Ostrel.exe")")
floor_start=$(wine "$bin/StartToTray.exe" "$rounds" "$(winepath -w "$work/TrayFloor.exe")" 60)
echo "Ostrel          $ostrel_start"
echo "floor TrayFloor $floor_start"
awk -v o="$ostrel_start" -v f="$floor_start" 'BEGIN { split(o, a, " "); split(f, b, " ");
  r = a[2] / b[2]; printf "ratio of medians: %.2f (goal <= 1.3: %s)\n", r, (r <= 1.3 ? "met" : "NOT met") }'

pids=()
wine "$work/apps/msnmsgr.exe" --window --class IMWindowClass --title "chat 1" \
  --window --class IMWindowClass --title "chat 2" >/dev/null & pids+=($!)
wine "$work/apps/nateonmain.exe" --window --class '#32770' --title "chat 3" >/dev/null & pids+=($!)
wine "$work/apps/benchfocus.exe" --window --class BenchFocus --title "focus" >/dev/null & pids+=($!)
wine "$work/apps/benchtalk.exe" --window --class BenchTalk --title "talk" >/dev/null & pids+=($!)
wine "$work/Ostrel.exe" & pids+=($!)
sleep 4
program_pids=$(pgrep -x "Ostrel.exe")
[ -n "$program_pids" ] || { echo "Ostrel did not start" >&2; exit 1; }

server_pids=$(pgrep -x 'wineserver64|wineserver')
hz=$(getconf CLK_TCK)
# User plus system time, in clock ticks, summed over the given processes.
ticks() {
  local t=0 p
  for p in "$@"; do [ -r "/proc/$p/stat" ] && t=$((t + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done
  echo $t
}
# measure LABEL SECONDS: CPU of $program_pids and of the wineserver over that time.
measure() {
  local o0 s0 o1 s1
  # shellcheck disable=SC2086
  o0=$(ticks $program_pids); s0=$(ticks $server_pids)
  sleep "$2"
  # shellcheck disable=SC2086
  o1=$(ticks $program_pids); s1=$(ticks $server_pids)
  awk -v o=$((o1 - o0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$2" -v what="$1" \
    'BEGIN { printf "%-28s program %.2f %% of one core, wineserver %.2f %%\n", what, 100*o/(t*hz), 100*s/(t*hz) }'
}
memory() {
  awk -v what="$1" '/^VmRSS/ { rss = $2 } /^RssAnon/ { anon = $2 }
    END { printf "%-16s resident %.1f MB, anonymous %.1f MB\n", what, rss / 1024, anon / 1024 }' \
    "/proc/$2/status"
}
press_f8() {
  xdotool windowfocus --sync "$(xdotool search --name '^focus$' | head -1)"
  xdotool key F8
  sleep 2
}

echo "== CPU time while idle (user + system from /proc; 3 chat windows and a listed program open)"
measure "shown" 10
press_f8
visible=$( (xdotool search --onlyvisible --name '^(chat [123]|talk)$' || true) | wc -l)
echo "chat and listed windows still visible after F8: $visible"
hidden=$(measure "hidden" 60)
echo "$hidden"
echo "== memory"
# shellcheck disable=SC2086
memory "Ostrel (hidden)" $(echo $program_pids | cut -d' ' -f1)
echo "== new-window watcher while hidden: MSN chat windows of another program"
wine "$work/latency/msnmsgr.exe" 10
echo "== new-window watcher while hidden: pop-ups without caption of a listed program"
popup=$(wine "$work/latency/benchtalk.exe" 10 --popup)
echo "$popup"
press_f8
# The floor of a pop-up's hide is its own program's CreateWindow and ShowWindow.
echo "$popup" | awk '/^new:/ { m = $3; x = $6 } /own CreateWindow/ { f = $(NF - 6) }
  END { printf "goal: a listed program'"'"'s pop-up down <= 100 ms after its creation: %s (median %.1f ms, max %.1f ms; floor: its own CreateWindow and ShowWindow %.1f ms)\n",
  (m != "" && m <= 100 ? "met" : "NOT met"), m, x, f }' 

# The same measures on bare programs.
wine "$bin/TrayFloor.exe" 8 & floor_launcher=$!
sleep 3
memory "floor TrayFloor" "$(pgrep -x 'TrayFloor.exe' | head -1)"
wait "$floor_launcher" || true
echo "== CPU floors"
wine "$bin/WatchFloor.exe" 33 & floor_launcher=$!
sleep 2
program_pids=$(pgrep -x 'WatchFloor.exe')
floor=$(measure "floor: the same hooks" 30)
echo "$floor"
wait "$floor_launcher" || true
wine "$bin/WatchFloor.exe" 63 80 & floor_launcher=$!
sleep 2
program_pids=$(pgrep -x 'WatchFloor.exe')
timer_floor=$(measure "floor: hooks + 80 ms timer" 60)
echo "$timer_floor"
wait "$floor_launcher" || true
# A floor that rounds to nothing in clock ticks is taken as one tick over the minute.
program_share() { sed -E 's/.* program ([0-9.]+) %.*/\1/'; }
awk -v o="$(echo "$hidden" | program_share)" -v f="$(echo "$timer_floor" | program_share)" \
  -v tick="$(awk -v hz="$hz" 'BEGIN { print 100 / (60 * hz) }')" 'BEGIN { if (f < tick) f = tick;
  r = o / f; printf "goal: Ostrel hidden (3 chat windows, a listed program) <= 1.5 x hooks + 80 ms timer: %s (%.2f %% against %.2f %%, %.2f x)\n",
  (r <= 1.5 ? "met" : "NOT met"), o, f, r }'
kill "${pids[@]}" 2>/dev/null || true

echo "== memory and objects: Ostrel against TrayFloor, hidden, after one open of the settings"
echo "   window, over 1000 hides and shows and 100 opens; where the anonymous memory goes"
objects_status=0
BUILD_BIN="$bin" python3 tools/bench/memory_breakdown.py 1000 100 Ostrel.exe || objects_status=$?

echo "== update run against curl: the same 50 MB file from one loopback server"
BUILD_BIN="$bin" python3 tools/bench/update_throughput.py "$rounds"

echo "== Ostrel's memory with the chat page joined: right after joining, then every 250 lines"
BUILD_BIN="$bin" CHAT_SERVER_BIN="$root/build/native/bin/glimra-chat-server" \
  python3 tools/bench/chat_memory.py 5000 || true

echo "== the key and memory while a hostile room floods the chat page: F8 to clear against a quiet"
echo "   room, memory against a quiet join"
BUILD_BIN="$bin" python3 tools/bench/chat_hostile.py "$rounds" || true
wine_env_stop

echo "== chat server (native)"
cmake --preset native >/dev/null
cmake --build --preset native >/dev/null
tools/bench/chat_server.sh "$rounds"
[ "$objects_status" = 0 ] || { echo "Ostrel's GDI objects or windows grew (see above)" >&2; exit 1; }
