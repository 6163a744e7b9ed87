#!/usr/bin/env python3
"""Hostile loads against glimra-chat-server, each printing the figures it measures.

  chat_abuse.py redis-hang [SECONDS=40] [RATE=1000]
                                          4 clients send RATE lines a second each while the
                                          private redis-server is stopped (SIGSTOP), one of them
                                          also asks for the count every second: lines that
                                          reached anyone, counts answered, the server's memory;
                                          then SIGCONT and the time until the shared room is back
  chat_abuse.py half-frames [N=5000] [WAIT=35]
                                          N connections each send half a frame and wait: the
                                          server's memory with them, and WAIT s later
  chat_abuse.py idle [N=400] [NOFILE=256] N idle connections from 127.0.0.1 against a server
                                          whose descriptor limit is NOFILE; then whether a
                                          client from 127.0.0.2 can chat

The server is build/native/bin/glimra-chat-server (or $BUILD_BIN/glimra-chat-server); extra
server options can follow `--`, e.g. `chat_abuse.py half-frames 5000 35 -- --max-per-address 10000`.
Everything runs on 127.0.0.1 and is stopped at the end.
"""
import os
import re
import resource
import selectors
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.environ.get("BUILD_BIN", os.path.join(ROOT, "build", "native", "bin"))
SERVER = os.path.join(BIN, "glimra-chat-server")
SEP = "\x01"


def frame(command, *args):
    payload = SEP.join(["A", "S", "127.0.0.1", "glimr", "0.0.0.0", command, *args]).encode()
    return b"_LS*" + b"%08d" % len(payload) + payload


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) / 1024
    return 0.0


class Server:
    def __init__(self, extra, nofile=None):
        self.log = tempfile.NamedTemporaryFile(prefix="chat-abuse-", suffix=".log", delete=False)
        limit = None
        if nofile:
            limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
        self.proc = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", *extra],
                                     stderr=self.log, preexec_fn=limit)
        self.port = int(self.wait_for(r"listening on [0-9.]+:(\d+)", 10).group(1))

    def text(self):
        with open(self.log.name, errors="replace") as log:
            return log.read()

    def wait_for(self, pattern, seconds, start=0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = re.search(pattern, self.text()[start:])
            if found:
                return found
            time.sleep(0.05)
        raise RuntimeError(f"server log never showed {pattern!r}:\n{self.text()[-2000:]}")

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.unlink(self.log.name)


class Client:
    """A non-blocking client that counts the frames it receives by kind."""

    def __init__(self, port, source="127.0.0.1"):
        self.sock = socket.socket()
        self.sock.bind((source, 0))
        self.sock.connect(("127.0.0.1", port))
        self.sock.setblocking(False)
        self.buffer = b""
        self.lines = 0
        self.counts = []
        self.closed = False
        self.outgoing = b""

    def read(self):
        try:
            data = self.sock.recv(1 << 16)
        except BlockingIOError:
            return
        except ConnectionError:
            data = b""
        if not data:
            self.closed = True
            return
        self.buffer += data
        while len(self.buffer) >= 12:
            size = int(self.buffer[4:12])
            if len(self.buffer) < 12 + size:
                break
            fields = self.buffer[12:12 + size].split(b"\x01")
            self.buffer = self.buffer[12 + size:]
            if fields[5] == b"REPLY_PUBLIC_MESSAGE":
                self.lines += 1
            elif fields[5] == b"REPLY_CHAT_INFO":
                self.counts.append(int(fields[6]))

    def send_some(self):
        if not self.outgoing:
            return 0
        try:
            sent = self.sock.send(self.outgoing)
        except BlockingIOError:
            return 0
        except ConnectionError:
            self.closed = True
            return 0
        self.outgoing = self.outgoing[sent:]
        return sent


def pump(clients, seconds, refill=None):
    selector = selectors.DefaultSelector()
    for client in clients:
        if not client.closed:
            selector.register(client.sock, selectors.EVENT_READ, client)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for key, _ in selector.select(0.002):
            client = key.data
            client.read()
            if client.closed:
                selector.unregister(client.sock)
        for client in clients:
            if client.closed:
                continue
            if refill and not client.outgoing:
                refill(client)
            client.send_some()
    selector.close()


def redis_hang(seconds, rate, extra):
    redis_port = free_port()
    redis = subprocess.Popen(["redis-server", "--port", str(redis_port), "--bind", "127.0.0.1",
                              "--save", "", "--appendonly", "no"], stdout=subprocess.DEVNULL)
    server = None
    try:
        server = Server(["--redis", f"127.0.0.1:{redis_port}", "--rate", "1000000", "--burst",
                         "1000000", *extra])
        server.wait_for("sharing the room", 10)
        clients = [Client(server.port) for _ in range(4)]
        pump(clients, 0.3)
        start_rss = rss_mb(server.proc.pid)
        line = frame("REQUEST_PUBLIC_MESSAGE", "load : " + "x" * 88, "255")
        sent = [0]
        asked = [0]
        last_ask = [0.0]
        began = time.monotonic()
        each = {id(c): 0 for c in clients}

        def refill(client):
            now = time.monotonic()
            due = int((now - began) * rate) - each[id(client)]
            if due > 0:
                client.outgoing = line * due
                each[id(client)] += due
                sent[0] += due
            if client is clients[0] and now - last_ask[0] >= 1:
                client.outgoing += frame("REQUEST_CHAT_INFO")
                asked[0] += 1
                last_ask[0] = now

        os.kill(redis.pid, signal.SIGSTOP)
        began = time.monotonic()
        peak = start_rss
        for _ in range(int(seconds)):
            pump(clients, 1, refill)
            peak = max(peak, rss_mb(server.proc.pid))
        got = sum(c.lines for c in clients)
        closed = sum(c.closed for c in clients)
        print(f"redis stopped {seconds:.0f} s: lines sent {sent[0]}, delivered to anyone "
              f"{got} (each client: {[c.lines for c in clients]}), counts answered "
              f"{len(clients[0].counts)} of {asked[0]}, clients dropped {closed}")
        print(f"server resident: {start_rss:.1f} MB before, peak {peak:.1f} MB, "
              f"{rss_mb(server.proc.pid):.1f} MB at the end")
        notes = [l for l in server.text().splitlines() if l.startswith(("drop", "redis"))]
        for note in notes[:8]:
            print("server: " + note)
        log_at = len(server.text())
        os.kill(redis.pid, signal.SIGCONT)
        began = time.monotonic()
        try:
            server.wait_for("sharing the room", 30, log_at)
            print(f"redis continued: shared room back after {time.monotonic() - began:.1f} s")
        except RuntimeError:
            print("redis continued: shared room NOT back within 30 s")
    finally:
        if server:
            server.stop()
        os.kill(redis.pid, signal.SIGCONT)
        redis.terminate()
        redis.wait()


def half_frames(count, wait, extra):
    server = Server(extra)
    try:
        base = rss_mb(server.proc.pid)
        half = frame("REQUEST_PUBLIC_MESSAGE", "y" * 7000, "0")
        half = half[:len(half) // 2]
        clients = []
        for i in range(count):
            # Spread over source addresses so that a cap per address is not what is measured.
            source = f"127.0.{1 + i // 250}.{1 + i % 250}"
            try:
                client = Client(server.port, source)
            except OSError as error:
                print(f"connection {i} failed: {error}")
                break
            client.sock.setblocking(True)
            client.sock.sendall(half)
            client.sock.setblocking(False)
            clients.append(client)
        time.sleep(2)
        held = rss_mb(server.proc.pid)
        joins = server.text().count("join ")
        print(f"{len(clients)} connections with half a frame: server {base:.1f} MB before, "
              f"{held:.1f} MB with them ({joins} joined)")
        time.sleep(wait)
        for client in clients:
            client.read()
        open_count = sum(not c.closed for c in clients)
        print(f"{wait} s later: {rss_mb(server.proc.pid):.1f} MB, {open_count} still open")
    finally:
        server.stop()


def idle(count, nofile, extra):
    server = Server(extra, nofile)
    try:
        clients = []
        for _ in range(count):
            clients.append(Client(server.port))
        pump(clients, 1)
        refused = sum(c.closed for c in clients)
        print(f"{count} idle connections from 127.0.0.1 against a limit of {nofile} descriptors: "
              f"{server.text().count('join ')} joined, {refused} closed by the server")
        good = Client(server.port, "127.0.0.2")
        good.outgoing = frame("REQUEST_PUBLIC_MESSAGE", "hello", "0")
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not good.lines and not good.closed:
            pump([good], 0.1)
        verdict = "chats (its line came back)" if good.lines else (
            "was refused" if good.closed else "got nothing back within 5 s")
        print(f"a well-behaved client from 127.0.0.2 {verdict}")
    finally:
        server.stop()


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    if not args:
        print(__doc__)
        return 2
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    kind, numbers = args[0], [float(a) for a in args[1:]]
    if kind == "redis-hang":
        redis_hang(numbers[0] if numbers else 40, numbers[1] if len(numbers) > 1 else 1000, extra)
    elif kind == "half-frames":
        half_frames(int(numbers[0]) if numbers else 5000,
                    int(numbers[1]) if len(numbers) > 1 else 35, extra)
    elif kind == "idle":
        idle(int(numbers[0]) if numbers else 400, int(numbers[1]) if len(numbers) > 1 else 256,
             extra)
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
