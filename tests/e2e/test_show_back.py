"""The show from the outside: what the hide took down comes back as it was (its size, the order
of the windows, the focus), and nothing that was not on the screen at the hide.

The windows are testwin copies named like a browser, a target of the default options.
"""

import time
import unittest

from harness import list_windows, press_key_in, wait_until, window_states, wprobe, xdotool
import test_engine
from test_engine import BYSTANDER, QUIET_GAP, QUIET_SAMPLES, EngineTest

BROWSER = ("iexplore.exe", "IEFrame")
WS_MAXIMIZE = 0x01000000


def maximized(hwnd):
    return int(wprobe("style", hex(hwnd)).split()[0], 16) & WS_MAXIMIZE != 0


def foreground():
    return int(wprobe("foreground").strip(), 16)


class ShowBackTest(EngineTest):
    def open_browser(self, title, pos, *extra):
        """A browser stand-in with one shown window, and with any further windows that extra's
        --window groups ask for; returns the hwnds in the order of the groups."""
        args = ["--window", "--class", BROWSER[1], "--title", title,
                "--pos", str(pos[0]), str(pos[1]), *extra]
        program = self.start(self.program_copy("testwin.exe", BROWSER[0]), *args)
        program.wait_line("READY")
        return [int(l.split()[1], 16) for l in program.output() if l.startswith("HWND ")]

    def toggle_twice(self, shown, focus_title=BYSTANDER[2]):
        """F8 (pressed in the window titled focus_title), the windows of shown go down; F8 again
        in the bystander, they come back."""
        press_key_in(focus_title, "F8")
        self.wait_states(shown, False, "taken down by F8")
        press_key_in(BYSTANDER[2], "F8")
        return self.wait_states(shown, True, "back after the second F8")

    def test_each_window_comes_back_with_the_size_it_had(self):
        self.open_bystander()
        big = self.open_browser("big - browser", (40, 60))[0]
        small = self.open_browser("small - browser", (400, 60))[0]
        wprobe("show", hex(big), "maximize")
        wait_until(lambda: maximized(big), "the window maximized by its user")
        self.start_ostrel()

        states = self.toggle_twice({"big": big, "small": small})
        self.assertTrue(maximized(big))
        self.assertFalse(maximized(small))
        self.assertFalse(states["big"].iconic or states["small"].iconic)

    def test_a_window_its_program_kept_hidden_stays_hidden(self):
        self.open_bystander()
        shown, never_shown, hidden_later = self.open_browser(
            "shown - browser", (40, 60),
            "--window", "--class", BROWSER[1], "--title", "never shown - browser", "--hidden",
            "--window", "--class", BROWSER[1], "--title", "hidden later - browser")
        wprobe("show", hex(hidden_later), "hide")
        self.start_ostrel()

        self.toggle_twice({"shown": shown})
        kept = {"never shown": never_shown, "hidden later": hidden_later}
        for _ in range(QUIET_SAMPLES):
            states = window_states(kept.values())
            for name, hwnd in kept.items():
                self.assertFalse(states[hwnd].visible, f"{name} shown")
            time.sleep(QUIET_GAP)

    def test_the_focus_and_the_order_of_the_windows_come_back(self):
        # Through the mouse corner: a key pressed through the X server moves Wine's focus.
        windows = {name: self.open_browser(f"{name} - browser", (40 + 120 * i, 60 + 60 * i))[0]
                   for i, name in enumerate(("first", "second", "third"))}
        bystander = self.open_bystander()
        # The one in the middle has the focus, in front; the others keep their places.
        wprobe("activate", hex(windows["second"]))
        wait_until(lambda: foreground() == windows["second"], "the focus on the second window")

        def order():
            listed = [w.hwnd for w in list_windows()]
            return sorted(windows, key=lambda name: listed.index(windows[name]))

        before = order()
        xdotool("mousemove", "300", "300")
        self.start_ostrel({"CheckMouse": "1"})
        xdotool("mousemove", "0", "0")
        self.wait_states(windows, False, "hidden with the pointer in the corner")
        wprobe("activate", hex(bystander))
        test_engine.MouseCornerTest.arrive_again_in_corner(self, windows)
        wait_until(lambda: foreground() == windows["second"], "the focus back on the second")
        # The programs take the show's raises in their own time; a late one is put right after.
        wait_until(lambda: order() == before,
                   lambda: f"the order of before the hide, {before}; now {order()}")
        self.assertEqual(foreground(), windows["second"])


if __name__ == "__main__":
    unittest.main()
