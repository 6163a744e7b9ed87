"""The settings window from the outside: its pages, its controls bound to the options, the user
lists with their dialogs and files, and a hide that starts a program."""

import time
import unittest

from harness import (BM_CLICK, TCM_SETCURFOCUS, WM_COMMAND, OstrelTestCase, answer_message_box,
                     click, click_and_wait, control, control_now, controls_of, list_windows, message_box_text,
                     post_close, press_key_in, read_options, set_text, wait_until, window_states,
                     windows_of_class, windows_path, wprobe)

BYSTANDER = ("bystander.exe", "Notepad", "bystander-e2e")
CHAT = ("msnmsgr.exe", "IMWindowClass", "chat-msn")
PLAYER = ("kmplayer.exe", "KMPlayerWnd", "movie.avi - player")
MEMO = ("memo.exe", "Notepad", "memo-e2e")

FIRST_RUN_DONE = {"BeforeExcute": "1"}
FIND_TITLE = "실행할 파일명, 파일들, 아무거나 선택해주세요"
IDOK = 1


class SettingsTest(OstrelTestCase):
    def open_at(self, window, pos):
        exe, cls, title = window
        return self.open_window(exe, cls, title, pos=pos)[1]

    def wait_visible(self, hwnd, visible, what):
        def reached():
            state = window_states([hwnd]).get(hwnd)
            if state is None:
                raise AssertionError(f"{what}: window gone")
            return state.visible == visible

        wait_until(reached, what)

    def select_page(self, settings, index):
        tabs = control(settings.hwnd, cls="SysTabControl32")
        wprobe("post", hex(tabs.hwnd), hex(TCM_SETCURFOCUS), str(index), "0")

    def close_settings(self, settings):
        click(control(settings.hwnd, "닫기", "Button"))
        wait_until(lambda: not window_states([settings.hwnd])[settings.hwnd].visible,
                   "settings window hidden")

    def file_dialog(self):
        """The open-file dialog of Ostrel, once it is up."""
        def up():
            return [w for w in list_windows() if w.cls == "#32770" and w.visible
                    and w.title not in ("알림말",)]

        return wait_until(up, "open-file dialog")[0]

    def answer_file_dialog(self, path):
        """Types a full path into the dialog's file name box and confirms it; returns the
        dialog's title."""
        dialog = self.file_dialog()
        edits = [c for c in controls_of(dialog.hwnd) if c.cls.lower() == "edit" and c.visible]
        self.assertTrue(edits, "no file name box in the open-file dialog")
        set_text(edits[0], windows_path(path))
        wprobe("post", hex(dialog.hwnd), hex(WM_COMMAND), str(IDOK), "0")
        wait_until(lambda: dialog.hwnd not in window_states([dialog.hwnd]) or
                   not window_states([dialog.hwnd])[dialog.hwnd].visible, "file dialog closed")
        return dialog.title

    def test_pages_open_and_the_active_page_stays_across_closing(self):
        self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()
        self.assertTrue(control(settings.hwnd, "메신저 채팅창 감추기 -", "Button").visible)
        self.assertEqual(control(settings.hwnd, cls="ComboBox").text, "F8")
        pages = [(1, "미니 채팅"), (2, "윈도우 시작시 자동 실행(&A)"),
                 (3, "이 프로그램은 곤란한 상황(?) 을 슬기롭게(?) 대처하기"), (2, None)]
        for index, text in pages:
            self.select_page(settings, index)
            if text:
                wait_until(lambda: control(settings.hwnd, text).visible, f"page {index} shown")
        self.assertFalse(control(settings.hwnd, "메신저 채팅창 감추기 -", "Button").visible)

        self.close_settings(settings)
        settings = self.open_settings()
        self.assertTrue(control(settings.hwnd, "윈도우 시작시 자동 실행(&A)").visible)

    def test_keys_move_between_the_controls_of_a_page(self):
        self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()
        self.select_page(settings, 2)
        box = control(settings.hwnd, "윈도우 시작시 자동 실행(&A)", "Button")
        wait_until(lambda: control_now(settings.hwnd, box).visible, "environment page shown")
        checked = box.check
        press_key_in(settings.title, "alt+a")  # the box's accelerator
        wait_until(lambda: control_now(settings.hwnd, box).check != checked, "Alt+A toggles the box")
        press_key_in(settings.title, "space")  # the box has the focus now
        wait_until(lambda: control_now(settings.hwnd, box).check == checked, "Space toggles it back")

    def test_enabling_follows_the_boxes(self):
        self.start_ostrel({**FIRST_RUN_DONE, "Check_exename": "0"})
        settings = self.open_settings()
        add, delete = (control(settings.hwnd, "추가", "Button", 0),
                       control(settings.hwnd, "삭제", "Button", 0))
        title_add = control(settings.hwnd, "추가", "Button", 1)
        chat_only = control(settings.hwnd, "채팅창 감추기", "Button")
        self.assertEqual([add.enabled, delete.enabled, title_add.enabled], [False, False, True])

        click(control(settings.hwnd, "지정 프로그램 감추기", "Button"))
        wait_until(lambda: control_now(settings.hwnd, add).enabled, "program list buttons on")
        self.assertTrue(control_now(settings.hwnd, delete).enabled)

        click(control(settings.hwnd, "메신저 채팅창 감추기 -", "Button"))
        wait_until(lambda: not control_now(settings.hwnd, chat_only).enabled, "chat radios off")
        click_and_wait(control(settings.hwnd, "동영상 플레이어 감추기", "Button"))
        self.assertFalse(control_now(settings.hwnd, chat_only).enabled)

    def test_a_click_on_a_box_changes_what_the_next_F8_hides(self):
        self.open_at(BYSTANDER, (700, 600))
        chat = self.open_at(CHAT, (40, 60))
        player = self.open_at(PLAYER, (300, 60))
        self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()
        click(control(settings.hwnd, "동영상 플레이어 감추기", "Button"))
        wait_until(lambda: control(settings.hwnd, "동영상 플레이어 감추기").check == 0,
                   "player box unchecked")
        self.close_settings(settings)

        press_key_in(BYSTANDER[2], "F8")
        self.wait_visible(chat, False, "chat window hidden")
        time.sleep(1)
        self.assertTrue(window_states([player])[player].visible, "player left alone")
        press_key_in(BYSTANDER[2], "F8")
        self.wait_visible(chat, True, "chat window shown again")

    def test_closing_writes_the_options_and_both_lists(self):
        program = self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()
        click(control(settings.hwnd, "메신저 채팅창 감추기 -", "Button"))
        click(control(settings.hwnd, "웹사이트 이동", "Button"))
        edits = [c for c in controls_of(settings.hwnd) if c.cls.lower() == "edit"]
        set_text(edits[0], "http://www.example.com/ 한글")
        post_close(settings.hwnd)  # the close box
        options = wait_until(lambda: (o := read_options(self.data)).get("Check_Messenger") == "0"
                             and o, "options written")
        self.assertEqual(options["HideState"], "1")
        self.assertEqual(options["HideState_web"], "http://www.example.com/ 한글")
        for name in ("Ostrel060216.dat", "Ostrel060217.dat"):
            self.assertTrue((self.data / name).is_file(), name)
        self.assertFalse(window_states([settings.hwnd])[settings.hwnd].visible)
        self.assertTrue(program.running())
        self.assertTrue(windows_of_class("Tfrm_temp"))

    def test_delete_without_selection_warns(self):
        self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()
        click(control(settings.hwnd, "삭제", "Button", 1))
        self.assertEqual(message_box_text(), "먼저, 리스트에서 삭제할 항목을 선택하셔야 합니다.")
        answer_message_box(IDOK)

    def test_find_then_add_a_program_that_F8_then_hides(self):
        self.open_at(BYSTANDER, (700, 600))
        memo = self.open_at(MEMO, (40, 60))
        started = self.program_copy("testwin.exe", "started.exe")
        program = self.start_ostrel({**FIRST_RUN_DONE, "Check_exename": "1"})
        settings = self.open_settings()

        click(control(settings.hwnd, "찾기", "Button"))
        self.assertEqual(self.answer_file_dialog(started), FIND_TITLE)
        edits = [c for c in controls_of(settings.hwnd) if c.cls.lower() == "edit"]
        self.assertEqual(edits[1].text, windows_path(started))

        click(control(settings.hwnd, "추가", "Button", 0))
        # The dialog keeps the title the program picker gave it.
        self.assertEqual(self.answer_file_dialog(self.scratch / "programs" / MEMO[0]), FIND_TITLE)
        # The program list file follows an add at once.
        wait_until(lambda: (self.data / "Ostrel060216.dat").is_file() and
                   b"memo.exe" in (self.data / "Ostrel060216.dat").read_bytes(),
                   "program list written")
        self.close_settings(settings)

        for run in ("added", "loaded at the next start"):
            press_key_in(BYSTANDER[2], "F8")
            self.wait_visible(memo, False, f"memo hidden by the program list ({run})")
            press_key_in(BYSTANDER[2], "F8")
            self.wait_visible(memo, True, f"memo shown again ({run})")
            if run == "added":
                self.quit_ostrel(program)
                program = self.start_ostrel(install=self.scratch / "app")

    def test_a_hide_starts_the_program_of_Edit2(self):
        self.open_at(BYSTANDER, (700, 600))
        started = self.program_copy("testwin.exe", "started.exe")
        self.start_ostrel({**FIRST_RUN_DONE, "HideState": "2",
                           "HideState_pro": windows_path(started)})
        press_key_in(BYSTANDER[2], "F8")
        window = wait_until(lambda: windows_of_class("TestwinStarted"), "started program's window")
        # Ostrel started it, so the harness does not know it: it must not outlive the test.
        post_close(window[0].hwnd)
        self.assertEqual(window[0].title, "started.exe")


if __name__ == "__main__":
    unittest.main()
