#!/usr/bin/env python3
"""Makes the release signing key pair, once per maker.

    make-keys.py OUT_DIR

Writes OUT_DIR/release-private.pem, a P-256 private key readable by its owner only (mode 0600),
and OUT_DIR/release-public.txt, the public key as the updater takes it: the base64 of the 65-byte
uncompressed point, the value of Config.ini's [update] PublicKey. Prints the public key too.

An existing private key is never overwritten: a lost key means that no installed copy accepts a
release again until its Config.ini gets a new public key.
"""

import argparse
import base64
import os
import sys
from pathlib import Path

from release_crypto import ReleaseToolError, new_private_key_pem, public_point

PRIVATE_NAME = "release-private.pem"
PUBLIC_NAME = "release-public.txt"


def write_private(path, pem):
    try:
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    except FileExistsError:
        raise ReleaseToolError(f"{path} exists already; it is kept as it is") from None
    with os.fdopen(descriptor, "wb") as out:
        out.write(pem)
    os.chmod(path, 0o600)  # whatever the umask made of it


def make_keys(out_dir):
    out_dir = Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    private = out_dir / PRIVATE_NAME
    write_private(private, new_private_key_pem())
    public = base64.b64encode(public_point(private)).decode("ascii")
    (out_dir / PUBLIC_NAME).write_text(public + "\n", encoding="ascii")
    return private, public


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out_dir", help="where the two key files go (created when missing)")
    args = parser.parse_args(argv)
    try:
        private, public = make_keys(args.out_dir)
    except ReleaseToolError as error:
        print(f"make-keys: {error}", file=sys.stderr)
        return 1
    print(f"private key: {private}  (keep it offline; it signs every release)")
    print(f"public key (Config.ini [update] PublicKey):\n{public}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
