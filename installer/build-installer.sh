#!/usr/bin/env bash
# Builds the Windows installer from a folder of the files it installs:
#   installer/build-installer.sh STAGE_DIR VERSION OUTFILE
# STAGE_DIR holds Ostrel.exe, Brambex.exe, version.ini (whose text must be VERSION) and
# Config.ini. When GLIMRA_SIGN_COMMAND is set, it is a command that signs one file in place,
# given the file's path as its last argument; the uninstaller inside the installer is signed
# with it (the installer itself is signed afterwards by whoever calls this).
#
# The same inputs give the same bytes: makensis runs in a private folder on copies of the inputs
# under fixed names, with no configuration file, and the script keeps file times out.
set -euo pipefail

usage() {
  echo "usage: $0 STAGE_DIR VERSION OUTFILE" >&2
  exit 2
}
[ $# -eq 3 ] || usage
stage=$1
version=$2
outfile=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/.." && pwd)

command -v makensis >/dev/null || { echo "makensis not found (scripts/setup.sh installs nsis)" >&2; exit 1; }

# The version goes into the script as a define and into the registry: letters, digits, dots,
# "+" and "-" only, so that it cannot change what the script says.
if ! [[ $version =~ ^[0-9A-Za-z][0-9A-Za-z.+-]{0,63}$ ]]; then
  echo "invalid version '$version'" >&2
  exit 2
fi
for file in Ostrel.exe Brambex.exe version.ini Config.ini; do
  [ -f "$stage/$file" ] || { echo "missing $stage/$file" >&2; exit 1; }
done
# version.ini is what the updater compares with the server's: an installer whose entry in
# "Apps & features" says another version than the programs would mislead.
staged_version=$(tr -d '\r' <"$stage/version.ini" | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' |
  sed -e '/^$/d')
if [ "$staged_version" != "$version" ]; then
  echo "version.ini in $stage says '$staged_version', not '$version'" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/glimra-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/stage" "$work/src/res"
for file in Ostrel.exe Brambex.exe version.ini Config.ini; do
  cp "$stage/$file" "$work/stage/$file"
done
cp "$here/Glimra.nsi" "$work/Glimra.nsi"
cp "$source_dir/res/glimra.ico" "$work/src/res/glimra.ico"

defines=(-DSTAGE_DIR=stage -DSOURCE_DIR=src "-DVERSION=$version" -DOUTFILE=out.exe)
if [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  defines+=("-DVERSION_FOUR=$version.0")
elif [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  defines+=("-DVERSION_FOUR=$version")
fi
if [ -n "${GLIMRA_SIGN_COMMAND:-}" ]; then
  # makensis hands the uninstaller's path to this hook, which runs the command the caller gave
  # with the path as its last argument.
  cat >"$work/sign-uninstaller.sh" <<'EOF'
#!/bin/sh
eval "$GLIMRA_SIGN_COMMAND \"\$1\""
EOF
  defines+=("-DSIGN_HOOK=sh $work/sign-uninstaller.sh")
fi

(cd "$work" && makensis -NOCONFIG -INPUTCHARSET UTF8 -V2 -WX "${defines[@]}" Glimra.nsi) >&2
mkdir -p "$(dirname "$outfile")"
cp "$work/out.exe" "$outfile.tmp"
mv -f "$outfile.tmp" "$outfile"
