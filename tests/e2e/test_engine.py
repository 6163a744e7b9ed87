"""The hide/show engine from the outside: windows of other programs hidden and shown again by the
hotkey, by the mouse corner, and kept hidden by the new-window watcher.

The other programs are copies of testwin named like the programs the rules look for; the rules
go by executable name and window class, so a copy is as good as the real thing.
"""

import time
import unittest

from harness import (OstrelTestCase, press_key_in, read_options, wait_until, window_states,
                     windows_of_class, wprobe, wprobe_run, xdotool)

# (exe, class, title) of a window no rule matches; it also takes the X focus for the hotkey.
BYSTANDER = ("memo.exe", "Notepad", "memo-e2e")

# name -> (exe, class, title) of one window per kind the default options hide.
TARGETS = {
    "messenger chat": ("msnmsgr.exe", "IMWindowClass", "chat-msn"),
    "nateon chat": ("nateonmain.exe", "#32770", "chat-nateon"),
    "video player": ("kmplayer.exe", "KMPlayerWnd", "movie.avi - player"),
    "browser frame": ("iexplore.exe", "IEFrame", "news - browser"),
}

# Players are hidden, then minimised, then hidden again: they come back minimised.
MINIMISED_ON_HIDE = {"video player"}

# How long a window is watched to see that nothing changes it; the watchers' checks run every
# 40 ms and 100 ms, so this spans many of their runs.
QUIET_SAMPLES = 5
QUIET_GAP = 0.4


class EngineTest(OstrelTestCase):
    def open_bystander(self):
        exe, cls, title = BYSTANDER
        return self.open_window(exe, cls, title, pos=(700, 600))[1]

    def open_targets(self, targets=TARGETS):
        """{name: hwnd}, each target shown by its own program and placed apart from the rest."""
        hwnds = {}
        for i, (name, (exe, cls, title)) in enumerate(targets.items()):
            hwnds[name] = self.open_window(exe, cls, title, pos=(40 + 160 * i, 60 + 90 * i))[1]
        return hwnds

    def wait_states(self, hwnds, visible, what):
        """Waits until every window of {name: hwnd} has the visibility given; returns the states
        by name."""
        def reached():
            states = window_states(hwnds.values())
            if len(states) != len(hwnds):
                missing = [name for name, hwnd in hwnds.items() if hwnd not in states]
                raise AssertionError(f"windows gone: {missing}")
            if all(states[h].visible == visible for h in hwnds.values()):
                return {name: states[h] for name, h in hwnds.items()}
            return None

        return wait_until(reached, what)

    def assert_quiet(self, hwnds, visible):
        """Checks several times over a couple of seconds that the windows keep their visibility."""
        for _ in range(QUIET_SAMPLES):
            states = window_states(hwnds.values())
            for name, hwnd in hwnds.items():
                self.assertIn(hwnd, states, f"{name} window gone")
                self.assertEqual(states[hwnd].visible, visible, f"{name} visible")
            time.sleep(QUIET_GAP)

    def wait_options_saved(self):
        """The settings window saves the options when the hide pass closes it; returns them."""
        def saved():
            options = read_options(self.data)
            return options if "CheckMouse" in options else None

        return wait_until(saved, "options saved by the hide pass")

    def press_hotkey(self):
        press_key_in(BYSTANDER[2], "F8")


class HotKeyTest(EngineTest):
    def test_default_options_hide_exactly_the_targets_and_show_them_again(self):
        bystander = {"bystander": self.open_bystander()}
        targets = self.open_targets()
        self.wait_states({**bystander, **targets}, True, "all windows shown at first")
        self.start_ostrel()

        self.press_hotkey()
        hidden = self.wait_states(targets, False, "targets hidden after F8")
        for name, state in hidden.items():
            with self.subTest(name):
                self.assertEqual(state.iconic, name in MINIMISED_ON_HIDE)
        self.assert_quiet(bystander, True)
        # Hiding closes the settings window, and closing it saves the options with their defaults.
        saved = self.wait_options_saved()
        for key, value in [("Check_Messenger", "1"), ("Check_Player", "1"),
                           ("Check_explorer", "1"), ("Check_sound", "0"), ("CheckMouse", "0"),
                           ("cboHotkey1", "76"), ("chkCtrl1", "0")]:
            self.assertEqual(saved.get(key), value, key)

        self.press_hotkey()
        shown = self.wait_states(targets, True, "targets shown after the second F8")
        for name, state in shown.items():
            if name not in MINIMISED_ON_HIDE:
                with self.subTest(name):
                    self.assertFalse(state.iconic)
        self.assert_quiet(bystander, True)

    def test_every_player_window_ends_minimised_and_hidden(self):
        # Players match by executable name alone, whatever their windows' classes and titles.
        players = {
            "player frame": self.open_window("kmplayer.exe", "KMPlayerWnd", "clip.mp4 - player",
                                             pos=(40, 60))[1],
            "player tool window": self.open_window("kmplayer.exe", "Afx:400000:8", "playlist",
                                                   pos=(400, 60))[1],
        }
        self.open_bystander()
        self.wait_states(players, True, "players shown at first")
        self.start_ostrel()

        self.press_hotkey()
        hidden = self.wait_states(players, False, "players hidden after F8")
        for name, state in hidden.items():
            with self.subTest(name):
                self.assertTrue(state.iconic, "minimised")
        # Not shown again by anything before the next trigger.
        self.assert_quiet(players, False)

        self.press_hotkey()
        self.wait_states(players, True, "players shown after the second F8")


class WatcherTest(EngineTest):
    def test_chat_windows_opened_while_hidden_are_hidden_again(self):
        self.open_bystander()
        self.start_ostrel()
        self.press_hotkey()
        self.wait_options_saved()

        # The watcher takes what the rules in force take; other programs are left alone.
        cases = [
            ("nateon chat", "nateonmain.exe", "#32770", "nateon-late", False),
            ("messenger chat", "msnmsgr.exe", "IMWindowClass", "msn-late", False),
            ("video player", "kmplayer.exe", "KMPlayerWnd", "player-late", False),
            ("other program", "memo.exe", "Notepad", "memo-late", True),
        ]
        for i, (name, exe, cls, title, stays_visible) in enumerate(cases):
            with self.subTest(name):
                # READY comes after the window was shown, so a hidden state is the watcher's doing.
                window = {name: self.open_window(exe, cls, title, pos=(60 + 150 * i, 80))[1]}
                self.wait_states(window, stays_visible, f"{name} after opening")
                self.assert_quiet(window, stays_visible)

    def test_chat_window_shown_again_by_its_program_goes_down_again(self):
        self.open_bystander()
        self.start_ostrel()
        self.press_hotkey()
        self.wait_options_saved()
        hwnd = self.open_window("msnmsgr.exe", "IMWindowClass", "msn-again", pos=(60, 80))[1]
        window = {"messenger chat": hwnd}
        self.wait_states(window, False, "chat window hidden by the watcher")
        # No event reports a window shown again under Wine: the watcher's check must find it.
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                wprobe("show", hex(hwnd), "show")
                self.wait_states(window, False, "chat window down again after its program showed it")
        self.assert_quiet(window, False)

    def test_chat_windows_opened_while_shown_stay_visible(self):
        self.open_bystander()
        self.start_ostrel()
        window = {"nateon chat": self.open_window("nateonmain.exe", "#32770", "nateon-shown",
                                                  pos=(60, 80))[1]}
        self.assert_quiet(window, True)


class MouseCornerTest(EngineTest):
    def arrive_again_in_corner(self, targets):
        """Leaves the corner and comes back until the targets are shown. The corner counts again
        only once a tick of the watcher (every 100 ms) has seen the pointer elsewhere, and no
        window shows when that was; a busy machine can hold the ticks back. A return that no
        tick saw away from the corner does nothing, so each try stays away twice as long as the
        one before, and a try that toggles is the last: the targets cannot toggle twice."""
        away = 0.5
        for _ in range(5):
            xdotool("mousemove", "300", "300")
            time.sleep(away)
            xdotool("mousemove", "0", "0")
            try:
                self.wait_states(targets, True, "shown after leaving and coming back")
                return
            except AssertionError:
                away *= 2
        self.fail("the targets never came back after leaving the corner and returning")

    def test_corner_toggles_only_when_switched_on(self):
        targets = self.open_targets({"messenger chat": TARGETS["messenger chat"]})
        for option, toggles in [("0", False), ("1", True)]:
            with self.subTest(CheckMouse=option):
                xdotool("mousemove", "300", "300")
                program = self.start_ostrel({"CheckMouse": option}, folder=f"app{option}")
                xdotool("mousemove", "0", "0")
                if toggles:
                    self.wait_states(targets, False, "hidden with the pointer in the corner")
                    # Resting in the corner is one arrival: nothing more happens.
                    self.assert_quiet(targets, False)
                    self.arrive_again_in_corner(targets)
                else:
                    self.assert_quiet(targets, True)
                program.kill()
                wait_until(lambda: not windows_of_class("Tfrm_main"), "Ostrel gone")


def master_volume():
    """The master volume 0..100 as wprobe reads it (first field; the second names the backend)."""
    result = wprobe_run("volume")
    if result.returncode != 0:
        raise AssertionError(f"wprobe volume exited {result.returncode}")
    return int(result.stdout.decode().split("\t")[0])


def set_master_volume(level):
    result = wprobe_run("set-volume", str(level))
    if result.returncode != 0:
        raise AssertionError(f"wprobe set-volume exited {result.returncode}")


class SoundTest(EngineTest):
    def test_hiding_mutes_and_showing_restores_the_volume(self):
        if wprobe_run("volume").returncode == 2:
            self.skipTest("wprobe has no volume / set-volume command")
        # The volume is only observable from outside when the audio backend keeps it for the
        # whole machine; on a null device Wine keeps it per process.
        set_master_volume(60)
        if master_volume() != 60:
            self.skipTest("the master volume set by one Wine process does not reach another "
                          "with this audio setup, so Ostrel's change cannot be seen from outside")
        self.open_bystander()
        self.start_ostrel({"Check_sound": "1"})

        self.press_hotkey()
        wait_until(lambda: master_volume() == 0, "volume 0 while hidden")
        self.press_hotkey()
        wait_until(lambda: master_volume() == 60, "volume 60 again after showing")


if __name__ == "__main__":
    unittest.main()
