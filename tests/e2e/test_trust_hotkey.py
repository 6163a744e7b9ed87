"""The trigger key and the tray icon under conditions a user meets: a key held down, a key that
another program already holds, and a shell that restarts.

Key presses are real X key events with the focus on a stand-in window of another program, as
when a user presses the key over whatever program is in front.
"""

import time
import unittest

from harness import (BUILD_BIN, OstrelTestCase, held_trigger_keys, list_windows, wait_until,
                     window_states, windows_of_class, wprobe, wprobe_run, x_window, xdotool)
from test_engine import BYSTANDER, TARGETS, EngineTest

# Longer than X's auto-repeat delay, so the key repeats many times while it is down.
HOLD_SECONDS = 1.5

VK_F8 = 119

# The line break between the sentences comes back escaped, as wprobe writes it.
F8_NOTICE = ("단축키(F8)를 다른 프로그램이 사용하고 있습니다.\\n"
             "그 프로그램이 키를 놓아주면 자동으로 다시 연결합니다.")

# Seconds to watch for a repeated notice: past the shell's 10 s balloon and several of Ostrel's
# retries (every 3 s).
NO_REPEAT_WATCH = 16

# The identifier under which Ostrel's tray host adds its one icon.
TRAY_ICON_ID = "1"


def focus_x_window(title):
    window = x_window(title)

    def focused():
        xdotool("windowfocus", "--sync", window, check=False)
        return xdotool("getwindowfocus", check=False).strip() == window

    wait_until(focused, f"X focus on {title!r}")


def hold_key_in(title, key, seconds, while_held=lambda: None):
    """Holds key down for about seconds with the X focus on the window titled title, calling
    while_held again and again meanwhile."""
    focus_x_window(title)
    xdotool("keydown", key)
    try:
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while_held()
            time.sleep(0.05)
    finally:
        xdotool("keyup", key)


def balloons():
    """{hwnd: text} of the balloon notices on screen: tooltip windows of the shell, visible."""
    shown = {}
    for window in list_windows():
        if window.cls == "tooltips_class32" and window.visible:
            result = wprobe_run("text", hex(window.hwnd))
            if result.returncode == 0:
                shown[window.hwnd] = result.stdout.decode("utf-8", "replace").rstrip("\n")
    return shown


def hotkey_held(virtual_key):
    """Whether an Ostrel holds virtual_key as its trigger key (looked at, never taken)."""
    return any(key == virtual_key for key, _ in held_trigger_keys())


class OnePressTest(EngineTest):
    def test_the_component_reports_a_held_key_once(self):
        holder = self.start(BUILD_BIN / "testwin.exe", "--hotkey", str(VK_F8))
        holder.wait_line("READY")
        hold_key_in("hotkey-target", "F8", HOLD_SECONDS)
        holder.wait_line("HOTKEY 0")
        time.sleep(1.0)
        self.assertEqual(holder.output().count("HOTKEY 0"), 1, holder.output())
        # Released, the key counts again.
        hold_key_in("hotkey-target", "F8", 0.1)
        wait_until(lambda: holder.output().count("HOTKEY 0") == 2,
                   f"a second HOTKEY 0 after a second press (got {holder.output()})")

    def test_holding_the_trigger_key_hides_once_and_keeps_hidden(self):
        self.open_bystander()
        targets = self.open_targets({"messenger chat": TARGETS["messenger chat"],
                                     "browser frame": TARGETS["browser frame"]})
        self.wait_states(targets, True, "targets shown at first")
        # Showing as before the hide made every repeat visible as a flicker.
        self.start_ostrel({"ShowState": "1"})

        seen = []  # whether any target was visible, sample by sample

        def sample():
            seen.append(any(w.visible for w in window_states(targets.values()).values()))

        hold_key_in(BYSTANDER[2], "F8", HOLD_SECONDS, while_held=sample)
        self.wait_states(targets, False, "targets hidden after holding F8")
        self.assert_quiet(targets, False)
        # Once gone, the targets never came back while the key was down.
        first_hidden = seen.index(False) if False in seen else len(seen)
        self.assertNotIn(True, seen[first_hidden:], f"visibility samples while held: {seen}")

        self.press_hotkey()
        self.wait_states(targets, True, "targets shown by the next press")


class HeldKeyTest(EngineTest):
    def test_a_key_held_elsewhere_is_announced_once_and_taken_when_freed(self):
        holder = self.start(BUILD_BIN / "testwin.exe", "--hotkey", str(VK_F8))
        holder.wait_line("READY")
        self.open_bystander()
        targets = self.open_targets({"messenger chat": TARGETS["messenger chat"]})
        self.start_ostrel()

        notice = wait_until(lambda: {h: t for h, t in balloons().items() if t == F8_NOTICE},
                            f"a balloon saying {F8_NOTICE!r} (balloons: {balloons()})")
        # The key is the other program's: F8 reaches it, and Ostrel does nothing.
        self.press_hotkey()
        holder.wait_line("HOTKEY 0")
        self.assert_quiet(targets, True)
        # Retries come every few seconds, while the balloon shows and after it has gone; none of
        # them brings a notice again.
        end = time.monotonic() + NO_REPEAT_WATCH
        while time.monotonic() < end:
            shown = balloons()
            self.assertTrue(shown.items() <= notice.items(), f"balloons: {shown}")
            time.sleep(0.5)

        holder.kill()
        wait_until(lambda: hotkey_held(VK_F8), "F8 taken by Ostrel after the holder ended")
        self.press_hotkey()
        self.wait_states(targets, False, "targets hidden by F8 once Ostrel holds it")


class TrayIconTest(OstrelTestCase):
    def tray_host(self):
        return wait_until(lambda: windows_of_class("TGlimraTrayIconHost"), "tray icon host")[0]

    def icon_present(self, host):
        return wprobe_run("tray-icon", hex(host.hwnd), TRAY_ICON_ID).returncode == 0

    def open_menu(self):
        """Right-clicks the first icon of Wine's tray until a popup menu shows; returns it. Icons
        left behind by programs that were killed go away when clicked, so ours comes first."""
        tray = wait_until(lambda: [w for w in windows_of_class("__winex11_standalone_tray")
                                   if w.visible], "Wine's tray window")[0]

        def menu_after_click():
            left, _, _, bottom = map(int, wprobe("rect", hex(tray.hwnd)).split())
            xdotool("mousemove", str(left + 10), str(bottom - 10))
            xdotool("click", "3")
            try:
                return wait_until(lambda: [w for w in windows_of_class("#32768") if w.visible],
                                  "popup menu", timeout=3)[0]
            except AssertionError:
                return None

        return wait_until(menu_after_click, "tray menu after a right click")

    def test_icon_comes_back_after_a_shell_restart_and_its_menu_works(self):
        program = self.start_ostrel()
        host = self.tray_host()
        wait_until(lambda: self.icon_present(host), "icon in the tray after start")

        # A shell that kept the icon: adding it again is refused, and the icon stays.
        wprobe("broadcast-taskbar-created")
        for _ in range(5):
            self.assertTrue(self.icon_present(host), "icon kept after TaskbarCreated")
            time.sleep(0.3)

        # A shell that lost the icon.
        wprobe("tray-icon-remove", hex(host.hwnd), TRAY_ICON_ID)
        self.assertFalse(self.icon_present(host))
        wprobe("broadcast-taskbar-created")
        wait_until(lambda: self.icon_present(host), "icon added again after TaskbarCreated")

        menu = self.open_menu()
        left, _, _, bottom = map(int, wprobe("rect", hex(menu.hwnd)).split())
        # The last item ends the program.
        xdotool("mousemove", str(left + 20), str(bottom - 8))
        xdotool("click", "1")
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
