"""The tray host's notices from the outside: the notice of the first start, shown once and marked
as seen before the user closes it, and the help window of the tray menu."""

import time
import unittest

from harness import (OstrelTestCase, child_windows, click_button, read_options, wait_until,
                     window_text, windows_of_class, wprobe, wprobe_run)

NOTICE_TITLE = "Glimra 처음 시작 알림"
HELP_HEADINGS = [" 1. 라이센스 ------------------",
                 " 2. Glimra 프로그램이란? ------------------",
                 " 3. 기본 사용법 ------------------",
                 " 4. 프로그램 지원 ------------------"]
WM_COMMAND = 0x0111
HELP_ITEM = 103  # "도움말.." of the tray menu
VK_F8, VK_F9 = 0x77, 0x78


def shown(cls):
    return [w for w in windows_of_class(cls) if w.visible]


def tray_host():
    return wait_until(lambda: windows_of_class("TGlimraTrayIconHost"), "tray icon host")[0]


def choose_help_item():
    wprobe("post", hex(tray_host().hwnd), hex(WM_COMMAND), str(HELP_ITEM), "0")


class FirstRunNoticeTest(OstrelTestCase):
    def wait_notice(self):
        return wait_until(lambda: shown("Tfrm_HotInfo"), "notice of the first start")[0]

    def assert_no_notice(self, hotkey):
        """The settings window's start step, which binds the hotkey, runs at the same first turn
        of the message loop as the tray host's; once the key is held, a notice would be up."""
        wait_until(lambda: wprobe_run("hotkey-held", str(hotkey)).returncode == 0,
                   "hotkey bound by the start step")
        for _ in range(4):
            self.assertEqual(windows_of_class("Tfrm_HotInfo"), [])
            time.sleep(0.3)

    def test_the_first_start_shows_the_notice_once(self):
        # F9 configured: the notice names F8 all the same.
        program = self.start_ostrel({"cboHotkey1": "77"}, first_run_seen=False)
        notice = self.wait_notice()
        self.assertEqual(notice.title, NOTICE_TITLE)
        self.assertEqual(read_options(self.data).get("BeforeExcute"), "1",
                         "marked as seen while the notice is still open")
        texts = [c.text for c in child_windows(notice.hwnd)]
        self.assertIn("F8", texts)
        self.assertNotIn("F9", " ".join(texts))

        # The tray answers while the notice waits for the user.
        self.open_settings()
        self.assertTrue(shown("Tfrm_HotInfo"))
        click_button(notice.hwnd, "닫기")
        wait_until(lambda: not windows_of_class("Tfrm_HotInfo"), "notice closed and gone")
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
        notice = self.wait_notice()
        choose_help_item()
        wait_until(lambda: shown("Tfrm_info"), "help window over the notice")
        click_button(notice.hwnd, "닫기")
        wait_until(lambda: not shown("Tfrm_HotInfo"), "notice out of sight, help still open")
        self.assertTrue(shown("Tfrm_info"))
        click_button(shown("Tfrm_info")[0].hwnd, "닫기")
        wait_until(lambda: not windows_of_class("Tfrm_info") and
                   not windows_of_class("Tfrm_HotInfo"), "both gone")
        self.quit_ostrel(program)


class HelpWindowTest(OstrelTestCase):
    def test_help_item_opens_the_help_once_and_its_button_closes_it(self):
        program = self.start_ostrel()
        choose_help_item()
        help_window = wait_until(lambda: shown("Tfrm_info"), "help window")[0]
        self.assertEqual(help_window.title, "정보")

        children = child_windows(help_window.hwnd)
        texts = [c.text for c in children]
        self.assertIn("Glimra v1.7", texts)
        self.assertIn("www.glimra.co.kr", texts)
        memo = [c for c in children if c.cls.lower() == "edit"]
        self.assertEqual(len(memo), 1)
        lines = window_text(memo[0].hwnd).split("\r\n")
        headings = [line for line in lines if line.endswith(" ------------------")]
        self.assertEqual(headings, HELP_HEADINGS)
        self.assertIn("    [설정 화면 설명]", lines)
        self.assertTrue(any("http://www.glimra.co.kr" in line for line in lines))

        # Chosen again while open: the same window, not a second one.
        choose_help_item()
        time.sleep(1)
        self.assertEqual(len(windows_of_class("Tfrm_info")), 1)

        click_button(help_window.hwnd, "닫기")
        wait_until(lambda: not windows_of_class("Tfrm_info"), "help window closed and gone")
        self.assertTrue(program.running())
        self.quit_ostrel(program)


if __name__ == "__main__":
    unittest.main()
