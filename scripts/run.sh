#!/usr/bin/env bash
# Builds the Windows programs and runs Ostrel.exe under Wine.
#   With $DISPLAY set: Ostrel runs on that display until you quit it from its tray menu.
#   Without $DISPLAY: a scripted demo on a virtual display; it saves screenshots under
#   build/demo/ and prints their paths.
# Everything it writes stays under build/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh

bin="$root/build/windows/bin"
demo="$root/build/demo"
ostrel_pid=""

build() {
  scripts/setup.sh
  cmake --preset windows >/dev/null
  cmake --build --preset windows
}

winpath() { winepath -w "$1" 2>/dev/null; }

run_on_display() {
  wine_env_start_on_display "$root/build/run"
  wine "$bin/Ostrel.exe"
  wine_env_stop
}

# ---- demo steps: each one brings the program into a state and takes one screenshot ----------

shots=()

shot() {
  local file="$demo/shot-$1.png"
  import -window root "$file"
  shots+=("$file")
}

# Polls until a window whose name matches REGEX exists; 0 when it does, 1 after SECONDS.
wait_for_x_window() {
  local regex=$1 seconds=$2 deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    xdotool search --name "$regex" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  echo "run.sh: no window matching '$regex' after ${seconds}s" >&2
  return 1
}

step_tray() {
  # Wine shows the notification area as its own window when there is no desktop panel.
  wait_for_x_window '^Wine System Tray$' 30 || true
  sleep 1
  shot 1-tray
}

demo_steps=(step_tray)

# ---------------------------------------------------------------------------------------------

wait_for_exit() {
  local pid=$1 deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
  return 1
}

# Closing the hidden tray host window is how the program quits from its tray menu too.
close_ostrel() {
  local hwnd
  if [ -x "$bin/wprobe.exe" ] && hwnd=$(wine "$bin/wprobe.exe" find Tfrm_temp 2>/dev/null); then
    wine "$bin/wprobe.exe" post-close "$(head -n 1 <<<"$hwnd" | tr -d '\r')" >/dev/null 2>&1 || true
    wait_for_exit "$ostrel_pid" 15 && return 0
    echo "run.sh: Ostrel.exe did not end after WM_CLOSE, killing Wine" >&2
  fi
  wineserver -k
  wait_for_exit "$ostrel_pid" 15 || true
}

run_demo() {
  # The prefix template under build/demo survives between runs; data and shots start fresh.
  rm -rf "$demo/data" "$demo"/shot-*.png
  mkdir -p "$demo/data"
  wine_env_start "$demo"
  GLIMRA_DATA_DIR=$(winpath "$demo/data") wine "$bin/Ostrel.exe" >"$demo/ostrel.log" 2>&1 &
  ostrel_pid=$!
  local step
  for step in "${demo_steps[@]}"; do
    "$step"
  done
  close_ostrel
  wine_env_stop
  printf '%s\n' "${shots[@]}"
}

build
if [ -n "${DISPLAY:-}" ]; then
  run_on_display
else
  run_demo
fi
