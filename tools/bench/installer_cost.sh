#!/usr/bin/env bash
# What the installer costs over the bare minimum: its size, and the time of a silent install under
# Wine, against a bare NSIS installer of the same four files (one section of File commands, no
# pages, no checks, the same compressor). One run each, each into a fresh copy of the Wine
# template, on a warm wineserver.
#   tools/bench/installer_cost.sh [BUILD_DIR]    (default build/windows, after its build)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:-$root/build/windows}")
installer=$(find "$build/installer" -maxdepth 1 -name 'Glimra-*-setup.exe' | head -n 1)
stage=$build/installer/stage
[ -n "$installer" ] && [ -d "$stage" ] || {
  echo "no installer in $build/installer: build the glimra_installer target first" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/glimra-installer-cost.XXXXXX")
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
cat >"$work/bare.nsi" <<'EOF'
Unicode true
Target amd64-unicode
SetCompressor /SOLID /FINAL lzma
SetDateSave off
RequestExecutionLevel admin
SilentInstall silent
Name "Bare"
OutFile "bare.exe"
InstallDir "$PROGRAMFILES64\Bare"
Section
  SetOutPath "$INSTDIR"
  File "stage\Ostrel.exe"
  File "stage\Brambex.exe"
  File "stage\version.ini"
  File "stage\Config.ini"
SectionEnd
EOF
cp -r "$stage" "$work/stage"
(cd "$work" && makensis -NOCONFIG -V1 bare.nsi)

# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
wine_env_start "$build/bench-installer" >/dev/null 2>&1
trap 'wine_env_stop; cleanup' EXIT
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
template=$(dirname "$WINEPREFIX")/wineprefix-template

# Seconds of one silent run of the installer in a fresh prefix whose wineserver and services
# are already up.
install_seconds() {
  local exe=$1 prefix=$work/prefix-$2
  shift 2
  cp -a "$template" "$prefix"
  (
    export WINEPREFIX=$prefix
    wineserver -p
    wine wineboot </dev/null >/dev/null 2>&1
    local start end
    start=$(date +%s.%N)
    wine "$exe" "$@" </dev/null >/dev/null 2>&1
    end=$(date +%s.%N)
    wineserver -k 2>/dev/null || true
    wineserver -w
    echo "$end - $start" | bc
  )
}

size_ours=$(stat -c %s "$installer")
size_bare=$(stat -c %s "$work/bare.exe")
time_bare=$(install_seconds "$work/bare.exe" bare /S)
time_ours=$(install_seconds "$installer" ours /S /NOSTART)
time_ours_start=$(install_seconds "$installer" ours-start /S)
printf 'size: %s %d bytes, bare %d bytes, ratio %.3f\n' "$(basename "$installer")" \
  "$size_ours" "$size_bare" "$(echo "$size_ours / $size_bare" | bc -l)"
printf 'silent install: %.2f s (/S /NOSTART), bare %.2f s, ratio %.2f\n' "$time_ours" \
  "$time_bare" "$(echo "$time_ours / $time_bare" | bc -l)"
printf 'silent install starting Ostrel: %.2f s (/S), ratio %.2f\n' "$time_ours_start" \
  "$(echo "$time_ours_start / $time_bare" | bc -l)"
