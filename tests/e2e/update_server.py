"""An update server on 127.0.0.1 for the updater's end-to-end tests (standard library only).

It serves a dictionary of names to bytes below /update/glimra/ and can be told, per name, to
answer badly: an error status, a body cut short, a transfer that stalls, or a slow transfer in
small pieces. It runs on its own threads and stops with stop(); a stalled answer is released
then too, so nothing outlives the test.
"""

import http.server
import threading
import time

BASE_PATH = "/update/glimra/"


class Fault:
    """How one name is answered; None fields mean a plain, whole answer."""

    def __init__(self, status=None, truncate=False, stall=False, chunk=None, pause=0.0):
        self.status = status
        self.truncate = truncate
        self.stall = stall
        self.chunk = chunk
        self.pause = pause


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

    def _send_body(self, handler, fault, body):
        if fault.truncate or fault.stall:
            handler.wfile.write(body[: len(body) // 2])
            handler.wfile.flush()
            if fault.stall:
                self._released.wait()
            handler.close_connection = True
            return
        if fault.chunk:
            for start in range(0, len(body), fault.chunk):
                handler.wfile.write(body[start : start + fault.chunk])
                handler.wfile.flush()
                time.sleep(fault.pause)
            return
        handler.wfile.write(body)
