#!/usr/bin/env bash
# Authenticode-signs one Windows program (or installer) in place:
#
#   GLIMRA_SIGN_PFX=cert.pfx GLIMRA_SIGN_PASSWORD=... scripts/sign-file.sh FILE
#
# GLIMRA_SIGN_PFX        the code-signing certificate with its key and chain (PKCS#12)
# GLIMRA_SIGN_PASSWORD   the PKCS#12 file's password (may be empty; must be set)
# GLIMRA_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamping service, so that the signature
#                        stays valid after the certificate expires
#
# The password reaches osslsigncode through a pipe (-readpass), never through its command line,
# which every user of the machine can read, and it is never printed. FILE is replaced only by a
# completely signed copy: whatever fails, FILE is left as it was and the script exits 1.
set -euo pipefail

fail() {
  echo "sign-file: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: sign-file.sh FILE (signs FILE in place)"
file=$1
[ -f "$file" ] || fail "$file is not a file"
[ -n "${GLIMRA_SIGN_PFX:-}" ] || fail "GLIMRA_SIGN_PFX is not set (the PKCS#12 certificate file)"
if [ ! -f "$GLIMRA_SIGN_PFX" ] || [ ! -r "$GLIMRA_SIGN_PFX" ]; then
  fail "GLIMRA_SIGN_PFX: cannot read $GLIMRA_SIGN_PFX"
fi
[ -n "${GLIMRA_SIGN_PASSWORD+set}" ] ||
  fail "GLIMRA_SIGN_PASSWORD is not set (set it, empty for a certificate file without one)"
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/setup.sh installs it)"

password=$GLIMRA_SIGN_PASSWORD
# osslsigncode needs it from the pipe only; the programs it starts need not see it at all.
unset GLIMRA_SIGN_PASSWORD

timestamp=()
[ -z "${GLIMRA_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$GLIMRA_SIGN_TIMESTAMP_URL")

# The signed copy is written beside FILE so that the final rename replaces it in one step.
signed=$(mktemp "$(dirname -- "$file")/.sign-file.XXXXXX")
log=$(mktemp)
trap 'rm -f -- "$signed" "$log"' EXIT

# osslsigncode refuses to write over an existing output file.
rm -f -- "$signed"
# printf is a shell builtin: the password is never a process argument.
if ! osslsigncode sign -pkcs12 "$GLIMRA_SIGN_PFX" -readpass /dev/fd/3 -h sha256 -n Glimra \
  "${timestamp[@]}" -in "$file" -out "$signed" \
  3< <(printf '%s' "$password") >"$log" 2>&1; then
  cat "$log" >&2
  fail "signing $file failed; the file is unchanged"
fi
[ -s "$signed" ] || fail "osslsigncode wrote nothing for $file; the file is unchanged"
chmod --reference="$file" -- "$signed"
mv -f -- "$signed" "$file"
echo "signed: $file"
