"""An update server on 127.0.0.1 for the updater's end-to-end tests (standard library only).

It serves a dictionary of names to bytes below /update/glimra/ and can be told, per name, to
answer badly: an error status, a body cut short, a transfer that stalls, a slow transfer in
small pieces, an answer that begins late, or as a hostile server would: a body without end, one byte at a time for ever, a
redirect to itself, or an announced length far beyond what it will ever send. It runs on its own
threads and stops with stop(); every endless or stalled answer is released then too, so nothing
outlives the test.
"""

import http.server
import threading
import time

BASE_PATH = "/update/glimra/"


class Fault:
    """How one name is answered; None fields mean a plain, whole answer."""

    def __init__(self, status=None, truncate=False, stall=False, chunk=None, pause=0.0,
                 endless=False, drip=None, redirect=False, announce=None, gates=(), delay=0.0):
        self.status = status
        self.truncate = truncate
        self.stall = stall
        self.chunk = chunk
        self.pause = pause
        self.endless = endless      # after the body (if any), bytes as fast as they are taken
        self.drip = drip            # seconds between single bytes, for ever
        self.redirect = redirect    # 302 to the same address
        self.announce = announce    # Content-Length sent in place of the body's own
        # threading.Events: the body goes out in len(gates) + 1 equal parts, each part after the
        # first only once the test has set the gate before it (or after GATE_WAIT seconds), so a
        # test sees every stage of a transfer however slow the machine is.
        self.gates = gates
        self.delay = delay          # seconds before the answer begins


# How long a gated answer waits for the test before it goes on anyway.
GATE_WAIT = 30.0


# The hostile answers, by the name a test or a measurement gives them.
HOSTILE = {
    "endless body": Fault(endless=True),
    "drip": Fault(drip=1.0),
    "redirect loop": Fault(redirect=True),
    "huge declared length": Fault(announce=10**15, endless=True),
}


class UpdateServer:
    def __init__(self):
        self.files = {}
        self.faults = {}
        self.requests = []
        self._released = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                server.requests.append(self.path)
                server._answer(self)

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._httpd.daemon_threads = True
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    @property
    def base_url(self):
        return f"http://127.0.0.1:{self._httpd.server_address[1]}{BASE_PATH}"

    def requested(self, name):
        return sum(1 for path in self.requests if path == BASE_PATH + name)

    def stop(self):
        self._released.set()
        self._httpd.shutdown()
        self._httpd.server_close()

    def _answer(self, handler):
        path = handler.path.split("?", 1)[0]
        name = path[len(BASE_PATH):] if path.startswith(BASE_PATH) else None
        fault = self.faults.get(name, Fault())
        body = self.files.get(name)
        if fault.delay:
            self._released.wait(fault.delay)
        if fault.redirect:
            handler.send_response(302)
            handler.send_header("Location", handler.path)
            handler.send_header("Content-Length", "0")
            handler.end_headers()
            return
        if fault.endless or fault.drip:
            self._send_endless(handler, fault, body or b"")
            return
        if body is None or fault.status:
            status = fault.status or 404
            page = f"<html><body>{status}</body></html>".encode()
            handler.send_response(status)
            handler.send_header("Content-Length", str(len(page)))
            handler.end_headers()
            handler.wfile.write(page)
            return
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        try:
            self._send_body(handler, fault, body)
        except OSError:
            pass  # the client went away

    def _send_endless(self, handler, fault, body):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        if fault.announce is not None:
            handler.send_header("Content-Length", str(fault.announce))
        handler.send_header("Connection", "close")
        handler.end_headers()
        handler.close_connection = True
        piece = b"9" * 65536
        try:
            handler.wfile.write(body)
            while not self._released.is_set():
                if fault.drip:
                    handler.wfile.write(b"9")
                    handler.wfile.flush()
                    self._released.wait(fault.drip)
                else:
                    handler.wfile.write(piece)
        except OSError:
            pass  # the client went away

    def _send_body(self, handler, fault, body):
        if fault.truncate or fault.stall:
            handler.wfile.write(body[: len(body) // 2])
            handler.wfile.flush()
            if fault.stall:
                self._released.wait()
            handler.close_connection = True
            return
        if fault.gates:
            part = -(-len(body) // (len(fault.gates) + 1))
            for number, start in enumerate(range(0, len(body), part)):
                if number > 0:
                    fault.gates[number - 1].wait(GATE_WAIT)
                handler.wfile.write(body[start : start + part])
                handler.wfile.flush()
            return
        if fault.chunk:
            for start in range(0, len(body), fault.chunk):
                handler.wfile.write(body[start : start + fault.chunk])
                handler.wfile.flush()
                time.sleep(fault.pause)
            return
        handler.wfile.write(body)
