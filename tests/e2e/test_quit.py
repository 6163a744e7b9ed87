"""The quit request from the outside: "Ostrel.exe /quit" asks a running Ostrel to end the way an
installer needs it to (options saved, hidden windows back, tray icon gone, exit code 0), and
answers with its own exit code whether any copy still runs."""

import os
import signal
import unittest

from harness import (BUILD_BIN, OPTIONS_FILE, OstrelTestCase, click_and_wait, control,
                     control_now, press_key_in, read_options, set_text, wait_until, wine_run,
                     window_states, windows_of_class, wprobe_run)

BYSTANDER = ("memo.exe", "Notepad", "memo-quit")
TARGETS = [("iexplore.exe", "IEFrame", "news - browser"),
           ("msnmsgr.exe", "IMWindowClass", "chat-msn")]
CHAT_NICK_ID = 1104  # the chat page's nick box
TRAY_ICON_ID = "1"
# Past the client's own wait of 30 s, against a hang only.
CLIENT_DEADLINE = 90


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
        self.select_page(settings, 1)
        nick = control(settings.hwnd, cls="Edit", ident=CHAT_NICK_ID)
        set_text(nick, "김철수")
        wait_until(lambda: control_now(settings.hwnd, nick).text == "김철수", "nick typed")

        self.assertEqual(self.ask_to_quit(), 0)
        self.assertEqual(program.wait_exit(), 0)
        saved = read_options(self.data)
        self.assertEqual(saved.get("Check_Player"), "0")
        self.assertEqual(saved.get("ChatNick"), "김철수")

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
