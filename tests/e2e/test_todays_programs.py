"""Today's programs from the outside: stand-ins named like them hidden by the trigger key as their
boxes say, the settings page that holds the boxes, and a trigger key with Alt beside Ctrl where
another program holds the key alone.
"""

import unittest

from harness import (TCM_SETCURFOCUS, click_and_wait, control, function_keys_as_on_windows,
                     held_trigger_keys, press_key_in, wait_until, wprobe, xdotool)
from test_engine import BYSTANDER, EngineTest
from test_trust_hotkey import VK_F8, focus_x_window

# name -> (exe, class, title) of stand-ins named like today's programs.
MESSENGER = ("KakaoTalk.exe", "EVA_Window_Dblclk", "카카오톡")
PLAYER = ("PotPlayerMini64.exe", "PotPlayer64", "clip.mp4 - 팟플레이어")
BROWSER = ("chrome.exe", "Chrome_WidgetWin_1", "뉴스 - Chrome")

# The boxes' captions begin with blanks that their icons cover.
ICON_BLANKS = "      "
SHOWN_AS = ["카카오톡", "라인", "텔레그램", "디스코드", "슬랙", "팀즈", "팟플레이어", "VLC", "스포티파이",
            "크롬", "엣지", "웨일", "파이어폭스"]
PAGE_INDEX = 1

# The system's modifier bits, as the hotkey window shows them.
MOD_ALT, MOD_CONTROL = 0x1, 0x2


class TodaysProgramsTest(EngineTest):
    def open_stand_ins(self, *kinds):
        return {kind[0]: self.open_window(*kind, pos=(60 + 170 * i, 80 + 60 * i))[1]
                for i, kind in enumerate(kinds)}

    def test_a_fresh_install_hides_todays_messenger_and_player_but_no_browser(self):
        self.open_bystander()
        hidden = self.open_stand_ins(MESSENGER, PLAYER)
        browser = self.open_stand_ins(BROWSER)
        self.start_ostrel()

        self.press_hotkey()
        self.wait_states(hidden, False, "messenger and player hidden by F8")
        self.assert_quiet(browser, True)
        saved = self.wait_options_saved()
        for key, value in [("Check_KakaoTalk", "1"), ("Check_PotPlayer", "1"),
                           ("Check_Chrome", "0"), ("chkAlt1", "0"), ("chkShift1", "0")]:
            self.assertEqual(saved.get(key), value, key)

        self.press_hotkey()
        self.wait_states(hidden, True, "messenger and player back after the second F8")

    def test_the_page_lists_every_program_and_a_tick_decides_the_next_hide(self):
        self.open_bystander()
        browser = self.open_stand_ins(BROWSER)
        self.start_ostrel()
        settings = self.open_settings()
        tabs = control(settings.hwnd, cls="SysTabControl32")
        wprobe("post", hex(tabs.hwnd), hex(TCM_SETCURFOCUS), str(PAGE_INDEX), "0")
        for name in SHOWN_AS:
            with self.subTest(name):
                box = control(settings.hwnd, ICON_BLANKS + name, "Button")
                wait_until(lambda: control(settings.hwnd, ICON_BLANKS + name).visible,
                           f"{name} shown on the page")
                self.assertEqual(box.check, 1 if name not in ("크롬", "엣지", "웨일", "파이어폭스")
                                 else 0)
        click_and_wait(control(settings.hwnd, ICON_BLANKS + "크롬", "Button"))
        wait_until(lambda: control(settings.hwnd, ICON_BLANKS + "크롬").check == 1,
                   "browser box ticked")

        self.press_hotkey()
        self.wait_states(browser, False, "the ticked browser hidden by F8")
        self.assertEqual(self.wait_options_saved().get("Check_Chrome"), "1")
        self.press_hotkey()
        self.wait_states(browser, True, "the browser back after the second F8")

    def test_ctrl_alt_F8_is_taken_where_another_program_holds_F8_alone(self):
        holder = self.start(self.program_copy("testwin.exe", "holder.exe"), "--hotkey",
                            str(VK_F8))
        holder.wait_line("READY")
        self.open_bystander()
        hidden = self.open_stand_ins(MESSENGER)
        self.start_ostrel({"chkCtrl1": "1", "chkAlt1": "1"})
        wait_until(lambda: (VK_F8, MOD_CONTROL | MOD_ALT) in held_trigger_keys(),
                   "Ctrl + Alt + F8 taken by Ostrel")

        function_keys_as_on_windows()
        focus_x_window(BYSTANDER[2])
        xdotool("key", "ctrl+alt+F8")
        self.wait_states(hidden, False, "messenger hidden by Ctrl + Alt + F8")
        self.assertNotIn("HOTKEY 0", holder.output())
        # F8 alone is still the other program's, and hides nothing.
        press_key_in(BYSTANDER[2], "F8")
        holder.wait_line("HOTKEY 0")
        self.assert_quiet(hidden, False)


if __name__ == "__main__":
    unittest.main()
