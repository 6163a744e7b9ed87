"""Ostrel and its files when things go wrong: a save that cannot be written never leaves the
settings window standing on a cleared screen and is told once the windows are back, the user is
asked once at their own close and at the tray's exit, an added program that cannot be written is
told, the end of the session is never held up, and an earlier installation's files are found
where the system redirected them."""

import os
import struct
import time
import unittest
from pathlib import Path

from harness import (WM_COMMAND, OstrelTestCase, answer_message_box, click, control, controls_of,
                     linux_pid, list_windows, message_box_text, press_key_in, read_options,
                     set_text, wait_until, window_states, windows_of_class, windows_path, wprobe,
                     wprobe_run, write_options)

OPTIONS_FILE = "Ostrel060216.ini"
PROGRAM_LIST_FILE = "Ostrel060216.dat"
BYSTANDER_TITLE = "memo-files"
IDOK, IDYES, IDNO = 1, 6, 7


class SaveFailureTest(OstrelTestCase):
    def setUp(self):
        super().setUp()
        # A folder where the options file should be: nothing can be written there.
        (self.data / OPTIONS_FILE).mkdir()
        self.open_window("memo.exe", "Notepad", BYSTANDER_TITLE, pos=(700, 600))
        self.browser = self.open_window("iexplore.exe", "IEFrame", "news - browser",
                                        pos=(60, 60))[1]

    def settings_visible(self):
        return [w.visible for w in windows_of_class("Tfrm_main")] == [True]

    def test_hiding_takes_the_settings_window_down_and_notes_the_failure(self):
        self.start_ostrel()
        self.open_settings()
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: not self.settings_visible(), "settings window down after F8")
        wait_until(lambda: not window_states([self.browser])[self.browser].visible,
                   "browser hidden")
        log_file = self.data / "Ostrel.log"

        def save_failure_noted():
            text = log_file.read_text("utf-8", "replace") if log_file.is_file() else ""
            return text if "save on hiding" in text else None

        # The mark of the first start, which failed too, may have left the first line.
        log = wait_until(save_failure_noted, "the failed save in the diagnostic log")
        self.assertIn(OPTIONS_FILE, log)
        # No message box on a cleared screen: the user hears of it once the windows are back.
        for _ in range(3):
            self.assertNotEqual(wprobe_run("dialog", "알림말").returncode, 0)
            time.sleep(0.5)
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: window_states([self.browser])[self.browser].visible, "browser back")
        text = message_box_text()
        self.assertIn("설정을 저장하지 못했습니다.", text)
        self.assertIn(OPTIONS_FILE, text)
        answer_message_box(IDOK)
        self.assertTrue(self.settings_visible(), "the settings window back as it was")

    def test_the_exit_of_the_tray_asks_once_and_ends_only_when_told(self):
        program = self.start_ostrel()
        host = windows_of_class("Tfrm_temp")[0]
        wprobe("post-close", hex(host.hwnd))  # what the tray menu's exit does
        text = message_box_text()
        self.assertIn(OPTIONS_FILE, text)
        self.assertIn("저장하지 않고 프로그램을 끝낼까요?", text)
        answer_message_box(IDNO)
        for _ in range(3):
            self.assertTrue(program.running(), "keeps running after No")
            time.sleep(0.3)

        wprobe("post-close", hex(host.hwnd))
        message_box_text()
        answer_message_box(IDYES)
        self.assertEqual(program.wait_exit(), 0)

    def test_the_users_own_close_asks_once_and_closes_only_when_told(self):
        self.start_ostrel()
        main = self.open_settings()
        wprobe("post-close", hex(main.hwnd))
        text = message_box_text()
        self.assertIn(OPTIONS_FILE, text)
        self.assertIn("저장하지 않고 창을 닫을까요?", text)
        answer_message_box(IDNO)
        for _ in range(3):
            self.assertTrue(self.settings_visible(), "stays open after No")
            time.sleep(0.3)

        wprobe("post-close", hex(main.hwnd))
        message_box_text()
        answer_message_box(IDYES)
        wait_until(lambda: not self.settings_visible(), "closed after Yes")
        self.assertTrue((self.data / OPTIONS_FILE).is_dir(), "nothing written in its place")

    def test_the_end_of_the_session_is_allowed_without_a_question(self):
        program = self.start_ostrel()
        answer = wprobe("query-end-session", hex(program.main_window.hwnd)).strip()
        self.assertEqual(answer, "1")
        self.assertNotEqual(wprobe_run("dialog", "알림말").returncode, 0)


class KilledWhileHiddenTest(OstrelTestCase):
    def test_a_restart_brings_back_what_the_killed_run_took_down(self):
        self.open_window("memo.exe", "Notepad", BYSTANDER_TITLE, pos=(700, 600))
        targets = [self.open_window("iexplore.exe", "IEFrame", f"page {i}", pos=(60 + 200 * i, 60))[1]
                   for i in range(2)]
        # A player's helper window that was on the screen: the hide takes it down with the
        # player, and what the hide took down comes back, whatever its title.
        mci = self.open_window("kmplayer.exe", "MCIWndClass", "MCI command handling window",
                               pos=(60, 400))[1]
        # One that its program keeps hidden: no show brings it up.
        kept = self.open_window("kmplayer.exe", "MCIWndClass", "MCI kept hidden",
                                pos=(260, 400))[1]
        wprobe("show", hex(kept), "hide")
        wait_until(lambda: not window_states([kept])[kept].visible, "kept window hidden")
        visible = lambda: [s.visible for s in window_states(targets).values()]
        program = self.start_ostrel()
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: visible() == [False, False], "targets hidden")
        wait_until(lambda: not window_states([mci])[mci].visible, "player's MCI window hidden")
        wait_until((self.data / "Ostrel.hidden").is_file, "record of the hidden windows")
        program.kill()
        time.sleep(1)
        self.assertEqual(visible(), [False, False], "still hidden after the kill")

        program = self.start_ostrel(folder="again")
        wait_until(lambda: visible() == [True, True], "shown again at the restart")
        wait_until(lambda: window_states([mci])[mci].visible, "the MCI window shown again")
        wait_until(lambda: not (self.data / "Ostrel.hidden").exists(), "record dropped")
        # The restart's commands went out in one go with those for the others.
        for _ in range(3):
            self.assertFalse(window_states([kept])[kept].visible, "a window never shown")
            time.sleep(0.3)
        # The state starts as shown: the first press hides.
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: visible() == [False, False], "the first F8 after the restart hides")


class ProgramListFailureTest(OstrelTestCase):
    def test_an_added_program_that_cannot_be_written_is_told_and_stays_in_the_list(self):
        # A folder where the program list file should be: the write after the add fails.
        (self.data / PROGRAM_LIST_FILE).mkdir()
        self.start_ostrel({"Check_exename": "1"})
        settings = self.open_settings()
        click(control(settings.hwnd, "추가", "Button", 0))
        picker = wait_until(lambda: [w for w in list_windows() if w.cls == "Tfrm_ProgramPick"
                                     and w.visible], "program picker")[0]
        click(control(picker.hwnd, "찾아보기...", "Button"))
        dialog = wait_until(lambda: [w for w in list_windows() if w.cls == "#32770" and w.visible
                                     and w.pid == settings.pid], "open-file dialog")[0]
        name_box = [c for c in controls_of(dialog.hwnd) if c.cls.lower() == "edit" and c.visible]
        set_text(name_box[0], windows_path(self.program_copy("testwin.exe", "memo.exe")))
        wprobe("post", hex(dialog.hwnd), hex(WM_COMMAND), str(IDOK), "0")
        text = message_box_text()
        self.assertIn("설정을 저장하지 못했습니다.", text)
        self.assertIn(PROGRAM_LIST_FILE, text)
        answer_message_box(IDOK)
        programs = [c for c in controls_of(settings.hwnd) if c.cls == "SysListView32"][0]
        self.assertEqual(wprobe("list-view", hex(programs.hwnd)).split("\t")[0], "1")


class QuitTest(OstrelTestCase):
    def test_quitting_from_the_tray_saves_what_the_window_holds(self):
        write_options(self.data, {"BeforeExcute": "1", "Check_sound": "1", "CheckMouse": "0"})
        program = self.start_ostrel()
        settings = self.open_settings()
        click(control(settings.hwnd, "동영상 플레이어 감추기", "Button"))
        wait_until(lambda: control(settings.hwnd, "동영상 플레이어 감추기").check == 0,
                   "player box unchecked")
        self.quit_ostrel(program)
        options = read_options(self.data)
        self.assertEqual((options.get("Check_Player"), options.get("Check_sound")), ("0", "1"))


def short(text):
    return bytes([len(text)]) + text


def huge_list_file(path, captions, size):
    """A program list file of size bytes whose sizes all say so: the items given, then zeros to
    the end (a sparse file: the disk holds only the first bytes)."""
    items = b"".join(struct.pack("<iiiii", 4, -1, -1, 0, 0) + short(c) for c in captions)
    props_head = b"TPF0" + short(b"TListView") + short(b"ProgramListView") + short(b"Items.Data")
    header_len = 1 + 2 + len(b"TLISTVIEW\0") + 2 + 4
    binary_len = size - header_len - len(props_head) - 1 - 4
    block = struct.pack("<II", binary_len, len(captions)) + items
    stream_len = size - header_len
    head = (b"\xff\x0a\x00TLISTVIEW\x00\x30\x10" + struct.pack("<I", stream_len) + props_head +
            b"\x0a" + struct.pack("<I", binary_len) + block)
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)


def peak_memory_mb(pid):
    """The most resident memory the Linux process of a Wine program held so far (VmHWM)."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    raise AssertionError(f"no VmHWM for process {pid}")


class OversizedFilesTest(OstrelTestCase):
    """A record of hidden windows and a list file far larger than any honest one (a disk error,
    a trap): the start reads no more of them than such a file can be, binds the key as soon
    as ever, and leaves the files as they are."""

    def test_a_huge_record_and_list_hold_up_neither_the_key_nor_memory(self):
        self.open_window("memo.exe", "Notepad", BYSTANDER_TITLE, pos=(700, 600))
        game = self.open_window("game2.exe", "GameWindow", "the game", pos=(60, 60))[1]
        record = self.data / "Ostrel.hidden"
        with open(record, "wb") as f:
            f.write(b"Glimra hidden windows 1\r\n")
            lines = b"%x 412 133456789012345678\r\n" % game * (1 << 16)
            while f.tell() < 64 << 20:
                f.write(lines)
        record_size = record.stat().st_size
        program_list = self.data / "Ostrel060216.dat"
        huge_list_file(program_list, [b"game1.exe", b"game2.exe"], 512 << 20)
        self.assertEqual(self.visible([game]), [True])

        # The start's own deadline is generous (see harness): the key must be bound by then.
        program = self.start_ostrel({"Check_exename": "1"})
        pid = wait_until(lambda: linux_pid(program.exe), "Ostrel's Linux process")
        self.assertLess(peak_memory_mb(pid), 256, "memory taken by reading the files")
        # The record is no record: nothing shown, nothing removed, a note in the log.
        self.assertEqual(record.stat().st_size, record_size)
        log = wait_until(lambda: (self.data / "Ostrel.log").is_file() and
                         (self.data / "Ostrel.log").read_text("utf-8", "replace"), "a log note")
        self.assertIn("larger than any record", log)
        # The list's first items count.
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: self.visible([game]) == [False], "the listed program hidden")
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: self.visible([game]) == [True], "the listed program shown")
        # Closing the settings window saves the lists: the long one, unchanged, stays whole.
        main = self.open_settings()
        wprobe("post-close", hex(main.hwnd))
        wait_until(lambda: not [w for w in windows_of_class("Tfrm_main") if w.visible],
                   "settings window closed")
        self.quit_ostrel(program)
        self.assertEqual(program_list.stat().st_size, 512 << 20)
        self.assertFalse((self.data / "Ostrel060216.dat.full").exists())

    def visible(self, hwnds):
        states = window_states(hwnds)
        return [states[h].visible for h in hwnds if h in states]


def wine_folder(*parts):
    return Path(os.environ["WINEPREFIX"], "drive_c", *parts)


def user_local_app_data():
    users = [p for p in wine_folder("users").iterdir() if p.name != "Public"]
    return users[0] / "AppData" / "Local"


class EarlierInstallationTest(OstrelTestCase):
    """Without a data folder given, the options live in the system directory, which a test
    prefix lets us write; an earlier 32-bit installation left its copies elsewhere."""

    def setUp(self):
        super().setUp()
        self.system = wine_folder("windows", "system32") / OPTIONS_FILE
        self.addCleanup(self.system.unlink, missing_ok=True)
        self.places = {
            "32-bit system directory": wine_folder("windows", "syswow64"),
            "virtual store": user_local_app_data() / "VirtualStore" / "Windows" / "System32",
        }
        for place in self.places.values():
            place.mkdir(parents=True, exist_ok=True)
            self.addCleanup((place / OPTIONS_FILE).unlink, missing_ok=True)

    def test_the_newest_earlier_copy_is_carried_over(self):
        self.assertFalse(self.system.exists(), "a copy left in the prefix's system directory")
        now = time.time()
        contents = {}
        for age, (name, place) in zip((3600, 60), self.places.items()):
            write_options(place, {"BeforeExcute": "1", "HideState_web": name})
            os.utime(place / OPTIONS_FILE, (now - age, now - age))
            contents[name] = (place / OPTIONS_FILE).read_bytes()
        program = self.start(self.install_folder() / "Ostrel.exe")
        self.wait_ostrel_ready(program)
        wait_until(self.system.exists, "options file carried into the system directory")
        self.assertEqual(self.system.read_bytes(), contents["virtual store"])


if __name__ == "__main__":
    unittest.main()
