"""What Ostrel holds while it waits, read from outside by ProcessProbe.exe: no settings controls
and no thread besides its own before the settings window is first opened, and GDI objects and
windows that stay as many over repeated hides, shows, opens and closes. Under Wine
GetGuiResources answers 0, so GDI objects are counted in the process's GDI handle table and
USER objects as its windows (see ProcessProbe.cpp)."""

import re
import time
import unittest

from harness import (BUILD_BIN, TRAY_CALLBACK, WM_LBUTTONDBLCLK, OstrelTestCase, wait_until,
                     window_states, windows_of_class, wine_run)

WM_CLOSE = 0x10
WM_HOTKEY = 0x312
TARGETS = [("msnmsgr.exe", "IMWindowClass", "chat-resources"),
           ("iexplore.exe", "IEFrame", "news - resources")]
# A hide takes under a second here even on a busy machine; an open builds and paints the
# settings window once, then only shows it.
TOGGLE_GAP_MS = 150
OPEN_GAP_MS = 400
# Wine makes an object now and then for its own caches (one more after the second open, then
# none for a hundred more); a leak of one per toggle or open is far past this.
GDI_MARGIN = 2


def probe(*args):
    result = wine_run(BUILD_BIN / "ProcessProbe.exe", *[str(a) for a in args])
    return result.stdout.decode("utf-8", "replace")


def counts(pid):
    """(GDI objects, windows, {window class: count}) of the process."""
    line = probe("objects", pid)
    gdi = re.search(r"gdi-table (\d+)", line)
    windows = re.search(r"\| windows (\d+)([^|]*)", line)
    if not gdi or not windows:
        raise AssertionError(f"ProcessProbe objects: {line!r}")
    classes = dict((name, int(n)) for name, n in re.findall(r"(\S+):(\d+)", windows.group(2)))
    return int(gdi.group(1)), int(windows.group(1)), classes


def threads(pid):
    return [l for l in probe("map", pid).splitlines() if l.startswith("stack ")]


class ResourcesTest(OstrelTestCase):
    def setUp(self):
        super().setUp()
        for exe in ("ProcessProbe.exe",):
            self.assertTrue((BUILD_BIN / exe).is_file(), f"no {exe} in {BUILD_BIN}")
        self.targets = [self.open_window(*target)[1] for target in TARGETS]
        self.program = self.start_ostrel()
        self.pid = self.program.main_window.pid
        self.hotkey = windows_of_class("GlimraHotKeyWindow")[0].hwnd
        self.tray = windows_of_class("TGlimraTrayIconHost")[0].hwnd

    def toggle(self, times):
        """Hides and shows through the trigger key's message, times in all, ending shown."""
        probe("posts", TOGGLE_GAP_MS, times, hex(self.hotkey), hex(WM_HOTKEY), 0, 0)
        wait_until(lambda: all(s.visible for s in window_states(self.targets).values()),
                   "the targets shown again")
        time.sleep(1)  # the last show's pass runs to its end

    def open_and_close(self, times):
        main = hex(self.program.main_window.hwnd)
        probe("posts", OPEN_GAP_MS, times, hex(self.tray), hex(TRAY_CALLBACK), 1,
              WM_LBUTTONDBLCLK, main, hex(WM_CLOSE), 0, 0)
        wait_until(lambda: not any(w.visible for w in windows_of_class("Tfrm_main")),
                   "settings window closed")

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
        # Wine's device contexts and regions for each control once shown.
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
