# shellcheck shell=bash
# One Wine environment per run: a private X display, a Korean glibc locale, a prefix copied from
# a template, a persistent wineserver. Source this file, then:
#   wine_env_start BUILD_DIR   # exports DISPLAY, WINEPREFIX, LOCPATH, LANG, ... and installs traps
#   ...run programs under wine...
#   wine_env_stop              # also runs from the EXIT trap, so an early exit still cleans up
# GLIMRA_WINE_DPI=144 (or 120, 192, ...) makes the prefix's screen that many dots per inch, to see
# the windows scaled; unset, the screen has Wine's 96.
# Xvfb runs as a background job of the calling shell: wait for programs by PID, never with a bare
# `wait`, which would wait for Xvfb too.

WINE_ENV_XVFB_PID=""
WINE_ENV_ACTIVE=0
WINE_ENV_DIR=""
WINE_ENV_SAVED_PATH=""

wine_env__log() { printf 'wine-env: %s\n' "$*" >&2; }

# Xvfb picks the display number itself (-displayfd), so parallel runs never race for one.
wine_env__start_xvfb() {
  local dir=$1 numfile="$1/xvfb.display"
  # A screen of more dots per inch has more pixels, as real ones do: the same desktop in inches.
  local dpi=${GLIMRA_WINE_DPI:-96}
  [[ $dpi =~ ^[0-9]+$ ]] || dpi=96
  local size="$((1280 * dpi / 96))x$((1024 * dpi / 96))"
  rm -f "$numfile"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$numfile" >"$dir/xvfb.log" 2>&1 &
  WINE_ENV_XVFB_PID=$!
  local i
  for ((i = 0; i < 100; i++)); do
    if ! kill -0 "$WINE_ENV_XVFB_PID" 2>/dev/null; then
      wine_env__log "Xvfb died, see $dir/xvfb.log"
      WINE_ENV_XVFB_PID=""
      return 1
    fi
    if [ -s "$numfile" ]; then
      export DISPLAY=":$(tr -dc '0-9' <"$numfile")"
      if xdpyinfo >/dev/null 2>&1; then
        return 0
      fi
    fi
    sleep 0.1
  done
  wine_env__log "Xvfb did not come up within 10 s"
  return 1
}

# Without the compiled glibc locale Wine ignores LANG and falls back to code page 1252.
wine_env__locale() {
  local dir="$1/locale"
  if [ ! -f "$dir/ko_KR.UTF-8/LC_CTYPE" ]; then
    mkdir -p "$dir"
    # localedef exits 1 on mere warnings; the compiled files are what count.
    localedef -i ko_KR -f UTF-8 "$dir/ko_KR.UTF-8" >/dev/null 2>&1 || true
    if [ ! -f "$dir/ko_KR.UTF-8/LC_CTYPE" ]; then
      wine_env__log "localedef ko_KR.UTF-8 failed"
      return 1
    fi
  fi
  export LOCPATH="$dir"
  export LANG=ko_KR.UTF-8
  unset LC_ALL LANGUAGE
}

# Wine cannot play or mix without an endpoint; a null device gives it one on machines with no card.
wine_env__alsa() {
  local file="$1/alsa-null.conf"
  cat >"$file" <<'EOF'
pcm.!default { type null }
ctl.!default { type hw card 0 }
EOF
  export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$file"
}

# Debian's Wine has no preloader to hold the low addresses a Windows process needs before the
# Linux loader runs, so the kernel's random placement of the C heap (anywhere in the 1 GiB above
# the loader at 0x7d000000) now and then lands on them: the program then ends at once with
# "failed to map the shared user data" (about one start in a thousand, any program). A wrapper
# first in PATH starts Wine without address randomization, which its children inherit; the
# heap then always sits right above the loader. Where the kernel refuses that (some container
# sandboxes), Wine runs as it is.
wine_env__fixed_layout() {
  local bin="$1/bin" wine="" arch candidate
  # The real one: a wrapper left first in PATH by an earlier start would otherwise start itself.
  for candidate in $(type -ap wine); do
    grep -q setarch "$candidate" 2>/dev/null && continue
    wine=$candidate
    break
  done
  [ -n "$wine" ] || return 0
  arch=$(uname -m)
  if ! setarch "$arch" -R true 2>/dev/null; then
    wine_env__log "address randomization cannot be turned off here; a Wine start may fail now and then"
    return 0
  fi
  mkdir -p "$bin"
  printf '#!/bin/sh\nexec setarch %s -R %s "$@"\n' "$arch" "$wine" >"$bin/wine"
  chmod +x "$bin/wine"
  WINE_ENV_SAVED_PATH=$PATH
  export PATH="$bin:$PATH"
}

# The Korean UI faces the windows ask for, mapped onto the Nanum font that Debian has. A .reg file
# in UTF-16 carries the Hangul value names whatever the locale of the importing command.
wine_env__font_replacements() {
  local prefix=$1 face
  local file="$prefix/drive_c/glimra-fonts.reg"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for face in "굴림" "맑은 고딕" "Gulim" "Malgun Gothic"; do
      printf '"%s"="NanumGothic"\r\n' "$face"
    done
    # The fixed-pitch face, on Nanum's fixed-pitch one.
    for face in "굴림체" "GulimChe"; do
      printf '"%s"="NanumGothicCoding"\r\n' "$face"
    done
  } | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } >"$file" || return 1
  wine regedit /S 'C:\glimra-fonts.reg' </dev/null >/dev/null 2>&1
  local rc=$?
  rm -f "$file"
  return $rc
}

# What a template holds; a template made by an older recipe is made again.
WINE_ENV_TEMPLATE_RECIPE="3: unmanaged windows, marlett, Korean faces on NanumGothic and NanumGothicCoding"

# Booting a prefix takes 10+ s; a template booted once per build tree costs 1 s to copy afterwards.
# The template is the same for every DPI: the DPI goes into each copy (wine_env__dpi).
wine_env__template() {
  local template="$1/wineprefix-template"
  [ -f "$template/system.reg" ] &&
    [ "$(cat "$template/.glimra-ready" 2>/dev/null)" = "$WINE_ENV_TEMPLATE_RECIPE" ] && return 0
  local tmp="$template.tmp.$$"
  rm -rf "$tmp"
  wine_env__log "creating Wine prefix template (once per build tree)"
  (
    export WINEPREFIX="$tmp"
    wine wineboot -i </dev/null >/dev/null 2>&1
    # Without a window manager every hide or destroy of a managed window stalls about 2 s.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      </dev/null >/dev/null 2>&1
    cp /usr/share/wine/fonts/marlett.ttf "$tmp/drive_c/windows/Fonts/"
    wine_env__font_replacements "$tmp" || exit 1
    wineserver -k 2>/dev/null || true
    wineserver -w
  ) || { rm -rf "$tmp"; return 1; }
  if [ ! -f "$tmp/system.reg" ]; then
    wine_env__log "wineboot did not create a prefix"
    rm -rf "$tmp"
    return 1
  fi
  printf '%s' "$WINE_ENV_TEMPLATE_RECIPE" >"$tmp/.glimra-ready"
  rm -rf "$template"
  mv "$tmp" "$template"
}

# Wine 8 takes the screen's DPI from HKCU\Control Panel\Desktop LogPixels (falling back to
# HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts LogPixels). Each process
# reads it when it starts, so it is set before the first program of the prefix runs.
wine_env__dpi() {
  local dpi=${GLIMRA_WINE_DPI:-}
  [ -n "$dpi" ] || return 0
  if ! [[ "$dpi" =~ ^[0-9]+$ ]] || [ "$dpi" -lt 96 ] || [ "$dpi" -gt 480 ]; then
    wine_env__log "GLIMRA_WINE_DPI must be a number from 96 to 480, not '$dpi'"
    return 1
  fi
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >/dev/null 2>&1 || { wine_env__log "could not set the DPI"; return 1; }
  wine_env__log "screen at $dpi DPI"
}

wine_env_start() {
  wine_env__begin "${1:?usage: wine_env_start BUILD_DIR}" || return 1
  wine_env__start_xvfb "$WINE_ENV_DIR" || return 1
  wine_env__prepare
}

# Same environment on the caller's own $DISPLAY, for watching a program on a real desktop.
wine_env_start_on_display() {
  : "${DISPLAY:?wine_env_start_on_display needs DISPLAY}"
  wine_env__begin "${1:?usage: wine_env_start_on_display BUILD_DIR}" || return 1
  wine_env__prepare
}

wine_env__begin() {
  WINE_ENV_DIR=$(realpath -m "$1")
  mkdir -p "$WINE_ENV_DIR" || return 1
  trap 'wine_env_stop' EXIT
  trap 'wine_env_stop; exit 130' INT
  trap 'wine_env_stop; exit 143' TERM
  WINE_ENV_ACTIVE=1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

wine_env__prepare() {
  local dir=$WINE_ENV_DIR
  wine_env__locale "$dir" || return 1
  wine_env__alsa "$dir"
  wine_env__fixed_layout "$dir"
  wine_env__template "$dir" || return 1

  export WINEPREFIX="$dir/wineprefix"
  rm -rf "$WINEPREFIX"
  cp -a "$dir/wineprefix-template" "$WINEPREFIX"

  # Wine's services must start before the first test: otherwise they inherit that test's output
  # pipe and ctest waits for it forever.
  wineserver -p
  wine_env__dpi || return 1
  wine wineboot </dev/null >/dev/null 2>&1
  wine_env__log "ready: DISPLAY=$DISPLAY WINEPREFIX=$WINEPREFIX"
}

wine_env_stop() {
  [ "$WINE_ENV_ACTIVE" = 1 ] || return 0
  WINE_ENV_ACTIVE=0
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  if [ -n "$WINE_ENV_XVFB_PID" ]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    WINE_ENV_XVFB_PID=""
  fi
  if [ -n "$WINE_ENV_SAVED_PATH" ]; then
    export PATH=$WINE_ENV_SAVED_PATH
    WINE_ENV_SAVED_PATH=""
  fi
  trap - EXIT INT TERM
}
