"""The logon autostart entry from the outside: what Ostrel leaves in the Run keys when it starts.

The Wine prefix lets every program write the machine's keys, so the machine-wide entry is the one
written here, in the 64-bit view, and the 32-bit view's entry of an earlier installation goes; what
happens without administrator rights is covered by the settings tests.
"""

import unittest

from harness import (OstrelTestCase, click, control, delete_registry_value, registry_value,
                     set_registry_value, wait_until, windows_path)
from test_trust_hotkey import hotkey_held

MACHINE_RUN = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
# The 32-bit view of the same key, as the 64-bit registry tool sees it.
MACHINE_RUN_32 = r"HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Run"
USER_RUN = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
VALUE = "Ostrel"
VK_F8 = 0x77


class AutostartTest(OstrelTestCase):
    def setUp(self):
        super().setUp()
        for key in (MACHINE_RUN, MACHINE_RUN_32, USER_RUN):
            delete_registry_value(key, VALUE)
            self.addCleanup(delete_registry_value, key, VALUE)

    def wait_start_step_done(self):
        """The trigger key is bound after the options are applied: once Ostrel holds it, the
        entry has been written or left alone."""
        wait_until(lambda: hotkey_held(VK_F8), "F8 taken by Ostrel")

    def assert_entry_becomes(self, expected):
        try:
            wait_until(lambda: registry_value(MACHINE_RUN, VALUE) == expected,
                       f"autostart entry {expected!r}")
        except AssertionError:
            self.assertEqual(registry_value(MACHINE_RUN, VALUE), expected)
            raise

    def test_every_start_writes_the_quoted_updater_of_its_own_folder(self):
        # An entry that a run without administrator rights left for this user would start the
        # updater a second time at logon.
        set_registry_value(USER_RUN, VALUE, r'"C:\Old Place\Brambex.exe"')
        # An earlier 32-bit installation's entry, which logon would start as well.
        set_registry_value(MACHINE_RUN_32, VALUE, r"C:\Program Files (x86)\Glimra\Brambex.exe")
        # The second folder is where the user moved the installation to; blanks and Hangul must
        # come through quoted.
        for folder in ("app", "옮긴 폴더 (x86)"):
            install = self.install_folder(folder)
            program = self.start_ostrel(install=install)
            self.wait_start_step_done()
            self.assert_entry_becomes('"' + windows_path(install) + '\\Brambex.exe"')
            self.assertIsNone(registry_value(USER_RUN, VALUE))
            self.assertIsNone(registry_value(MACHINE_RUN_32, VALUE))
            self.quit_ostrel(program)

    def test_option_off_leaves_an_existing_entry_alone(self):
        earlier = r'"C:\Earlier Place\Brambex.exe"'
        set_registry_value(MACHINE_RUN, VALUE, earlier)
        program = self.start_ostrel(options={"AutoExcute": "0"})
        self.wait_start_step_done()
        self.assertEqual(registry_value(MACHINE_RUN, VALUE), earlier)
        self.quit_ostrel(program)

    def test_the_box_removes_the_entry_at_once_and_writes_it_again(self):
        install = self.install_folder()
        self.start_ostrel(options={"BeforeExcute": "1"}, install=install)
        self.wait_start_step_done()
        entry = '"' + windows_path(install) + '\\Brambex.exe"'
        self.assert_entry_becomes(entry)
        settings = self.open_settings()
        box = control(settings.hwnd, "윈도우 시작시 자동 실행(&A)", "Button")
        # Left by an earlier 32-bit installation: unticking takes it away too.
        set_registry_value(MACHINE_RUN_32, VALUE, r"C:\Program Files (x86)\Glimra\Brambex.exe")
        click(box)
        self.assert_entry_becomes(None)
        self.assertIsNone(registry_value(MACHINE_RUN_32, VALUE))
        self.assertEqual(control(settings.hwnd, "윈도우 시작시 자동 실행(&A)", "Button").check, 0)
        click(box)
        self.assert_entry_becomes(entry)
        self.assertIsNone(registry_value(MACHINE_RUN_32, VALUE))


if __name__ == "__main__":
    unittest.main()
