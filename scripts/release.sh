#!/usr/bin/env bash
# Makes a release of the committed HEAD (see README, "Making a release"):
#
#   scripts/release.sh VERSION                       writes dist/VERSION/
#   scripts/release.sh --check-reproducible VERSION  two clean builds, compared byte for byte
#
# VERSION must be the version of the top CMakeLists.txt's project() call, the only place it
# lives. The build is made from a fresh export of HEAD in a temporary folder (uncommitted changes
# are not in it), with SOURCE_DATE_EPOCH set to the commit time and without ccache, so that
# anyone can build the same bytes again.
#
# Signing, each optional (without it the release is made unsigned and says so at the end):
#   GLIMRA_SIGN_PFX, GLIMRA_SIGN_PASSWORD, GLIMRA_SIGN_TIMESTAMP_URL
#       Authenticode certificate for the programs, the uninstaller and the installer
#       (scripts/sign-file.sh)
#   GLIMRA_RELEASE_KEY
#       the release's private key (PEM) that signs the update's manifest
#       (tools/release/sign-release.py); GLIMRA_RELEASE_PUBLIC_KEY names the public key it must
#       match (default: the one built into the programs)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

say() { echo "release: $*"; }
shout() {
  echo "release: ********************************************************************"
  echo "release: $*"
  echo "release: ********************************************************************"
}
fail() {
  echo "release: $*" >&2
  exit 1
}
usage() {
  echo "usage: scripts/release.sh [--check-reproducible] VERSION" >&2
  exit 2
}

mode=release
if [ "${1:-}" = --check-reproducible ]; then
  mode=check
  shift
fi
[ $# -eq 1 ] || usage
version=$1

cd "$root"
commit=$(git rev-parse --verify 'HEAD^{commit}')
project_version=$(git show "$commit:CMakeLists.txt" |
  sed -nE 's/^[[:space:]]*project\([[:space:]]*Glimra[[:space:]]+VERSION[[:space:]]+([0-9][0-9.]*)([[:space:]].*|\))?$/\1/p' |
  head -n 1)
[ -n "$project_version" ] || fail "no project(Glimra VERSION ...) in CMakeLists.txt at $commit"
if [ "$version" != "$project_version" ]; then
  fail "VERSION '$version' is not the version of this commit ($project_version in the top" \
    "CMakeLists.txt's project() call, the only place the version lives): change it there and" \
    "commit first"
fi

# --- What the release will be signed with: checked before the long build, not after it ----

sign_programs=0
if [ -n "${GLIMRA_SIGN_PFX:-}" ]; then
  [ -r "$GLIMRA_SIGN_PFX" ] || fail "GLIMRA_SIGN_PFX: cannot read $GLIMRA_SIGN_PFX"
  [ -n "${GLIMRA_SIGN_PASSWORD+set}" ] || fail "GLIMRA_SIGN_PFX is set but GLIMRA_SIGN_PASSWORD is not"
  sign_programs=1
fi
release_key=${GLIMRA_RELEASE_KEY:-}
if [ -n "$release_key" ]; then
  [ -r "$release_key" ] || fail "GLIMRA_RELEASE_KEY: cannot read $release_key"
fi
[ "$mode" = check ] && sign_programs=0 && release_key=

dist="$root/dist/$version"
if [ "$mode" = release ] && [ -e "$dist" ]; then
  fail "$dist exists already: a release once made is not overwritten (move it away first)"
fi

"$root/scripts/setup.sh"

if [ "$sign_programs" = 1 ]; then
  # The certificate's password is tried now (through a pipe, never on a command line).
  pkcs12_opens() {
    openssl pkcs12 "$@" -in "$GLIMRA_SIGN_PFX" -passin fd:3 -noout \
      3< <(printf '%s' "$GLIMRA_SIGN_PASSWORD") >/dev/null 2>&1
  }
  pkcs12_opens || pkcs12_opens -legacy ||
    fail "GLIMRA_SIGN_PFX cannot be opened with GLIMRA_SIGN_PASSWORD"
fi
public_key=
if [ -n "$release_key" ]; then
  public_key=${GLIMRA_RELEASE_PUBLIC_KEY:-$(git show "$commit:src/common/UpdateSettings.h" |
    grep -A2 'kDefaultReleasePublicKey =' | grep -oE '"[A-Za-z0-9+/=]{80,}"' | tr -d '"' | head -n 1)}
  [ -n "$public_key" ] || fail "cannot find the programs' public key (set GLIMRA_RELEASE_PUBLIC_KEY)"
  derived=$(PYTHONDONTWRITEBYTECODE=1 python3 -c '
import base64, sys
sys.path.insert(0, sys.argv[1])
from release_crypto import public_point
print(base64.b64encode(public_point(sys.argv[2])).decode())' "$root/tools/release" "$release_key") ||
    fail "GLIMRA_RELEASE_KEY is no P-256 private key"
  [ "$derived" = "$public_key" ] ||
    fail "GLIMRA_RELEASE_KEY does not belong to the public key the programs carry ($public_key):" \
      "installed copies would refuse this release"
fi

if [ -n "$(git status --porcelain)" ]; then
  shout "The working tree has uncommitted changes or untracked files. They are NOT in this
release: it is built from commit $commit as committed."
fi

# --- The clean build ------------------------------------------------------------------------

# Nothing of the caller's environment may change the bytes: no compiler launcher (ccache can
# hide a difference), no extra flags, one locale.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER CFLAGS CXXFLAGS CPPFLAGS LDFLAGS \
  MAKEFLAGS CMAKE_BUILD_PARALLEL_LEVEL CMAKE_GENERATOR CMAKE_TOOLCHAIN_FILE
export CCACHE_DISABLE=1 LC_ALL=C.UTF-8
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/glimra-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs a step quietly into a log; on failure shows the end of the log.
step() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    fail "failed: $* (log above)"
  fi
}

# Exports the commit into FOLDER/src and builds the shipped Windows programs and the unsigned
# installer in FOLDER/windows; prints nothing but progress.
build_windows() {
  local folder=$1 src=$1/src out=$1/windows
  mkdir -p "$src" "$out"
  git -C "$root" archive --format=tar "$commit" | tar -x -C "$src"
  say "building Ostrel.exe and Brambex.exe in $out (Release, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
  step "$folder/configure-windows.log" cmake -S "$src" -B "$out" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF
  step "$folder/build-windows.log" cmake --build "$out" --target Ostrel Brambex
  stage_files "$src" "$out/bin" "$folder/stage"
  if [ -x "$src/installer/build-installer.sh" ]; then
    say "building the unsigned installer"
    step "$folder/installer.log" env -u GLIMRA_SIGN_COMMAND \
      "$src/installer/build-installer.sh" "$folder/stage" "$version" "$folder/setup.exe"
  fi
}

# The installer's input: the two programs, version.ini and the default Config.ini.
stage_files() {
  local src=$1 bin=$2 stage=$3
  mkdir -p "$stage"
  cp "$bin/Ostrel.exe" "$bin/Brambex.exe" "$stage/"
  printf '%s\r\n' "$version" >"$stage/version.ini"
  if [ -f "$src/res/Config.ini" ]; then
    cp "$src/res/Config.ini" "$stage/"
  fi
}

if [ "$mode" = check ]; then
  # Two folders of different names and depths, built at different times under another time
  # zone and umask: only the commit may decide the bytes.
  first="$work/one"
  second="$work/second-build/in/a/deeper/folder"
  (umask 022 && TZ=UTC build_windows "$first")
  say "waiting a few seconds before the second build"
  sleep 5
  (umask 077 && TZ=Asia/Seoul build_windows "$second")
  names=(Ostrel.exe Brambex.exe)
  declare -A path_one=([Ostrel.exe]="$first/windows/bin/Ostrel.exe"
    [Brambex.exe]="$first/windows/bin/Brambex.exe")
  declare -A path_two=([Ostrel.exe]="$second/windows/bin/Ostrel.exe"
    [Brambex.exe]="$second/windows/bin/Brambex.exe")
  if [ -f "$first/setup.exe" ]; then
    names+=("Glimra-$version-setup.exe")
    path_one["Glimra-$version-setup.exe"]="$first/setup.exe"
    path_two["Glimra-$version-setup.exe"]="$second/setup.exe"
  else
    say "this commit has no installer/build-installer.sh: the installer is not compared"
  fi
  differing=()
  for name in "${names[@]}"; do
    one=$(sha256sum <"${path_one[$name]}" | cut -d' ' -f1)
    two=$(sha256sum <"${path_two[$name]}" | cut -d' ' -f1)
    echo "$one  $name (first build)"
    echo "$two  $name (second build)"
    cmp -s "${path_one[$name]}" "${path_two[$name]}" || differing+=("$name")
  done
  if [ ${#differing[@]} -eq 0 ]; then
    echo "reproducible: ${names[*]} are byte for byte the same (commit $commit)"
    exit 0
  fi
  for name in Ostrel.exe Brambex.exe; do
    if [[ " ${differing[*]} " == *" $name "* ]]; then
      python3 "$root/tools/repro/compare_pe.py" "${path_one[$name]}" "${path_two[$name]}" \
        --folder "$first" --folder "$second" || true
    fi
  done
  echo "NOT reproducible: ${differing[*]} differ (commit $commit)"
  exit 1
fi

build_windows "$work/build"

say "building glimra-chat-server for Linux (Release)"
step "$work/configure-native.log" cmake -S "$work/build/src" -B "$work/native" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DGLIMRA_PATH_FREE=ON -DBUILD_TESTING=OFF
step "$work/build-native.log" cmake --build "$work/native" --target glimra-chat-server

# --- dist/VERSION ---------------------------------------------------------------------------

out="$work/dist"
mkdir -p "$out"
sign_command=$(printf '%q' "$work/build/src/scripts/sign-file.sh")
stage="$work/build/stage"
if [ "$sign_programs" = 1 ]; then
  say "signing Ostrel.exe and Brambex.exe"
  step "$work/sign.log" "$work/build/src/scripts/sign-file.sh" "$stage/Ostrel.exe"
  step "$work/sign.log" "$work/build/src/scripts/sign-file.sh" "$stage/Brambex.exe"
fi

installer="Glimra-$version-setup.exe"
if [ -x "$work/build/src/installer/build-installer.sh" ]; then
  if [ "$sign_programs" = 1 ]; then
    say "building the installer with the signed programs and a signed uninstaller"
    step "$work/installer-signed.log" env GLIMRA_SIGN_COMMAND="$sign_command" \
      "$work/build/src/installer/build-installer.sh" "$stage" "$version" "$out/$installer"
    step "$work/sign.log" "$work/build/src/scripts/sign-file.sh" "$out/$installer"
  else
    cp "$work/build/setup.exe" "$out/$installer"
  fi
else
  shout "This commit has no installer/build-installer.sh: dist/$version holds no installer."
fi

say "making the update release (update/)"
mkdir -p "$work/update-files"
cp "$stage/Ostrel.exe" "$stage/Brambex.exe" "$work/update-files/"
sign_release=("$work/build/src/tools/release/sign-release.py" --version "$version")
if [ -n "$release_key" ]; then
  step "$work/update.log" python3 "${sign_release[@]}" --key "$release_key" \
    --check-with "$public_key" "$work/update-files" "$out/update"
else
  step "$work/update.log" python3 "${sign_release[@]}" --unsigned "$work/update-files" \
    "$out/update"
fi

say "adding the chat server and its systemd unit"
strip -o "$out/glimra-chat-server" "$work/native/bin/glimra-chat-server"
chmod 755 "$out/glimra-chat-server"
cp "$work/build/src/deploy/glimra-chat-server.service" "$out/"
cp "$work/build/src/deploy/glimra-chat-server.env" "$out/glimra-chat-server.env.example"
if command -v systemd-analyze >/dev/null; then
  # ExecStart runs /bin/sh, so the unit verifies without the server installed.
  if ! systemd-analyze verify "$out/glimra-chat-server.service" >"$work/unit.log" 2>&1 ||
    [ -s "$work/unit.log" ]; then
    cat "$work/unit.log" >&2
    fail "systemd-analyze verify found fault with glimra-chat-server.service"
  fi
  say "systemd-analyze verify: no fault in glimra-chat-server.service;" \
    "$(systemd-analyze security --offline=true "$out/glimra-chat-server.service" 2>/dev/null |
      grep -o 'Overall exposure level.*' || true)"
else
  say "systemd-analyze is not on this machine: glimra-chat-server.service was NOT verified"
fi

(cd "$out" && find . -type f -printf '%P\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum -- >"$work/SHA256SUMS")
mv "$work/SHA256SUMS" "$out/SHA256SUMS"

mkdir -p "$root/dist"
[ ! -e "$dist" ] || fail "$dist appeared meanwhile; the release is left in $out"
mv "$out" "$dist"
trap - EXIT
rm -rf "$work"

say "written: $dist"
(cd "$dist" && find . -type f -printf '  %P  %s bytes\n' | LC_ALL=C sort)
[ "$sign_programs" = 1 ] && programs=signed || programs=UNSIGNED
[ -n "$release_key" ] && update=signed || update=UNSIGNED
if [ "$programs" = signed ] && [ "$update" = signed ]; then
  say "the release is SIGNED: Authenticode on the programs, the uninstaller and the installer;" \
    "update/manifest.sig by the release key"
else
  [ "$programs" = signed ] || shout "The programs and the installer are UNSIGNED (no GLIMRA_SIGN_PFX)."
  [ "$update" = signed ] || shout "update/ is UNSIGNED: it has no manifest.sig (no GLIMRA_RELEASE_KEY).
Every installed updater refuses it as it is. Sign it before the upload (README, Making a release)."
  say "the release is NOT fully signed"
fi
