"""The system hotkey component, driven by real key presses on the X display."""

import unittest

from harness import BUILD_BIN, WineTestCase, function_keys_as_on_windows, wait_until, xdotool

TARGET = "^hotkey-target$"


def target_windows():
    return xdotool("search", "--name", TARGET, check=False).split()


class HotKeyTest(WineTestCase):
    def setUp(self):
        super().setUp()
        self.assertTrue((BUILD_BIN / "testwin.exe").is_file(), f"no testwin.exe in {BUILD_BIN}")

    def test_registered_key_reaches_the_handler(self):
        # VK_F8 = 119; the modifier must reach RegisterHotKey, or Ctrl+F8 would not fire.
        cases = [("F8", [], "F8"), ("Ctrl+F8", ["--ctrl"], "ctrl+F8"),
                 ("Ctrl+Alt+F8", ["--ctrl", "--alt"], "ctrl+alt+F8"),
                 ("Shift+F8", ["--shift"], "shift+F8")]
        for name, flags, keys in cases:
            with self.subTest(name):
                wait_until(lambda: not target_windows(), "no hotkey target left over")
                program = self.start(BUILD_BIN / "testwin.exe", "--hotkey", "119", *flags)
                program.wait_line("READY")
                window = wait_until(target_windows, "hotkey-target on the X display")[0]
                function_keys_as_on_windows()

                # Focus can land a moment late on a bare X server: press again until it counts.
                def press_and_see():
                    xdotool("windowfocus", "--sync", window, check=False)
                    xdotool("key", keys)
                    try:
                        program.wait_line("HOTKEY 0", timeout=2)
                        return True
                    except AssertionError:
                        return False

                wait_until(press_and_see, f"HOTKEY 0 after pressing {keys}")
                program.kill()

    def test_deleting_a_key_that_was_never_added_raises(self):
        program = self.start(BUILD_BIN / "testwin.exe", "--delete-missing")
        code, lines = program.wait_output()
        self.assertEqual(code, 0)
        self.assertEqual(lines, ["RAISED"])


if __name__ == "__main__":
    unittest.main()
