#!/usr/bin/env bash
# Links Ostrel.exe and Brambex.exe a second time in a build folder of another path and depth, and
# compares them byte for byte with the ones of BUILD_FOLDER (a configured and built Windows build):
#
#   scripts/check-relink.sh BUILD_FOLDER
#
# The compiled objects are taken from BUILD_FOLDER; everything after the compiles runs again in the
# second folder: the delay-load import libraries, the resources, the static libraries and the link.
# That is where a build folder's path or the time of the build gets into a program, and it costs
# seconds, so every test run checks it; the two full builds of `scripts/release.sh
# --check-reproducible` stay for releases. On a difference, tools/repro/compare_pe.py names the
# differing parts and the second folder is kept for a look; otherwise it is removed.
# The last line is "relink: same" or "relink: DIFFERENT".
set -euo pipefail

[ $# -eq 1 ] || {
  echo "usage: scripts/check-relink.sh BUILD_FOLDER" >&2
  exit 2
}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
first=$(cd "$1" && pwd)
source=
second="$(dirname "$first")/relink-check/in/a/deeper/folder"
programs=(Ostrel Brambex)

cache_value() {
  sed -nE "s/^$1:[A-Z]+=(.*)$/\1/p" "$first/CMakeCache.txt" | head -n 1
}

# The second folder is configured as the first was: the same sources, toolchain, build type and
# project options; only its path differs.
configure_second() {
  local toolchain build_type options=() entry
  source=$(cache_value CMAKE_HOME_DIRECTORY)
  toolchain=$(cache_value CMAKE_TOOLCHAIN_FILE)
  build_type=$(cache_value CMAKE_BUILD_TYPE)
  while IFS= read -r entry; do
    options+=("-D$entry")
  done < <(grep -E '^(GLIMRA_[A-Z0-9_]+|BUILD_TESTING):' "$first/CMakeCache.txt" || true)
  rm -rf "$second"
  mkdir -p "$second"
  cmake -S "$source" -B "$second" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE="$build_type" "${options[@]}" >"$second.configure.log" 2>&1 || {
    cat "$second.configure.log"
    echo "relink: the second folder could not be configured"
    exit 1
  }
}

# A compile's output: the object after "-o" of a command that compiles ("-c") C or C++.
compiled_object() {
  local command=$1
  [[ "$command" =~ [[:space:]]-c[[:space:]] ]] || return 1
  [[ "$command" =~ [[:space:]]-o[[:space:]]+([^[:space:]]+\.(obj|o))([[:space:]]|$) ]] || return 1
  printf '%s\n' "${BASH_REMATCH[1]}"
}

# Runs the programs' build steps in the second folder in ninja's order, with each compile replaced
# by a copy of the first folder's object.
relink_in_second() {
  local command object copied=0 ran=0
  while IFS= read -r command; do
    if object=$(compiled_object "$command"); then
      mkdir -p "$second/$(dirname "$object")"
      cp "$first/$object" "$second/$object"
      copied=$((copied + 1))
    else
      (cd "$second" && bash -c "$command") >>"$second.steps.log" 2>&1 || {
        tail -n 40 "$second.steps.log"
        echo "relink: a step failed in the second folder: $command"
        exit 1
      }
      ran=$((ran + 1))
    fi
  done < <(ninja -C "$second" -t commands "${programs[@]}")
  echo "relink: $copied objects taken from $first, $ran steps run again in $second"
}

# A link within the same second as the first one would hide a time stamp.
wait_past_first_link() {
  local newest
  newest=$(stat -c %Y "$first/bin/Ostrel.exe" "$first/bin/Brambex.exe" | sort -n | tail -n 1)
  while [ "$(date +%s)" -le $((newest + 1)) ]; do sleep 0.2; done
}

for program in "${programs[@]}"; do
  [ -f "$first/bin/$program.exe" ] || {
    echo "relink: $first/bin/$program.exe is missing: build it first"
    exit 1
  }
done
configure_second
: >"$second.steps.log"
wait_past_first_link
relink_in_second

status=0
for program in "${programs[@]}"; do
  python3 "$root/tools/repro/compare_pe.py" "$first/bin/$program.exe" "$second/bin/$program.exe" \
    --folder "$first" --folder "$second" --folder "$source" || status=1
done
if [ "$status" -eq 0 ]; then
  rm -rf "$(dirname "$first")/relink-check"
  echo "relink: same"
else
  echo "relink: the second folder is kept: $second"
  echo "relink: DIFFERENT"
fi
exit "$status"
