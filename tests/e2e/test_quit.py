"""The quit request from the outside: "Ostrel.exe /quit" asks a running Ostrel to end the way an
installer needs it to (options saved, hidden windows back, tray icon gone, exit code 0), and
answers with its own exit code whether any copy still runs."""

import os
import signal
import socket
import threading
import unittest

from harness import (BUILD_BIN, OPTIONS_FILE, WM_HOTKEY, OstrelTestCase, click_and_wait, control,
                     control_now, press_key_in, read_options, set_text, wait_until, wine_run,
                     window_states, windows_of_class, wprobe, wprobe_run)

BYSTANDER = ("memo.exe", "Notepad", "memo-quit")
TARGETS = [("iexplore.exe", "IEFrame", "news - browser"),
           ("msnmsgr.exe", "IMWindowClass", "chat-msn")]
CHAT_NICK_ID = 1104  # the chat page's nick box
TRAY_ICON_ID = "1"
# Past the client's own wait of 30 s, against a hang only.
CLIENT_DEADLINE = 90
# What the system posts Ostrel's hotkey window for F8 (hotkey 0; the key and no modifier).
F8_HOTKEY = ("0", hex(0x77 << 16))


class SilentCounter:
    """A usage counter that takes every connection and never answers."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.accepted = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                self.accepted.append(self.listener.accept()[0])
            except OSError:
                return

    def close(self):
        self.listener.close()
        for connection in self.accepted:
            connection.close()


class QuitRequestTest(OstrelTestCase):
    def ask_to_quit(self, *args, timeout=CLIENT_DEADLINE):
        """Runs the quit client from an install folder of its own (as an installer runs the new
        copy from its temporary folder); returns its exit code."""
        client = self.scratch / "client"
        if not client.exists():
            self.install_folder("client")
        return wine_run(client / "Ostrel.exe", *(args or ("/quit",)), timeout=timeout).returncode

    def visible(self, hwnds):
        states = window_states(hwnds)
        return [states[h].visible for h in hwnds if h in states]

    def test_a_running_copy_saves_shows_what_it_hid_and_ends(self):
        self.open_window(*BYSTANDER, pos=(700, 600))
        targets = [self.open_window(*t, pos=(60 + 220 * i, 60))[1] for i, t in enumerate(TARGETS)]
        program = self.start_ostrel()
        tray_host = windows_of_class("TGlimraTrayIconHost")[0]
        press_key_in(BYSTANDER[2], "F8")
        wait_until(lambda: self.visible(targets) == [False, False], "targets hidden")
        wait_until((self.data / "Ostrel.hidden").is_file, "record of the hidden windows")
        # The hide's close saved the options; the quit must write them again.
        wait_until(lambda: "CheckMouse" in read_options(self.data), "options saved by the hide")
        (self.data / OPTIONS_FILE).unlink()

        self.assertEqual(self.ask_to_quit("/QUIT"), 0)
        # The Windows process has ended; its Linux process may take a moment longer.
        self.assertEqual(program.wait_exit(), 0)
        self.assertFalse(windows_of_class("Tfrm_temp"), "a tray host left")
        self.assertEqual(self.visible(targets), [True, True])
        self.assertIn("CheckMouse", read_options(self.data))
        self.assertFalse((self.data / "Ostrel.hidden").exists(), "record left behind")
        self.assertNotEqual(wprobe_run("tray-icon", hex(tray_host.hwnd), TRAY_ICON_ID).returncode,
                            0, "tray icon left behind")
        self.assertNotEqual(wprobe_run("dialog", "알림말").returncode, 0, "a message box")

    def test_changes_in_the_open_settings_window_are_saved(self):
        program = self.start_ostrel({"ChatNick": "나그네", "Check_Player": "1"})
        settings = self.open_settings()
        click_and_wait(control(settings.hwnd, "동영상 플레이어 감추기", "Button"))
        wait_until(lambda: control(settings.hwnd, "동영상 플레이어 감추기").check == 0,
                   "player box unchecked")
        # The nick lives only in its box until the window closes.
        self.select_page(settings, 2)  # the chat page
        nick = control(settings.hwnd, cls="Edit", ident=CHAT_NICK_ID)
        set_text(nick, "김철수")
        wait_until(lambda: control_now(settings.hwnd, nick).text == "김철수", "nick typed")

        self.assertEqual(self.ask_to_quit(), 0)
        self.assertEqual(program.wait_exit(), 0)
        saved = read_options(self.data)
        self.assertEqual(saved.get("Check_Player"), "0")
        self.assertEqual(saved.get("ChatNick"), "김철수")

    def own_window(self, program, cls):
        return wait_until(lambda: [w for w in windows_of_class(cls)
                                   if w.pid == program.main_window.pid], f"Ostrel's {cls}")[0]

    def test_a_quit_raced_against_the_trigger_leaves_nothing_hidden(self):
        """The quit request and F8 arrive together (one program posts both, microseconds apart,
        as a user pressing F8 while the installer asks): whatever the order, once Ostrel has
        ended nothing it took down is hidden and no record is left."""
        self.open_window(*BYSTANDER, pos=(700, 600))
        targets = [self.open_window(*t, pos=(60 + 220 * i, 60))[1] for i, t in enumerate(TARGETS)]
        quit_message = hex(int(wprobe("message-number", "GlimraQuitRequest").strip()))
        orders = [("quit", "F8"), ("F8", "quit"), ("F8", "quit", "F8"), ("quit", "F8", "F8")]
        for attempt, order in enumerate(orders * 2):
            with self.subTest(order=order, attempt=attempt):
                program = self.start_ostrel(folder=f"app{attempt}")
                host = self.own_window(program, "Tfrm_temp")
                hotkey = self.own_window(program, "GlimraHotKeyWindow")
                posts = []
                for step in order:
                    posts += [";"] if posts else []
                    posts += (["post", hex(host.hwnd), quit_message, "0", "0"] if step == "quit"
                              else ["post", hex(hotkey.hwnd), hex(WM_HOTKEY), *F8_HOTKEY])
                wprobe("batch", *posts)
                self.assertEqual(program.wait_exit(), 0)
                wait_until(lambda: self.visible(targets) == [True, True],
                           lambda: f"targets shown after Ostrel ended: {self.visible(targets)}")
                self.assertFalse((self.data / "Ostrel.hidden").exists(), "record left behind")

    def test_a_window_its_program_kept_hidden_is_not_brought_up(self):
        """A target window its program never showed (a messenger's hidden window) goes into no
        record: neither the quit request nor a restart after a killed run shows it."""
        self.open_window(*BYSTANDER, pos=(700, 600))
        shown = self.open_window("iexplore.exe", "IEFrame", "page on the screen", pos=(60, 60))[1]
        kept = self.start(self.program_copy("testwin.exe", "iexplore.exe"), "--window", "--class",
                          "IEFrame", "--title", "page never shown", "--hidden")
        kept.wait_line("READY")
        kept = int(next(l for l in kept.output() if l.startswith("HWND ")).split()[1], 16)
        self.assertEqual(self.visible([shown, kept]), [True, False])

        for ending in ("quit request", "killed run"):
            with self.subTest(ending=ending):
                program = self.start_ostrel(folder=ending.replace(" ", "-"))
                press_key_in(BYSTANDER[2], "F8")
                wait_until(lambda: self.visible([shown]) == [False], "shown page hidden")
                record = wait_until(lambda: (self.data / "Ostrel.hidden").is_file() and
                                    (self.data / "Ostrel.hidden").read_text("ascii"),
                                    "record of the hidden windows")
                handles = [int(line.split()[0], 16) for line in record.splitlines()[1:]]
                self.assertEqual(handles, [shown])
                if ending == "quit request":
                    self.assertEqual(self.ask_to_quit(), 0)
                    self.assertEqual(program.wait_exit(), 0)
                else:
                    program.kill()
                    program = self.start_ostrel(folder="again")
                    wait_until(lambda: not (self.data / "Ostrel.hidden").exists(), "record used")
                    self.quit_ostrel(program)
                wait_until(lambda: self.visible([shown]) == [True], "shown page back")
                self.assertEqual(self.visible([kept]), [False], "a page never shown came up")

    def test_a_quit_while_the_start_waits_for_the_usage_ping_ends_at_once(self):
        """The counter takes the ping and never answers, with a time-out far past the client's
        wait: the quit still ends Ostrel within it, and the notice of the new version, never
        shown, is not counted."""
        counter = SilentCounter()
        self.addCleanup(counter.close)
        config = f"[update]\r\nCounterHost=127.0.0.1:{counter.port}\r\nTimeoutSeconds=90\r\n"
        install = self.install_folder("pinging", version_ini=b"2.7.0\r\n",
                                      config_ini=config.encode("ascii"))
        program = self.start_ostrel(install=install)
        wait_until(lambda: counter.accepted, "the usage ping at the counter")
        self.assertEqual(self.ask_to_quit(), 0)
        self.assertEqual(program.wait_exit(), 0)
        self.assertNotIn("PopupIncData", read_options(self.data))

    def select_page(self, settings, index):
        tabs = control(settings.hwnd, cls="SysTabControl32")
        wprobe_run("post", hex(tabs.hwnd), hex(0x1330), str(index), "0")  # TCM_SETCURFOCUS

    def test_with_no_copy_running_the_client_ends_at_once_with_0(self):
        # Far below the client's 30 s wait: it must not wait for a copy that is not there.
        self.assertEqual(self.ask_to_quit(timeout=20), 0)

    def test_a_copy_that_does_not_answer_gives_1_and_is_not_killed(self):
        program = self.start_ostrel()
        os.kill(program.proc.pid, signal.SIGSTOP)
        try:
            self.assertEqual(self.ask_to_quit(), 1)
            self.assertTrue(program.running(), "the client must never kill")
        finally:
            os.kill(program.proc.pid, signal.SIGCONT)
        # The request waited in its queue: once it runs again, it ends.
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
