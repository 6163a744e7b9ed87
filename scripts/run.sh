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
chat_server="$root/build/native/bin/glimra-chat-server"
demo="$root/build/demo"
ostrel_pid=""
chat_server_pid=""
chat_port=""

# The demo's chat room runs on the native chat server; only the server is built natively.
build() {
  scripts/setup.sh
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  if [ -z "${DISPLAY:-}" ]; then
    cmake --preset native >/dev/null
    cmake --build --preset native --target glimra-chat-server
  fi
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

# The awk filters below read the probe's whole output: one that stopped early would end the
# pipe with SIGPIPE, which pipefail turns into the end of the script.
probe() { wine "$bin/wprobe.exe" "$@" 2>/dev/null | tr -d '\r'; }

# The first window of CLASS, as wprobe prints it.
window_of_class() { probe find "$1" | head -n 1; }

# A real click in the middle of the control of window $1 with text $2 (the $3-th such).
click_control() {
  local line
  line=$(probe children "$1" | awk -F'\t' -v text="$2" -v nth="${3:-1}" \
    '$8 == text && ++seen == nth { print $7 }')
  [ -n "$line" ] || return 0
  read -r left top right bottom <<<"$line"
  xdotool mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) click 1
}

# The window titled $1, once it is up, and its handle.
wait_for_title() { wait_for_x_window "$(title_regex "$1")" 30; }
window_titled() { probe list | awk -F'\t' -v title="$1" '$5 == title && !found++ { print $1 }'; }

# The first-run notice comes up by itself on a fresh data folder.
step_first_run() {
  wait_for_title "Glimra 처음 시작 알림" || return 0
  sleep 1
  shot 0-first-run
  probe post-close "$(window_titled "Glimra 처음 시작 알림")" >/dev/null
  sleep 1
}

# The tray menu's "도움말.." (item 103), chosen as the menu's command to the tray icon's window.
step_help() {
  probe post "$(window_of_class TGlimraTrayIconHost)" 0x111 103 0 >/dev/null
  wait_for_title "정보" || return 0
  sleep 1
  shot 0-help
  probe post-close "$(window_titled "정보")" >/dev/null
  sleep 1
}

step_settings() {
  local host main tabs page
  host=$(window_of_class TGlimraTrayIconHost)
  probe post "$host" 0x8001 1 0x203 >/dev/null # a double click on the tray icon
  wait_for_title "$(probe list | awk -F'\t' '$4 == "Tfrm_main" && !found++ { print $5 }')" || true
  sleep 1
  main=$(window_of_class Tfrm_main)
  tabs=$(probe children "$main" | awk -F'\t' '$3 == "SysTabControl32" && !found++ { print $1 }')
  for page in 0 1 2 3 4; do
    probe post "$tabs" 0x1330 "$page" 0 >/dev/null # select the page as a click on its tab does
    sleep 1
    shot "5-settings-page-$page"
  done
  probe post "$tabs" 0x1330 0 0 >/dev/null
  sleep 0.5
}

# Each window that the settings page opens (a real click on its button or link label),
# screenshot, then closed as by its close box.
open_from_settings() {
  local text=$1 nth=$2 title=$3 name=$4 main
  main=$(window_of_class Tfrm_main)
  click_control "$main" "$text" "$nth"
  wait_for_title "$title" || return 0
  sleep 1
  shot "$name"
  probe post-close "$(window_titled "$title")" >/dev/null
  sleep 1
}

# The program list's picker, with a messenger stand-in and Wine's own notepad (an icon of its
# own) running beside the sample windows.
step_program_pick() {
  local title="카카오톡 (messenger stand-in)" hwnd
  cp "$bin/testwin.exe" "$demo/programs/KakaoTalk.exe"
  wine "$demo/programs/KakaoTalk.exe" --window --class EVA_Window_Dblclk --title "$title" \
    --pos 60 140 >>"$demo/windows.log" 2>&1 &
  wine notepad >>"$demo/windows.log" 2>&1 &
  wait_for_mapped "$title" 1 || true
  # Out of the way of the clicks on the settings window (Wine names the X class after the exe).
  local deadline=$((SECONDS + 30)) notepad=""
  while ((SECONDS < deadline)) && [ -z "$notepad" ]; do
    notepad=$(xdotool search --onlyvisible --classname 'notepad' 2>/dev/null | head -n 1) || true
    sleep 0.5
  done
  [ -n "$notepad" ] && xdotool windowsize "$notepad" 380 260 windowmove "$notepad" 40 640 && sleep 1
  # The list's buttons work while its box is ticked.
  click_control "$(window_of_class Tfrm_main)" "지정 프로그램 감추기"
  sleep 1
  open_from_settings "추가" 1 "감추고 싶은 프로그램 추가" 6-program-pick
  for hwnd in "$(window_titled "$title")" "$(probe find Notepad | head -n 1)"; do
    [ -n "$hwnd" ] && probe post-close "$hwnd" >/dev/null
  done
  sleep 1
}

step_settings_windows() {
  step_program_pick
  open_from_settings "추가" 2 "감추고 싶은 윈도우 타이틀 추가" 6-title-add
  open_from_settings "설명보기" 1 "설명" 7-info-title
  open_from_settings "설명보기" 2 "마우스 좌표 감지 설명" 8-info-mouse
}

# The popup that follows an update: Ostrel started again once its version file says 2.7.0.
step_update_notice() {
  close_ostrel
  printf '2.7.0\r\n' >"$demo/app/version.ini"
  start_ostrel
  local deadline=$((SECONDS + 30))
  until [ -n "$(probe find TMSNPopUp)" ]; do
    ((SECONDS < deadline)) || { echo "run.sh: no update popup after 30s" >&2; return 0; }
    sleep 0.3
  done
  sleep 1.5 # all the way out of the taskbar's edge
  shot 9-update-notice
}

# Brambex with an update due, against a slow local server: the download window with its bars.
step_update() {
  local folder="$demo/update" server_pid base key deadline
  rm -rf "$folder" && mkdir -p "$folder"
  cp "$bin/Brambex.exe" "$folder/"
  cp "$bin/testwin.exe" "$folder/Ostrel.exe"
  printf '2.7.0\r\n' >"$folder/version.ini"
  python3 tests/e2e/serve_release.py "$bin/testwin.exe" >"$demo/release-server.txt" &
  server_pid=$!
  deadline=$((SECONDS + 30))
  while (($(wc -l <"$demo/release-server.txt") < 2 && SECONDS < deadline)); do sleep 0.3; done
  base=$(sed -n 1p "$demo/release-server.txt")
  key=$(sed -n 2p "$demo/release-server.txt")
  printf '[update]\r\nBaseUrl=%s\r\nPublicKey=%s\r\nCounterHost=\r\n' "$base" "$key" \
    >"$folder/Config.ini"
  wine "$folder/Brambex.exe" >/dev/null 2>&1 &
  wait_for_title "Glimra 업데이트.." && sleep 2 && shot 10-update
  wait_for_title "Ostrel.exe" && probe post-close "$(window_titled "Ostrel.exe")" >/dev/null
  kill "$server_pid" 2>/dev/null || true
}

# The chat page joined to a room on the native chat server at 127.0.0.1: the open build of
# Ostrel (the shipped one only says that the service is closed) from the demo's folder, a line of
# its own and the user count, and other people's lines in colours and styles, with a link, sent
# by chatprobe as a second client.
chat_lines=(
  "(영희) /bold 어서 오세요! 반가워요 ^^|255"
  "(민수) /italic 오늘 저녁에 같이 게임 한 판 어때요?|\$00B05000"
  "(지영) /underline 여행 사진은 여기 올렸어요|\$00008000"
  "(지영) 주소: http://www.example.com/photos/jeju|0"
  "(영희) /strikeout 내일 만나요|\$00800080"
  "(영희) 아니, 모레 만나요 ㅋㅋ|\$00800080"
  "(민수) 이번 주말에 다 같이 한강 공원에서 자전거 타고 치킨 먹을 사람은 금요일까지 손 들어 주세요~|0"
)

# Sets chat_port once the server says where it listens.
start_chat_server() {
  local deadline=$((SECONDS + 30))
  "$chat_server" --listen 127.0.0.1:0 </dev/null >/dev/null 2>"$demo/chat-server.txt" &
  chat_server_pid=$!
  while ((SECONDS < deadline)); do
    chat_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$demo/chat-server.txt")
    [ -n "$chat_port" ] && return 0
    sleep 0.2
  done
  echo "run.sh: the chat server did not say where it listens" >&2
  return 1
}

stop_chat_server() {
  [ -n "$chat_server_pid" ] && kill "$chat_server_pid" 2>/dev/null
  chat_server_pid=""
}

# The chat page's controls, once it is the page shown: only its edits are visible then.
chat_control() { # $1 main window, $2 class, $3 first|last (by height on the screen)
  probe children "$1" |
    awk -F'\t' -v cls="$2" 'tolower($3) == tolower(cls) && $4 == 1 { split($7, r, " "); print r[2] "\t" $1 }' |
    sort -n | { if [ "$3" = last ]; then tail -n 1; else head -n 1; fi; } | cut -f2
}

# Polls until the display (a rich edit, read across processes with WM_GETTEXT) holds TEXT.
wait_for_display() {
  local display=$1 text=$2 deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    probe text "$display" | grep -qF -- "$text" && return 0
    sleep 0.3
  done
  echo "run.sh: '$text' not on the chat display after 30s" >&2
  return 1
}

step_chat() {
  local main tabs nick input display entry args=() deadline
  if [ ! -x "$chat_server" ] || [ ! -f "$bin/OstrelChatOpen.exe" ]; then
    echo "run.sh: no chat server or no OstrelChatOpen.exe: no chat screenshot" >&2
    return 0
  fi
  close_ostrel
  start_chat_server || return 0
  cp "$bin/OstrelChatOpen.exe" "$demo/app/"
  printf '[update]\r\nCounterHost=\r\n[chat]\r\nServer=127.0.0.1\r\nPort=%s\r\n' "$chat_port" \
    >"$demo/app/Config.ini"
  start_ostrel OstrelChatOpen.exe
  deadline=$((SECONDS + 30))
  until [ -n "$(window_of_class TGlimraTrayIconHost)" ] || ((SECONDS >= deadline)); do sleep 0.3; done
  probe post "$(window_of_class TGlimraTrayIconHost)" 0x8001 1 0x203 >/dev/null
  wait_for_title "$(probe list | awk -F'\t' '$4 == "Tfrm_main" && !found++ { print $5 }')" || true
  main=$(window_of_class Tfrm_main)
  tabs=$(probe children "$main" | awk -F'\t' '$3 == "SysTabControl32" && !found++ { print $1 }')
  probe post "$tabs" 0x1330 2 0 >/dev/null # the chat page
  deadline=$((SECONDS + 30))
  until [ -n "$(chat_control "$main" RICHEDIT50W first)" ] || ((SECONDS >= deadline)); do
    sleep 0.3
  done
  nick=$(chat_control "$main" Edit first)
  input=$(chat_control "$main" Edit last)
  probe set-text "$nick" "김철수" >/dev/null
  click_control "$main" "미니채팅 접속.."
  deadline=$((SECONDS + 30))
  until probe children "$main" | awk -F'\t' '$8 == "연결 해제" { found = 1 } END { exit !found }'; do
    ((SECONDS < deadline)) || { echo "run.sh: the chat page did not join" >&2; break; }
    sleep 0.3
  done
  display=$(chat_control "$main" RICHEDIT50W first)
  probe set-text "$input" "안녕하세요~ 처음 왔어요 ^^" >/dev/null
  click_control "$main" "보내기"
  wait_for_display "$display" "(김철수) 안녕하세요~ 처음 왔어요 ^^" || true
  for entry in "${chat_lines[@]}"; do
    args+=(--send "${entry%|*}" "${entry##*|}")
  done
  wine "$bin/chatprobe.exe" 127.0.0.1 "$chat_port" "${args[@]}" --expect-lines "${#chat_lines[@]}" \
    --timeout 30 >/dev/null 2>&1 || true
  wait_for_display "$display" "아니, 모레 만나요" || true
  sleep 0.4 # the page's speed rule: a send within 300 ms of the last is refused
  probe set-text "$input" "###chatcount" >/dev/null
  click_control "$main" "보내기"
  wait_for_display "$display" "### MiniChat User Count" || true
  sleep 1
  shot 11-chat
  close_ostrel
  stop_chat_server
}

demo_steps=(step_first_run step_help step_tray step_windows step_hide step_show step_settings
  step_settings_windows step_update_notice step_update step_chat)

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

# The demo's Ostrel runs from a folder of its own, whose Config.ini names no usage counter: the
# demo reaches nothing outside the machine.
install_demo_app() {
  mkdir -p "$demo/app"
  cp "$bin/Ostrel.exe" "$demo/app/"
  printf '[update]\r\nCounterHost=\r\n' >"$demo/app/Config.ini"
}

start_ostrel() {
  GLIMRA_DATA_DIR=$(winpath "$demo/data") wine "$demo/app/${1:-Ostrel.exe}" >>"$demo/ostrel.log" 2>&1 &
  ostrel_pid=$!
}

run_demo() {
  # The prefix template under build/demo survives between runs; data and shots start fresh.
  rm -rf "$demo/data" "$demo/programs" "$demo/app" "$demo/windows.log" "$demo/ostrel.log" \
    "$demo"/shot-*.png
  mkdir -p "$demo/data"
  install_demo_app
  wine_env_start "$demo"
  start_ostrel
  local step
  for step in "${demo_steps[@]}"; do
    "$step"
  done
  close_ostrel
  stop_chat_server
  wine_env_stop
  printf '%s\n' "${shots[@]}"
}

build
if [ -n "${DISPLAY:-}" ]; then
  run_on_display
else
  run_demo
fi
