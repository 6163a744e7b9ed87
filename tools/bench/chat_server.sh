#!/usr/bin/env bash
# The chat server's figures of the README's performance section, from one run (builds nothing:
# run `cmake --build --preset native` first):
#  - lines delivered per second to 200 clients while 4 of them send, glimra-chat-server against
#    BareBroadcast (accept, read, send every frame to everyone, no checks), in alternating rounds;
#  - resident memory per idle client (VmRSS of the server with none and with N connected).
#   tools/bench/chat_server.sh [rounds=3] [idle clients=2000]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${BUILD_BIN:-$root/build/native/bin}
rounds=${1:-3}
idle=${2:-2000}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
ulimit -n $((idle + 256)) 2>/dev/null || true

# start NAME COMMAND...: starts a server, waits for its "listening on" line, sets $port, $pid.
start() {
  local name=$1
  shift
  "$@" 2>"$work/$name.log" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on [0-9.]*:\([0-9]*\)$/\1/p' "$work/$name.log")
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "$name did not start" >&2
  exit 1
}
stop() { kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }

# No rate limit and no cap per address (every load client comes from 127.0.0.1): the benchmark
# measures the relay, not the guards.
server=("$bin/glimra-chat-server" --listen 127.0.0.1:0 --rate 1000000 --burst 1000000
  --max-per-address 1000000)

echo "== relay: lines delivered per second to 200 clients, 4 senders (median of $rounds rounds)"
ours=()
bare=()
for _ in $(seq "$rounds"); do
  start server "${server[@]}"
  ours+=("$("$bin/ChatLoad" "$port" 200 4 3 | awk '{ print $2 }')")
  stop
  start bare "$bin/BareBroadcast" 0
  bare+=("$("$bin/ChatLoad" "$port" 200 4 3 | awk '{ print $2 }')")
  stop
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
m_ours=$(median "${ours[@]}")
m_bare=$(median "${bare[@]}")
echo "glimra-chat-server  ${ours[*]}  median $m_ours lines/s"
echo "floor BareBroadcast ${bare[*]}  median $m_bare lines/s"
awk -v o="$m_ours" -v b="$m_bare" 'BEGIN {
  r = o / b; printf "ratio %.2f (goal >= 0.7: %s)\n", r, (r >= 0.7 ? "met" : "NOT met") }'

echo "== memory per idle client ($idle clients)"
start server "$bin/glimra-chat-server" --listen 127.0.0.1:0 --max-per-address 1000000
before=$(rss_kb "$pid")
mkfifo "$work/hold"
"$bin/ChatLoad" --idle "$port" "$idle" <"$work/hold" >"$work/idle.out" &
load=$!
pids+=("$load")
exec 3>"$work/hold"
for _ in $(seq 200); do grep -q connected "$work/idle.out" && break; sleep 0.05; done
# The server learns of the last connections a moment after the clients do.
for _ in $(seq 100); do
  [ "$(grep -c '^join' "$work/server.log")" -ge "$idle" ] && break
  sleep 0.05
done
after=$(rss_kb "$pid")
exec 3>&-
wait "$load" || true
stop
awk -v a="$before" -v b="$after" -v n="$idle" 'BEGIN {
  printf "resident: %.1f MB with none, %.1f MB with %d, %.2f KB per client\n",
         a / 1024, b / 1024, n, (b - a) / n }'
