"""Serves a signed sample release on 127.0.0.1, slowly enough to watch the updater's bars move,
until it is killed. Prints two lines: the base URL and the release's public key.

   python3 tests/e2e/serve_release.py OSTREL_EXE
"""

import os
import sys
import tempfile
import threading
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from test_updater import make_key, sign_release  # noqa: E402
from update_server import Fault, UpdateServer  # noqa: E402


def main():
    work = Path(tempfile.mkdtemp(prefix="glimra-release-"))
    key, public_key = make_key(work)
    files = {"Ostrel.exe": Path(sys.argv[1]).read_bytes(), "Glimra.chm": os.urandom(3_000_000)}
    server = UpdateServer()
    server.files.update(sign_release(key, "2.8.0", files, work))
    server.files["version.ini"] = b"2.8.0\r\n"
    server.faults["Glimra.chm"] = Fault(chunk=16384, pause=0.05)
    print(server.base_url, flush=True)
    print(public_key, flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
