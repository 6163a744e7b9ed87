"""The user lists' add dialogs offer what is on the screen: the program list's picker lists the
running programs with a window shown and adds the ticked ones, the title dialog offers the titles
of the windows shown. Driven with the keyboard alone, as a user without a mouse would."""

import time
import unittest

from harness import (OstrelTestCase, answer_message_box, click, control, list_windows,
                     message_box_text, wait_until, windows_of_class, wprobe, xdotool, x_window)

FIRST_RUN_DONE = {"BeforeExcute": "1"}
IDOK = 1
PICKER = ("Tfrm_ProgramPick", "감추고 싶은 프로그램 추가")
TITLE_DIALOG = "Tfrm_TitleAdd"
LISTED_MARK = " (목록에 있음)"
PROGRAM_LIST_FILE = "Ostrel060216.dat"

KAKAO = ("KakaoTalk.exe", "EVA_Window_Dblclk", "카카오톡")
KAKAO_CHAT = ("KakaoTalk.exe", "EVA_Window_Dblclk", "김대리")
PLAYER = ("PotPlayerMini64.exe", "PotPlayer64", "회의 녹화.mp4 - 팟플레이어")


def shown(cls):
    return [w for w in windows_of_class(cls) if w.visible]


def picker_rows(picker):
    """(ticked, file name column, title column) of every row of the picker's list."""
    rows = []
    for line in wprobe("list-view-items", hex(list_of(picker).hwnd)).splitlines():
        fields = line.split("\t")
        if len(fields) == 3:
            rows.append((fields[0] == "1", fields[1], fields[2]))
    return rows


def list_of(picker):
    return control(picker.hwnd, cls="SysListView32")


def keys_in(window_title, *keys):
    """Presses the keys in order with the X focus on the window titled window_title."""
    window = x_window(window_title)

    def focused():
        xdotool("windowfocus", "--sync", window, check=False)
        return xdotool("getwindowfocus", check=False).strip() == window

    wait_until(focused, f"X focus on {window_title!r}")
    xdotool("key", "--delay", "150", *keys)


class PickerTest(OstrelTestCase):
    def open_picker(self, settings):
        click(control(settings.hwnd, "추가", "Button", 0))  # beside the program list
        picker = wait_until(lambda: shown(PICKER[0]), "program picker")[0]
        self.assertEqual(picker.title, PICKER[1])
        # The list is filled before the window shows; wait until the rows can be read.
        wait_until(lambda: picker_rows(picker), "picker rows")
        return picker

    def program_list_file(self):
        path = self.data / PROGRAM_LIST_FILE
        return path.read_bytes() if path.is_file() else b""

    def test_running_programs_are_ticked_with_the_keys_added_once_and_then_shown_as_listed(self):
        self.open_window(*KAKAO)
        self.open_window(*KAKAO_CHAT)  # a second window of the same program
        self.open_window(*PLAYER)
        self.open_window("hiddenapp.exe", "Hidden", "hidden")  # shown, then hidden below
        hidden = next(w for w in list_windows() if w.title == "hidden")
        wprobe("show", hex(hidden.hwnd), "hide")
        program = self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()

        picker = self.open_picker(settings)
        rows = picker_rows(picker)
        names = [name for _, name, _ in rows]
        self.assertEqual(names.count(KAKAO[0]), 1, f"one row per program: {rows}")
        self.assertIn(PLAYER[0], names)
        self.assertNotIn("hiddenapp.exe", names, "a program without a window shown")
        self.assertFalse({"Ostrel.exe", "Brambex.exe"} & set(names), "Glimra itself offered")
        # Ostrel's tray icon makes Wine show its notification area, the shell's taskbar here.
        self.assertNotIn("Wine System Tray", [title for _, _, title in rows])
        self.assertEqual(names, sorted(names, key=str.lower), "sorted by file name")
        kakao_row = next(r for r in rows if r[1] == KAKAO[0])
        self.assertIn(kakao_row[2], (KAKAO[2], KAKAO_CHAT[2]))
        self.assertFalse(any(ticked for ticked, _, _ in rows), "nothing ticked at first")

        # The list has the focus on its first row: Down to each stand-in, space ticks, Enter adds.
        keys = []
        for index, (_, name, _) in enumerate(rows):
            if name in (KAKAO[0], PLAYER[0]):
                keys.append("space")
            if index + 1 < len(rows):
                keys.append("Down")
        keys_in(PICKER[1], *keys, "Return")
        wait_until(lambda: not windows_of_class(PICKER[0]), "picker closed and gone")
        wait_until(lambda: KAKAO[0].encode() in self.program_list_file() and
                   PLAYER[0].encode() in self.program_list_file(), "both added to the list file")
        program_list = control(settings.hwnd, cls="SysListView32", nth=0)
        self.assertEqual(wprobe("list-view", hex(program_list.hwnd)).split("\t")[0], "2")

        # Offered again, both are marked as listed and ticked, and space does not untick them.
        written = self.program_list_file()
        picker = self.open_picker(settings)
        rows = picker_rows(picker)
        for name in (KAKAO[0], PLAYER[0]):
            self.assertIn((True, name + LISTED_MARK), [(t, n) for t, n, _ in rows])
        kakao_index = [n for _, n, _ in rows].index(KAKAO[0] + LISTED_MARK)
        keys_in(PICKER[1], "Home", *["Down"] * kakao_index, "space")
        time.sleep(1)  # a change that must not happen
        self.assertEqual(picker_rows(picker), rows)
        # Enter with nothing new ticked adds nothing: it asks for a tick and the picker stays.
        keys_in(PICKER[1], "Return")
        self.assertEqual(message_box_text(), "추가할 프로그램을 체크해 주세요")
        answer_message_box(IDOK)
        keys_in(PICKER[1], "Escape")
        wait_until(lambda: not windows_of_class(PICKER[0]), "picker cancelled")
        self.assertEqual(self.program_list_file(), written)
        self.assertEqual(self.program_list_file().count(KAKAO[0].encode()), 1)
        self.quit_ostrel(program)

    def test_the_title_box_offers_the_titles_on_the_screen_and_takes_a_picked_one(self):
        self.open_window(*KAKAO)
        self.open_window(*PLAYER)
        self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()
        click(control(settings.hwnd, "추가", "Button", 1))  # beside the title list
        dialog = wait_until(lambda: shown(TITLE_DIALOG), "title dialog")[0]
        box = control(dialog.hwnd, cls="ComboBox")
        offered = wprobe("combo-items", hex(box.hwnd)).splitlines()
        self.assertIn(KAKAO[2], offered)
        self.assertIn(PLAYER[2], offered)
        self.assertEqual(len(offered), len(set(offered)), "each title once")
        self.assertFalse([t for t in offered if "Glimra" in t or "(-_-)" in t],
                         f"Glimra's own windows offered: {offered}")

        # Down in the box walks the offered titles; Enter adds the one shown.
        keys_in(dialog.title, "Down")
        picked = wait_until(lambda: control(dialog.hwnd, cls="Edit").text, "a title picked")
        self.assertIn(picked, offered)
        keys_in(dialog.title, "Return")
        wait_until(lambda: not windows_of_class(TITLE_DIALOG), "title dialog closed")
        click(control(settings.hwnd, "닫기", "Button"))
        titles = self.data / "Ostrel060217.dat"
        wait_until(lambda: titles.is_file() and picked.encode("cp949") in titles.read_bytes(),
                   "the picked title in the title list file")


if __name__ == "__main__":
    unittest.main()
