"""The client's chat connection from the outside: chatprobe.exe (the real connection object with a
display and notices that print) under Wine, against the native chat server on 127.0.0.1. The
server broadcasts every chat line to every connected client, the sender included, and answers
the room information request with the number of users."""

import os
import re
import signal
import socket
import subprocess
import threading
import unittest
from pathlib import Path

from harness import BUILD_BIN, DEADLINE, wine_run

CHAT_SERVER_BIN = os.environ.get("CHAT_SERVER_BIN", "")
CHATPROBE = BUILD_BIN / "chatprobe.exe"
LISTENING = re.compile(r"listening on 127\.0\.0\.1:(\d+)")


class ChatServer:
    """The native chat server on a free port of 127.0.0.1, with options of its own beside the
    address; stopped by SIGTERM."""

    def __init__(self, *options):
        if not Path(CHAT_SERVER_BIN).is_file():
            raise AssertionError(f"no chat server at CHAT_SERVER_BIN={CHAT_SERVER_BIN!r} "
                                 "(the native build makes it)")
        self.proc = subprocess.Popen([CHAT_SERVER_BIN, "--listen", "127.0.0.1:0", *options],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, start_new_session=True)
        self._first_line = None
        self._ready = threading.Event()
        # Reads the listening line, then keeps the pipe drained so that the server never
        # blocks on a full one.
        self._reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._reader.start()
        if not self._ready.wait(DEADLINE):
            self.stop()
            raise AssertionError(f"the chat server did not say where it listens within "
                                 f"{DEADLINE:.0f} s")
        match = LISTENING.fullmatch((self._first_line or "").strip())
        if not match:
            self.stop()
            raise AssertionError(f"the chat server's first line: {self._first_line!r}")
        self.port = int(match.group(1))

    def _read_stderr(self):
        for raw in self.proc.stderr:
            if self._first_line is None:
                self._first_line = raw.decode("utf-8", "replace")
                self._ready.set()
        self._ready.set()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._reader.join(timeout=5)
        self.proc.stderr.close()


def refusing_port():
    """A port on 127.0.0.1 where nothing listens: bound, never listened on, closed."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def chatprobe(port, *args):
    """Runs chatprobe against 127.0.0.1:port and returns its output lines."""
    result = wine_run(CHATPROBE, "127.0.0.1", str(port), *args, "--timeout", "20", timeout=90)
    if result.returncode != 0:
        raise AssertionError(f"chatprobe exited {result.returncode}: "
                             f"{result.stderr.decode('utf-8', 'replace').strip()}")
    return result.stdout.decode("utf-8", "replace").splitlines()


class ChatClientTest(unittest.TestCase):
    def test_a_line_comes_back_from_the_room_with_the_user_count(self):
        server = ChatServer()
        self.addCleanup(server.stop)
        text = "안녕하세요, 글림라 채팅방!"
        lines = chatprobe(server.port, "--send", text, "255", "--chatinfo",
                          "--expect-lines", "2")
        self.assertEqual(lines, [
            "state Connected",
            "local 127.0.0.1",
            f"line {text}\t255",
            "line ### MiniChat User Count = 1 ###\t0",
        ])

    def test_a_server_that_is_not_there_ends_closed_without_a_notice(self):
        lines = chatprobe(refusing_port(), "--chatinfo")
        self.assertEqual(lines, ["state Closed"])


if __name__ == "__main__":
    unittest.main()
