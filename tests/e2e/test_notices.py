"""The notices and help windows from the outside: the notice of the first start, shown once and
marked as seen before the user closes it; the help window of the tray menu; and the small windows
that the settings window opens (the title-word dialog, the two illustrations)."""

import time
import unittest

from harness import (WM_COMMAND, OstrelTestCase, answer_message_box, click, control, controls_of,
                     held_trigger_keys, list_windows, message_box_text, press_key_in,
                     read_options, set_text, wait_until, window_text, windows_of_class, wprobe)

NOTICE_TITLE = "Glimra 처음 시작 알림"
HELP_HEADINGS = [" 1. 라이센스 ------------------",
                 " 2. Glimra 프로그램이란? ------------------",
                 " 3. 기본 사용법 ------------------",
                 " 4. 프로그램 지원 ------------------"]
HELP_ITEM = 103  # "도움말.." of the tray menu
VK_F8, VK_F9 = 0x77, 0x78
WM_LBUTTONDOWN, WM_LBUTTONUP = 0x0201, 0x0202
IDOK = 1
WS_DISABLED = 0x08000000
BYSTANDER_TITLE = "memo-own-windows"


def shown(cls):
    return [w for w in windows_of_class(cls) if w.visible]


def wait_shown(cls, what):
    return wait_until(lambda: shown(cls), what)[0]


def visible_windows_of(pid):
    """The handles of the process's visible top-level windows."""
    return {w.hwnd for w in list_windows() if w.pid == pid and w.visible}


def disabled(hwnd):
    return bool(int(wprobe("style", hex(hwnd)).split()[0], 16) & WS_DISABLED)


class OwnWindowsTestCase(OstrelTestCase):
    """F8 with the program's own windows among the targets (the default)."""

    def setUp(self):
        super().setUp()
        # The key goes to a window of another program, which stays on the screen.
        self.open_window("memo.exe", "Notepad", BYSTANDER_TITLE, pos=(700, 600))

    def hide_and_show_again(self, pid):
        """Presses F8 twice; between the two, no window of the process may be on the screen.
        Returns the windows that were up before, once they are all back."""
        before = visible_windows_of(pid)
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: not visible_windows_of(pid),
                   lambda: f"no window of Ostrel's on the screen (still {visible_windows_of(pid)})")
        # Nothing comes up while hidden: not at once, and not a moment later.
        for _ in range(3):
            self.assertEqual(visible_windows_of(pid), set(), "a window of Ostrel's came up")
            time.sleep(0.5)
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: visible_windows_of(pid) == before,
                   lambda: f"Ostrel's windows back (were {before}, are {visible_windows_of(pid)})")
        return before


def choose_help_item(wait_handled=False):
    """The tray menu's help item; with wait_handled, returns once the tray has handled it (only
    while a help window is open already: the first one is modal and holds up the answer)."""
    host = wait_until(lambda: windows_of_class("TGlimraTrayIconHost"), "tray icon host")[0]
    wprobe("send" if wait_handled else "post", hex(host.hwnd), hex(WM_COMMAND), str(HELP_ITEM),
           "0")


def close_with_button(window, caption="닫기"):
    click(control(window.hwnd, caption, "Button"))
    wait_until(lambda: not windows_of_class(window.cls), f"{window.title!r} closed and gone")


def click_label(label):
    """What a mouse click on a link label does."""
    wprobe("post", hex(label.hwnd), hex(WM_LBUTTONDOWN), "1", "0")
    wprobe("post", hex(label.hwnd), hex(WM_LBUTTONUP), "0", "0")


class FirstRunNoticeTest(OstrelTestCase):
    def assert_no_notice(self, hotkey):
        """start_ostrel has waited for the tray host's start step, which makes the notice when
        one is due; the settings window's step has bound the configured key by then."""
        self.assertEqual(held_trigger_keys(), [(hotkey, 0)])
        self.assertEqual(windows_of_class("Tfrm_HotInfo"), [])

    def test_the_first_start_shows_the_notice_once(self):
        # F9 configured: the notice names F8 all the same.
        program = self.start_ostrel({"cboHotkey1": "77"}, first_run_seen=False)
        notice = wait_shown("Tfrm_HotInfo", "notice of the first start")
        self.assertEqual(notice.title, NOTICE_TITLE)
        self.assertEqual(read_options(self.data).get("BeforeExcute"), "1",
                         "marked as seen while the notice is still open")
        texts = [c.text for c in controls_of(notice.hwnd)]
        self.assertIn("F8", texts)
        self.assertNotIn("F9", " ".join(texts))

        # The tray answers while the notice waits for the user.
        self.open_settings()
        self.assertTrue(shown("Tfrm_HotInfo"))
        close_with_button(notice)
        self.quit_ostrel(program)

        program = self.start_ostrel(folder="again", first_run_seen=False)
        self.assert_no_notice(VK_F9)
        self.quit_ostrel(program)

    def test_any_value_but_zero_means_seen(self):
        program = self.start_ostrel({"BeforeExcute": "2"}, first_run_seen=False)
        self.assert_no_notice(VK_F8)
        self.assertEqual(read_options(self.data).get("BeforeExcute"), "2")
        self.quit_ostrel(program)

    def test_notice_closed_under_the_help_window_goes_at_once(self):
        program = self.start_ostrel(first_run_seen=False)
        notice = wait_shown("Tfrm_HotInfo", "notice of the first start")
        choose_help_item()
        help_window = wait_shown("Tfrm_info", "help window over the notice")
        click(control(notice.hwnd, "닫기", "Button"))
        wait_until(lambda: not shown("Tfrm_HotInfo"), "notice out of sight, help still open")
        self.assertTrue(shown("Tfrm_info"))
        close_with_button(help_window)
        self.assertEqual(windows_of_class("Tfrm_HotInfo"), [])
        self.quit_ostrel(program)


class NoticeUnderTheKeyTest(OwnWindowsTestCase):
    def test_the_notice_of_the_first_start_goes_down_with_the_rest_and_comes_back(self):
        program = self.start_ostrel(first_run_seen=False)
        notice = wait_shown("Tfrm_HotInfo", "notice of the first start")
        self.open_settings()
        self.assertIn(notice.hwnd, self.hide_and_show_again(notice.pid))
        close_with_button(notice)
        self.assertTrue(program.running())


class HelpWindowTest(OstrelTestCase):
    def test_help_item_opens_the_help_once_and_its_button_closes_it(self):
        program = self.start_ostrel()
        choose_help_item()
        help_window = wait_shown("Tfrm_info", "help window")
        self.assertEqual(help_window.title, "정보")

        controls = controls_of(help_window.hwnd)
        texts = [c.text for c in controls]
        self.assertIn("Glimra v1.7", texts)
        self.assertIn("www.glimra.co.kr", texts)
        memo = [c for c in controls if c.cls.lower() == "edit"]
        self.assertEqual(len(memo), 1)
        lines = window_text(memo[0].hwnd).split("\r\n")
        headings = [line for line in lines if line.endswith(" ------------------")]
        self.assertEqual(headings, HELP_HEADINGS)
        self.assertIn("    [설정 화면 설명]", lines)
        self.assertTrue(any("http://www.glimra.co.kr" in line for line in lines))

        # Chosen again while open: the same window, not a second one.
        choose_help_item(wait_handled=True)
        self.assertEqual(len(windows_of_class("Tfrm_info")), 1)

        close_with_button(help_window)
        self.assertTrue(program.running())
        self.quit_ostrel(program)


class SettingsWindowsTest(OstrelTestCase):
    def test_a_title_word_is_added_as_typed_and_blanks_are_refused(self):
        self.start_ostrel()
        settings = self.open_settings()
        click(control(settings.hwnd, "추가", "Button", 1))  # beside the title list
        dialog = wait_shown("Tfrm_TitleAdd", "title dialog")
        self.assertEqual(dialog.title, "감추고 싶은 윈도우 타이틀 추가")
        word = control(dialog.hwnd, cls="Edit")

        set_text(word, "   ")
        click(control(dialog.hwnd, "추가..", "Button"))
        self.assertEqual(message_box_text(), "타이틀 문자열을 입력해 주세요")
        answer_message_box(IDOK)
        self.assertTrue(shown("Tfrm_TitleAdd"), "stays open after the warning")

        set_text(word, " 뉴스 ")
        click(control(dialog.hwnd, "추가..", "Button"))
        wait_until(lambda: not windows_of_class("Tfrm_TitleAdd"), "title dialog closed and gone")
        # The title list reaches its file when the settings window closes.
        click(control(settings.hwnd, "닫기", "Button"))
        titles = self.data / "Ostrel060217.dat"
        wait_until(lambda: titles.is_file() and " 뉴스 ".encode("cp949") in titles.read_bytes(),
                   "title word, blanks kept, in the title list file")

    def test_the_explanation_labels_open_their_windows(self):
        self.start_ostrel()
        settings = self.open_settings()
        for nth, cls, title in [(0, "Tfrm_info1", "설명"), (1, "Tfrm_Info2", "마우스 좌표 감지 설명")]:
            with self.subTest(title):
                click_label(control(settings.hwnd, "설명보기", nth=nth))
                window = wait_shown(cls, title)
                self.assertEqual(window.title, title)
                close_with_button(window)


class DialogsUnderTheKeyTest(OwnWindowsTestCase):
    def test_the_title_dialog_and_its_warning_go_down_and_come_back_still_modal(self):
        self.start_ostrel()
        settings = self.open_settings()
        click(control(settings.hwnd, "추가", "Button", 1))  # beside the title list
        dialog = wait_shown("Tfrm_TitleAdd", "title dialog")
        click(control(dialog.hwnd, "추가..", "Button"))  # nothing typed: the warning
        self.assertEqual(message_box_text(), "타이틀 문자열을 입력해 주세요")

        back = self.hide_and_show_again(settings.pid)
        self.assertTrue({settings.hwnd, dialog.hwnd} <= back)
        self.assertTrue(disabled(settings.hwnd), "the settings window still waits for its dialog")
        self.assertTrue(disabled(dialog.hwnd), "the dialog still waits for its warning")

        answer_message_box(IDOK)
        wait_until(lambda: not disabled(dialog.hwnd), "the dialog usable again")
        set_text(control(dialog.hwnd, cls="Edit"), "뉴스")
        click(control(dialog.hwnd, "추가..", "Button"))
        wait_until(lambda: not windows_of_class("Tfrm_TitleAdd"), "title dialog closed and gone")
        self.assertFalse(disabled(settings.hwnd))


if __name__ == "__main__":
    unittest.main()
