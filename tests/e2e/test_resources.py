"""What Ostrel holds while it waits, read from outside by ProcessProbe.exe: no settings controls
and no thread besides its own before the settings window is first opened, and GDI objects and
windows that stay as many over repeated hides, shows, opens and closes. Under Wine
GetGuiResources answers 0, so GDI objects are counted in the process's GDI handle table and
USER objects as its windows (see ProcessProbe.cpp)."""

import time
import unittest

from harness import (BUILD_BIN, TRAY_CALLBACK, WM_CLOSE, WM_HOTKEY, WM_LBUTTONDBLCLK,
                     OstrelTestCase, object_counts, process_probe, wait_until, window_states,
                     windows_of_class, wprobe)

TARGETS = [("msnmsgr.exe", "IMWindowClass", "chat-resources"),
           ("iexplore.exe", "IEFrame", "news - resources")]
# A hide takes under a second here even on a busy machine.
TOGGLE_GAP_MS = 150
# Wine makes an object now and then for its own caches (one more after the second open, then
# none for a hundred more); a leak of one per toggle or open is far past this.
GDI_MARGIN = 2


def counts(pid):
    """(GDI objects, windows, {window class: count}) of the process."""
    return object_counts(pid)[:3]


def threads(pid):
    return [l for l in process_probe("map", pid).splitlines() if l.startswith("stack ")]


class ResourcesTest(OstrelTestCase):
    def setUp(self):
        super().setUp()
        probe = BUILD_BIN / "ProcessProbe.exe"
        self.assertTrue(probe.is_file(), f"no {probe}")
        self.targets = [self.open_window(*target)[1] for target in TARGETS]
        self.program = self.start_ostrel()
        self.pid = self.program.main_window.pid
        self.hotkey = windows_of_class("GlimraHotKeyWindow")[0].hwnd
        self.tray = windows_of_class("TGlimraTrayIconHost")[0].hwnd

    def toggle(self, times):
        """Hides and shows through the trigger key's message, times in all, ending shown."""
        process_probe("posts", TOGGLE_GAP_MS, times, hex(self.hotkey), hex(WM_HOTKEY), 0, 0)
        wait_until(lambda: all(s.visible for s in window_states(self.targets).values()),
                   "the targets shown again")
        time.sleep(1)  # the last show's pass runs to its end

    def open_and_close(self, times):
        """Opens the settings window from the tray and closes it, times in all. Each open is
        painted, window and controls, before its close is posted: a close posted a fixed time
        after the open could come before the first paint on a busy machine (a paint waits for
        the queue to empty), and the objects of that paint would then seem to come from a later
        open."""
        main = hex(self.program.main_window.hwnd)
        for _ in range(times):
            wprobe("post", hex(self.tray), hex(TRAY_CALLBACK), "1", hex(WM_LBUTTONDBLCLK))
            self.wait_settings_window(shown=True)
            wprobe("paint", main)
            wprobe("post", main, hex(WM_CLOSE), "0", "0")
            self.wait_settings_window(shown=False)

    @staticmethod
    def wait_settings_window(shown):
        wait_until(lambda: any(w.visible for w in windows_of_class("Tfrm_main")) == shown,
                   f"settings window {'open' if shown else 'closed'}")

    def test_a_waiting_program_holds_no_settings_controls_and_no_thread_of_its_own(self):
        self.toggle(2)  # no sound switch: the audio stack stays closed
        _, windows, classes = counts(self.pid)
        self.assertNotIn("SysTabControl32", classes, classes)
        self.assertLessEqual(windows, 8, classes)
        self.assertEqual(len(threads(self.pid)), 1, threads(self.pid))

        self.open_and_close(1)
        _, _, classes = counts(self.pid)
        self.assertEqual(classes.get("SysTabControl32"), 1, classes)

    def test_objects_stay_as_many_over_toggles_and_opens(self):
        # The first hide, show and open make what stays: the settings window's controls, and
        # Wine's device contexts and regions for each control once painted.
        self.toggle(2)
        self.open_and_close(1)
        gdi, windows, classes = counts(self.pid)

        self.toggle(50)
        self.open_and_close(10)
        gdi_after, windows_after, classes_after = counts(self.pid)
        self.assertEqual(windows_after, windows, (classes, classes_after))
        self.assertLessEqual(gdi_after, gdi + GDI_MARGIN, f"{gdi} GDI objects became {gdi_after}")
        self.assertTrue(self.program.running())


if __name__ == "__main__":
    unittest.main()
