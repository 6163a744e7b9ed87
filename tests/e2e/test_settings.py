"""The settings window from the outside: its pages, its controls bound to the options, the user
lists with their dialogs and files, and a hide that starts a program."""

import struct
import time
import unittest

from harness import (BM_CLICK, TCM_SETCURFOCUS, WM_COMMAND, OstrelTestCase, answer_message_box,
                     click, click_and_wait, control, control_now, controls_of, list_windows, message_box_text,
                     post_close, press_key_in, read_options, set_text, wait_until, window_states,
                     windows_of_class, windows_path, wprobe, xdotool)

BYSTANDER = ("bystander.exe", "Notepad", "bystander-e2e")
CHAT = ("msnmsgr.exe", "IMWindowClass", "chat-msn")
PLAYER = ("kmplayer.exe", "KMPlayerWnd", "movie.avi - player")
MEMO = ("memo.exe", "Notepad", "memo-e2e")

FIRST_RUN_DONE = {"BeforeExcute": "1"}
LVM_ENSUREVISIBLE = 0x1013
WS_EX_CLIENTEDGE = 0x200
FIND_TITLE = "실행할 파일명, 파일들, 아무거나 선택해주세요"
IDOK = 1
CHAT_NICK_ID = 1104  # the chat page's nick box


def title_list_file(captions):
    """A title list file as the list-file writer lays it out, with only the items' property:
    what the reader takes from any earlier file."""
    block = b"".join(struct.pack("<iiiii", 7, -1, -1, 0, 0) + bytes([len(c)]) + c.encode("cp949")
                     for c in captions)
    block = struct.pack("<ii", 8 + len(block), len(captions)) + block

    def short(text):
        return bytes([len(text)]) + text.encode("ascii")

    stream = (b"TPF0" + short("TListView") + short("TitleList") + short("Items.Data") + b"\x0a" +
              struct.pack("<i", len(block)) + block + b"\x00\x00")
    return (b"\xff" + struct.pack("<H", 10) + b"TLISTVIEW\x00" + struct.pack("<H", 0x1030) +
            struct.pack("<i", len(stream)) + stream)


def list_view_state(hwnd):
    """(item count, top visible item, selected items, extended style) of a list view."""
    count, top, selected, style = wprobe("list-view", hex(hwnd)).rstrip("\n").split("\t")
    return int(count), int(top), [int(i) for i in selected.split(",") if i], int(style, 16)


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

    def browse_from_the_picker(self, settings):
        """The program list's add, then the picker's way to the open-file dialog; returns the
        picker, which closes once the dialog has given a file."""
        click(control(settings.hwnd, "추가", "Button", 0))
        picker = wait_until(lambda: [w for w in windows_of_class("Tfrm_ProgramPick") if w.visible],
                            "program picker")[0]
        click(control(picker.hwnd, "찾아보기...", "Button"))
        return picker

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
        pages = [(1, "체크한 프로그램은 알림 창까지 모든 창을 감춥니다."), (2, "미니 채팅"),
                 (3, "윈도우 시작시 자동 실행(&A)"),
                 (4, "이 프로그램은 곤란한 상황(?) 을 슬기롭게(?) 대처하기"), (3, None)]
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
        self.select_page(settings, 3)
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
        # The lists are written after the options.
        for name in ("Ostrel060216.dat", "Ostrel060217.dat"):
            wait_until(lambda: (self.data / name).is_file(), name)
        self.assertFalse(window_states([settings.hwnd])[settings.hwnd].visible)
        self.assertTrue(program.running())
        self.assertTrue(windows_of_class("Tfrm_temp"))

    def test_the_chat_nick_is_shown_once_loaded_and_written_back_at_every_close(self):
        self.start_ostrel({"ChatNick": "나그네"})
        settings = self.open_settings()
        self.select_page(settings, 2)
        nick = control(settings.hwnd, cls="Edit", ident=CHAT_NICK_ID)
        wait_until(lambda: control_now(settings.hwnd, nick).visible, "chat page shown")
        self.assertEqual(nick.text, "나그네")
        set_text(nick, "김철수")
        post_close(settings.hwnd)  # the close box
        wait_until(lambda: read_options(self.data).get("ChatNick") == "김철수", "nick written")

    def test_a_delete_keeps_the_other_selected_items_and_the_scroll_position(self):
        (self.data / "Ostrel060217.dat").write_bytes(title_list_file([f"word {i}" for i in range(10)]))
        self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()
        lists = [c for c in controls_of(settings.hwnd) if c.cls == "SysListView32"]
        self.assertEqual(len(lists), 2)
        for user_list in lists:
            self.assertFalse(list_view_state(user_list.hwnd)[3] & WS_EX_CLIENTEDGE, "sunken edge")
        titles = lists[1].hwnd
        wait_until(lambda: list_view_state(titles)[0] == 10, "title list loaded")
        wprobe("list-view-select", hex(titles), "1,6,8")
        # Scrolled down and back up so that item 3 is the top one: not at either end.
        for item in (9, 3):
            wprobe("post", hex(titles), hex(LVM_ENSUREVISIBLE), str(item), "0")
        wait_until(lambda: list_view_state(titles)[1] == 3, "title list scrolled")

        click(control(settings.hwnd, "삭제", "Button", 1))
        wait_until(lambda: list_view_state(titles)[0] == 9, "first selected item deleted")
        count, top, selected, _ = list_view_state(titles)
        self.assertEqual(selected, [5, 7])
        self.assertEqual(top, 3)
        self.close_settings(settings)
        self.assertNotIn(b"word 1", (self.data / "Ostrel060217.dat").read_bytes())

    def test_an_address_that_will_not_be_opened_is_told_once(self):
        self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()
        edit = [c for c in controls_of(settings.hwnd) if c.cls.lower() == "edit"][0]
        # A bare host name is opened: nothing to tell.
        set_text(edit, "naver.com")
        self.close_settings(settings)
        self.assertEqual(read_options(self.data)["HideState_web"], "naver.com")

        settings = self.open_settings()
        set_text(edit, "naver")
        post_close(settings.hwnd)
        text = message_box_text("Glimra")
        self.assertIn("주소: naver\r\n", text)
        answer_message_box(IDOK, "Glimra")
        # The close goes on; the address is kept as typed.
        wait_until(lambda: read_options(self.data)["HideState_web"] == "naver", "options written")
        self.assertFalse(window_states([settings.hwnd])[settings.hwnd].visible)

        settings = self.open_settings()
        self.close_settings(settings)

    def test_leaving_the_address_field_tells_about_a_refused_address(self):
        self.start_ostrel(FIRST_RUN_DONE)
        settings = self.open_settings()
        edit = [c for c in controls_of(settings.hwnd) if c.cls.lower() == "edit"][0]
        set_text(edit, "C:\\Windows\\notepad.exe")

        def click_at(ctl):
            left, top, right, bottom = ctl.rect
            xdotool("mousemove", str((left + right) // 2), str((top + bottom) // 2), "click", "1")

        # Nothing stands in the way of typing in the field; going to another control brings the
        # message.
        click_at(edit)
        xdotool("key", "End")
        xdotool("type", "x")
        wait_until(lambda: control_now(settings.hwnd, edit).text == "C:\\Windows\\notepad.exex",
                   "typed into the field")
        click_at(control(settings.hwnd, "창만 감춤", "Button"))
        self.assertIn("주소: C:\\Windows\\notepad.exex\r\n", message_box_text("Glimra"))
        answer_message_box(IDOK, "Glimra")
        # Told once: the close after it asks nothing.
        self.close_settings(settings)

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

        self.browse_from_the_picker(settings)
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

    def test_the_open_file_dialog_goes_down_with_the_window_and_still_picks_after_the_show(self):
        self.open_at(BYSTANDER, (700, 600))
        self.start_ostrel({**FIRST_RUN_DONE, "Check_exename": "1"})
        settings = self.open_settings()
        picker = self.browse_from_the_picker(settings)
        dialog = self.file_dialog()

        def ours_shown():
            return {w.hwnd for w in list_windows() if w.pid == settings.pid and w.visible}

        before = ours_shown()
        self.assertTrue({settings.hwnd, picker.hwnd, dialog.hwnd} <= before)
        press_key_in(BYSTANDER[2], "F8")
        wait_until(lambda: not ours_shown(),
                   lambda: f"none of Ostrel's windows on the screen (still {ours_shown()})")
        press_key_in(BYSTANDER[2], "F8")
        wait_until(lambda: ours_shown() == before, "Ostrel's windows back")

        self.answer_file_dialog(self.scratch / "programs" / MEMO[0])
        wait_until(lambda: (self.data / "Ostrel060216.dat").is_file() and
                   b"memo.exe" in (self.data / "Ostrel060216.dat").read_bytes(),
                   "program added after the show")

    def test_a_window_shown_by_another_program_has_its_controls(self):
        # Shown maximized or by a move, the window is told of its showing only by the move.
        for folder, show in [("maximized", ("show", "maximize")), ("moved", ("show-by-move",))]:
            with self.subTest(folder):
                program = self.start_ostrel(FIRST_RUN_DONE, folder=folder)
                main = program.main_window
                self.assertEqual(controls_of(main.hwnd), [], "no controls before a showing")
                wprobe(show[0], hex(main.hwnd), *show[1:])
                self.assertTrue(control(main.hwnd, "메신저 채팅창 감추기 -", "Button").visible)
                # Opened from the tray, the same window with the same controls.
                self.close_settings(main)
                settings = self.open_settings()
                self.assertTrue(control(settings.hwnd, "메신저 채팅창 감추기 -", "Button").visible)
                self.quit_ostrel(program)


if __name__ == "__main__":
    unittest.main()
