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

# Stand-ins for other people's programs: testwin copied under the names the hiding rules look for.
# Each entry: exe|class|title|x|y. The last one matches no rule and takes the X focus for F8.
sample_windows=(
  "msnmsgr.exe|IMWindowClass|민수 - 대화 (messenger chat)|40|90"
  "kmplayer.exe|KMPlayerWnd|여행.mp4 - 동영상 (video player)|440|90"
  "iexplore.exe|IEFrame|오늘의 뉴스 - 웹 (browser)|40|420"
  "memo.exe|Notepad|메모 - memo (stays visible)|440|420"
)
bystander_title() { local last=${sample_windows[-1]}; cut -d'|' -f3 <<<"$last"; }

# xdotool takes a regular expression; the titles above hold parentheses.
title_regex() { printf '^%s$' "$(sed 's/[][().*+?^$|\\{}]/\\&/g' <<<"$1")"; }

# Polls until the window titled exactly TITLE is mapped (want=1) or unmapped (want=0).
wait_for_mapped() {
  local regex want=$2 deadline=$((SECONDS + 30))
  regex=$(title_regex "$1")
  while ((SECONDS < deadline)); do
    if xdotool search --onlyvisible --name "$regex" >/dev/null 2>&1; then
      ((want == 1)) && return 0
    else
      ((want == 0)) && return 0
    fi
    sleep 0.3
  done
  echo "run.sh: '$1' not $( ((want == 1)) && echo shown || echo hidden) after 30s" >&2
  return 1
}

step_windows() {
  mkdir -p "$demo/programs"
  local entry exe cls title x y
  for entry in "${sample_windows[@]}"; do
    IFS='|' read -r exe cls title x y <<<"$entry"
    cp "$bin/testwin.exe" "$demo/programs/$exe"
    wine "$demo/programs/$exe" --window --class "$cls" --title "$title" --pos "$x" "$y" \
      >>"$demo/windows.log" 2>&1 &
  done
  for entry in "${sample_windows[@]}"; do
    IFS='|' read -r exe cls title x y <<<"$entry"
    wait_for_mapped "$title" 1 || true
  done
  sleep 1
  shot 2-windows
}

# The hotkey reaches Wine only while one of its windows holds the X focus; press once focus is
# there, since a second press would undo the first.
press_hotkey() {
  local window deadline=$((SECONDS + 30))
  window=$(xdotool search --name "$(title_regex "$(bystander_title)")" | head -n 1)
  while ((SECONDS < deadline)); do
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
    sleep 0.3
  done
  xdotool key F8
}

# The messenger window stands for all targets: wait for it, then let the others settle.
step_hide() {
  press_hotkey
  wait_for_mapped "$(cut -d'|' -f3 <<<"${sample_windows[0]}")" 0 || true
  sleep 1.5
  shot 3-hidden
}

step_show() {
  press_hotkey
  wait_for_mapped "$(cut -d'|' -f3 <<<"${sample_windows[0]}")" 1 || true
  sleep 1.5
  shot 4-shown
}

demo_steps=(step_tray step_windows step_hide step_show)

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
  rm -rf "$demo/data" "$demo/programs" "$demo/windows.log" "$demo"/shot-*.png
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
