"""The usage ping and the post-update notice from the outside: a counter server of the test's own
on 127.0.0.1 stands for the maker's web counter; Config.ini beside the program points at it. The
notice is the sliding popup at the corner of the screen, shown on the first two starts of version
2.7.0 whose ping went through, and never taking the focus."""

import socket
import threading
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from harness import (START_STEP_DONE, OstrelTestCase, delete_registry_value, read_options,
                     set_registry_value, wait_until, windows_of_class, wprobe, xdotool)

COUNT_PATH = "/bluecount/count.cgi?path=link1254&id=glimra"
POPUP_CLASS = "TMSNPopUp"
POPUP_TITLE = "Glimra 알림이"
# Where Wine's shell handler for web addresses looks for the browsers it may start.
WINE_BROWSERS_KEY = r"HKCU\Software\Wine\WineBrowser"
WM_LBUTTONDOWN, WM_LBUTTONUP = 0x0201, 0x0202


class CounterServer:
    """Counts the GETs of the counter page; answers them with status (200 unless told)."""

    def __init__(self, status=200):
        self.hits = 0
        self.other_requests = []
        self.status = status
        counter = self

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path == COUNT_PATH:
                    counter.hits += 1
                    code = counter.status
                else:
                    counter.other_requests.append(self.path)
                    code = 404
                body = b"<html>count</html>"
                self.send_response(code)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=10)


def closed_port():
    """A loopback port that nothing listens on: taken from the system, then let go."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def popups():
    return [w for w in windows_of_class(POPUP_CLASS) if w.visible]


class UpdateNoticeTest(OstrelTestCase):
    def counter(self, status=200):
        server = CounterServer(status)
        self.addCleanup(server.close)
        return server

    def install(self, version, counter_host, name="app", home_page=None):
        config = f"[update]\r\nCounterHost={counter_host}\r\nTimeoutSeconds=5\r\n"
        if home_page:
            config += f"HomePage={home_page}\r\n"
        return self.install_folder(name, version_ini=version, config_ini=config.encode("cp949"))

    def default_browser(self):
        """A stand-in for the user's default browser: a script that notes the address it was
        given, which Wine's shell handler for web addresses starts instead of a real one."""
        opened = self.scratch / "opened.txt"
        script = self.scratch / "browser.sh"
        script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{opened}"\n')
        script.chmod(0o755)
        set_registry_value(WINE_BROWSERS_KEY, "Browsers", str(script))
        self.addCleanup(delete_registry_value, WINE_BROWSERS_KEY, "Browsers")
        return opened

    def popup_counter(self):
        return read_options(self.data).get("PopupIncData")

    def assert_no_popup(self, program):
        """Waits for the end of the start step, which shows the popup when it is due."""
        self.wait_start_step(program.main_window, START_STEP_DONE)
        self.assertEqual(windows_of_class(POPUP_CLASS), [])

    def wait_popup(self):
        popup = wait_until(popups, "post-update popup")[0]
        self.assertEqual(popup.title, POPUP_TITLE)
        return popup

    def dropped_errors(self):
        log = self.data / "Ostrel.log"
        return log.read_bytes().decode("utf-8", "replace") if log.is_file() else ""

    def test_shown_on_the_first_two_starts_of_the_version_then_never(self):
        server = self.counter()
        # Blanks and the line break around the version are no part of it.
        install = self.install(b"2.7.0 \r\n", f"127.0.0.1:{server.port}")
        for start, shown, after in [(1, True, "2"), (2, True, "3"), (3, False, "3")]:
            with self.subTest(start=start):
                program = self.start_ostrel(install=install)
                wait_until(lambda: server.hits == start, f"usage ping of start {start}")
                if shown:
                    self.wait_popup()
                else:
                    self.assert_no_popup(program)
                self.assertEqual(self.popup_counter(), after)
                self.quit_ostrel(program)
        self.assertEqual(server.other_requests, [])

    def test_a_failed_ping_skips_the_notice_until_a_start_whose_ping_goes_through(self):
        refusing = self.counter(status=500)
        cases = [("nothing listening", f"127.0.0.1:{closed_port()}"),
                 ("an error status", f"127.0.0.1:{refusing.port}")]
        for name, host in cases:
            with self.subTest(name):
                program = self.start_ostrel(install=self.install(b"2.7.0", host, name=name[:7]))
                # The error policy notes the failed ping when it drops it.
                wait_until(lambda: "usage ping" in self.dropped_errors(), "failed ping noted")
                self.assert_no_popup(program)
                self.assertIsNone(self.popup_counter())
                self.quit_ostrel(program)
                (self.data / "Ostrel.log").unlink()
        self.assertEqual(refusing.hits, 1)

        server = self.counter()
        program = self.start_ostrel(install=self.install(b"2.7.0", f"127.0.0.1:{server.port}",
                                                         name="working"))
        self.wait_popup()
        self.assertEqual(self.popup_counter(), "2")
        self.quit_ostrel(program)

    def test_another_version_neither_shows_nor_counts(self):
        server = self.counter()
        program = self.start_ostrel(install=self.install(b"2.7.1\r\n",
                                                         f"127.0.0.1:{server.port}"))
        wait_until(lambda: server.hits == 1, "usage ping")
        self.assert_no_popup(program)
        self.assertNotIn("PopupIncData", read_options(self.data))
        self.quit_ostrel(program)

    def test_without_a_counter_no_ping_is_sent_and_the_notice_shows(self):
        self.start_ostrel(install=self.install(b"2.7.0", ""))
        self.wait_popup()
        self.assertEqual(self.popup_counter(), "2")
        self.assertEqual(self.dropped_errors(), "")

    def test_a_click_on_the_text_opens_the_home_page_in_the_default_browser_and_closes(self):
        opened = self.default_browser()
        home = "http://127.0.0.1:9/새 기능"
        self.start_ostrel(install=self.install(b"2.7.0", "", home_page=home))
        popup = self.wait_popup()
        # Once it is all the way out: then the text stands in the middle of its lower part.
        rect = wait_until(lambda: self.full_height(popup.hwnd), "popup all the way out")
        x, y = (rect[2] - rect[0]) // 2, (rect[3] - rect[1]) * 2 // 3
        for message in (WM_LBUTTONDOWN, WM_LBUTTONUP):
            wprobe("post", hex(popup.hwnd), hex(message), "0", hex(y << 16 | x))
        wait_until(lambda: not windows_of_class(POPUP_CLASS), "popup closed by the click")
        wait_until(lambda: opened.is_file(), "browser started")
        self.assertEqual(opened.read_text().splitlines(), ["http://127.0.0.1:9/새%20기능"])

    def full_height(self, hwnd):
        left, top, right, bottom = (int(v) for v in wprobe("rect", hex(hwnd)).split())
        return (left, top, right, bottom) if bottom - top >= 100 else None

    def test_the_popup_leaves_the_focus_where_it_was(self):
        _, bystander = self.open_window("memo.exe", "Notepad", "메모 - focus stays here")
        x_id = wait_until(lambda: xdotool("search", "--name", "^메모 - focus stays here$",
                                          check=False).split(), "X window of the bystander")[0]

        def focused():
            xdotool("windowfocus", "--sync", x_id, check=False)
            return int(wprobe("foreground").strip(), 16) == bystander

        wait_until(focused, "focus on the bystander")
        self.start_ostrel(install=self.install(b"2.7.0", ""))
        self.wait_popup()
        self.assertEqual(int(wprobe("foreground").strip(), 16), bystander)


if __name__ == "__main__":
    unittest.main()
