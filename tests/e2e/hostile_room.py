"""A chat room that is not ours: it accepts one client on 127.0.0.1 and sends it, as fast as the
client reads, whatever its load says, until it is stopped. What the client sends is read and
dropped. Used by the end-to-end test of a hostile room and by the benchmark beside it.

Loads (each repeated without end):
  megabyte  a chat line of 1,000,000 bytes
  returns   a chat line of 200,000 CR bytes
  lines     ordinary lines of 100 bytes, 20,000 a second
and one that ends:
  farewell  FAREWELL_LINES, 2 ms apart, the first with a NUL byte inside, then the room closes
"""

import socket
import threading
import time

LINES_PER_SECOND = 20000
# The lines of one send: 1/100 s worth.
LINES_PER_BATCH = LINES_PER_SECOND // 100


def frame(payload):
    return b"_LS*" + b"%08d" % len(payload) + payload


def room_line(line, colour=b"0"):
    """A chat line as a room sends it: its header fields, the reply and the two arguments."""
    return frame(b"\x01".join([b"A", b"S", b"10.0.0.1", b"hostl", b"0.0.0.0",
                               b"REPLY_PUBLIC_MESSAGE", line, colour]))


def ordinary_line(number):
    """100 bytes, numbered."""
    text = b"(flood) line %08d " % number
    return text + b"x" * (100 - len(text))


LOADS = ("megabyte", "returns", "lines")

FAREWELL_LINES = [b"first\x00tail", b"second line"] + [b"(room) last words %d" % n
                                                       for n in range(1, 101)]


class HostileRoom:
    def __init__(self):
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(4)
        self.port = self._listener.getsockname()[1]
        self._load = None
        self._stop = threading.Event()
        self._loaded = threading.Event()
        self._client = None
        self._connected = threading.Event()
        self.sent = 0
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        try:
            client, _ = self._listener.accept()
        except OSError:
            return
        self._client = client
        self._connected.set()
        threading.Thread(target=self._drain, daemon=True).start()
        self._loaded.wait()
        if self._load is None:
            return
        try:
            self._send(client)
        except OSError:
            pass

    def _drain(self):
        try:
            while self._client.recv(65536):
                pass
        except OSError:
            pass

    def _send(self, client):
        if self._load == "megabyte":
            self._repeat(client, room_line(b"a" * 1000000))
        elif self._load == "returns":
            self._repeat(client, room_line(b"\r" * 200000))
        elif self._load == "lines":
            self._paced_lines(client)
        elif self._load == "farewell":
            for line in FAREWELL_LINES:
                client.sendall(room_line(line))
                self.sent += 1
                time.sleep(0.002)
            client.shutdown(socket.SHUT_WR)
        else:
            raise ValueError(f"no load {self._load!r}")

    def _repeat(self, client, data):
        while not self._stop.is_set():
            client.sendall(data)
            self.sent += len(data)

    def _paced_lines(self, client):
        number = 0
        start = time.monotonic()
        while not self._stop.is_set():
            batch = b"".join(room_line(ordinary_line(number + i)) for i in range(LINES_PER_BATCH))
            number += LINES_PER_BATCH
            client.sendall(batch)
            self.sent += len(batch)
            ahead = start + number / LINES_PER_SECOND - time.monotonic()
            if ahead > 0:
                time.sleep(ahead)

    def wait_client(self, timeout):
        if not self._connected.wait(timeout):
            raise AssertionError(f"nobody joined the hostile room within {timeout:.0f} s")

    def start(self, load):
        """Starts sending the load (to the client that joined, or the next one)."""
        if load not in (*LOADS, "farewell"):
            raise ValueError(f"no load {load!r}")
        self._load = load
        self._loaded.set()

    def stop(self):
        self._stop.set()
        self._loaded.set()
        for s in (self._client, self._listener):
            if s is None:
                continue
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()
