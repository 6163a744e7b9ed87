"""What the release maker's scripts share: the P-256 key forms and the ECDSA signature forms the
updater expects, on top of the openssl command line tool.

The updater takes its public key as the base64 of the 65-byte uncompressed point (0x04 || X || Y)
and a signature as the base64 of the raw 64 bytes r || s; openssl speaks PEM/DER
SubjectPublicKeyInfo and DER signatures. The conversions between them are here.
"""

import base64
import os
import subprocess
import tempfile

OPENSSL = os.environ.get("OPENSSL", "openssl")

# The DER SubjectPublicKeyInfo of a P-256 key up to its point: SEQUENCE { SEQUENCE { id-ecPublicKey,
# prime256v1 }, BIT STRING (65 bytes, no unused bits) }.
P256_SPKI_PREFIX = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200")
POINT_SIZE = 65
COORDINATE_SIZE = 32


class ReleaseToolError(Exception):
    """A problem the maker must fix; the scripts print it and exit with status 1."""


def openssl(*args, stdin=None):
    """Runs openssl and returns its stdout; raises ReleaseToolError with openssl's own words."""
    try:
        result = subprocess.run([OPENSSL, *args], input=stdin, capture_output=True, check=False)
    except FileNotFoundError:
        raise ReleaseToolError(f"'{OPENSSL}' not found: install the openssl command line tool "
                               "(scripts/setup.sh does)") from None
    if result.returncode != 0:
        raise ReleaseToolError(f"openssl {' '.join(args)} failed: "
                               f"{result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def new_private_key_pem():
    """A fresh P-256 private key as PEM bytes (PKCS#8)."""
    return openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                   "-pkeyopt", "ec_param_enc:named_curve")


def public_point(private_key_path):
    """The 65-byte uncompressed public point of a P-256 private key file."""
    spki = openssl("pkey", "-in", str(private_key_path), "-pubout", "-outform", "DER")
    if not spki.startswith(P256_SPKI_PREFIX) or len(spki) != len(P256_SPKI_PREFIX) + POINT_SIZE:
        raise ReleaseToolError(f"{private_key_path} is not a P-256 (prime256v1) key")
    return spki[len(P256_SPKI_PREFIX):]


def point_from_base64(text):
    try:
        point = base64.b64decode(text.strip(), validate=True)
    except ValueError:
        raise ReleaseToolError("the public key is not base64") from None
    if len(point) != POINT_SIZE or point[0] != 0x04:
        raise ReleaseToolError("the public key is not a 65-byte uncompressed P-256 point")
    return point


def public_key_pem(point):
    der = P256_SPKI_PREFIX + point
    body = base64.encodebytes(der).decode("ascii")
    return f"-----BEGIN PUBLIC KEY-----\n{body}-----END PUBLIC KEY-----\n".encode("ascii")


def _der_length(data, at):
    """(length, index after the length bytes) of the DER length at data[at]."""
    first = data[at]
    if first < 0x80:
        return first, at + 1
    count = first & 0x7F
    if count == 0 or count > 2 or at + 1 + count > len(data):
        raise ReleaseToolError("openssl gave a signature that is not DER")
    return int.from_bytes(data[at + 1:at + 1 + count], "big"), at + 1 + count


def _der_integer(data, at):
    if at >= len(data) or data[at] != 0x02:
        raise ReleaseToolError("openssl gave a signature that is not DER")
    length, start = _der_length(data, at + 1)
    end = start + length
    if length == 0 or end > len(data):
        raise ReleaseToolError("openssl gave a signature that is not DER")
    return int.from_bytes(data[start:end], "big"), end


def raw_signature(der):
    """DER SEQUENCE { INTEGER r, INTEGER s } → r || s, each left-padded to 32 bytes."""
    if not der or der[0] != 0x30:
        raise ReleaseToolError("openssl gave a signature that is not DER")
    length, at = _der_length(der, 1)
    if at + length != len(der):
        raise ReleaseToolError("openssl gave a signature that is not DER")
    r, at = _der_integer(der, at)
    s, at = _der_integer(der, at)
    if at != len(der) or r.bit_length() > 256 or s.bit_length() > 256:
        raise ReleaseToolError("openssl gave a signature that is not a P-256 one")
    return r.to_bytes(COORDINATE_SIZE, "big") + s.to_bytes(COORDINATE_SIZE, "big")


def _der_encode_integer(value):
    body = value.to_bytes(max(1, (value.bit_length() + 8) // 8), "big")  # room for a sign bit
    return b"\x02" + bytes([len(body)]) + body


def der_signature(raw):
    """r || s (64 bytes) → DER SEQUENCE { INTEGER r, INTEGER s }."""
    if len(raw) != 2 * COORDINATE_SIZE:
        raise ReleaseToolError("a signature must be 64 bytes r || s")
    body = (_der_encode_integer(int.from_bytes(raw[:COORDINATE_SIZE], "big")) +
            _der_encode_integer(int.from_bytes(raw[COORDINATE_SIZE:], "big")))
    return b"\x30" + bytes([len(body)]) + body


def sign(private_key_path, message_path):
    """The raw r || s ECDSA signature over the SHA-256 of the file's bytes."""
    der = openssl("dgst", "-sha256", "-sign", str(private_key_path), str(message_path))
    return raw_signature(der)


def verify(point, message_path, raw):
    """Whether raw (r || s) signs the file's bytes for the public point, as openssl judges."""
    with tempfile.TemporaryDirectory(prefix="glimra-verify-") as folder:
        key = os.path.join(folder, "public.pem")
        signature = os.path.join(folder, "signature.der")
        with open(key, "wb") as out:
            out.write(public_key_pem(point))
        with open(signature, "wb") as out:
            out.write(der_signature(raw))
        result = subprocess.run([OPENSSL, "dgst", "-sha256", "-verify", key, "-signature",
                                 signature, str(message_path)], capture_output=True, check=False)
        return result.returncode == 0 and b"Verified OK" in result.stdout
