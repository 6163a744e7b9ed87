"""Ostrel.exe from the outside: one copy at a time, its windows, its caption, how it quits."""

import unittest

from harness import (CAPTION_TAIL, OstrelTestCase, list_windows, read_options, windows_of_class,
                     windows_path, wprobe)


class OstrelTest(OstrelTestCase):
    def test_second_copy_ends_at_once_and_leaves_the_first_alone(self):
        first_folder = self.install_folder("first")
        first = self.start_ostrel(install=first_folder)
        # Same folder and another folder: the single-instance lock is per machine, not per path.
        for name, folder in [("same folder", first_folder),
                             ("other folder", self.install_folder("second"))]:
            with self.subTest(name):
                second = self.start(folder / "Ostrel.exe",
                                    env={"GLIMRA_DATA_DIR": windows_path(self.data)})
                self.assertEqual(second.wait_exit(), 0)
                self.assertTrue(first.running())
                windows = list_windows()
                self.assertEqual(len([w for w in windows if w.cls == "Tfrm_main"]), 1)
                self.assertEqual(len([w for w in windows if w.cls == "Tfrm_temp"]), 1)
                self.assertEqual([w.title for w in windows if w.cls == "TApplication"],
                                 ["Glimra"])
        self.quit_ostrel(first)

    def test_both_windows_start_hidden(self):
        program = self.start_ostrel()
        main = program.main_window
        self.assertFalse(main.visible)
        temp = windows_of_class("Tfrm_temp")
        self.assertEqual([w.visible for w in temp], [False])
        self.quit_ostrel(program)

    def test_log_off_query_saves_the_options_and_allows_the_end(self):
        program = self.start_ostrel()
        main = program.main_window
        self.assertNotIn("Check_Messenger", read_options(self.data) or {})
        answer = wprobe("query-end-session", hex(main.hwnd)).strip()
        self.assertEqual(answer, "1")
        options = read_options(self.data)
        self.assertEqual(options.get("Check_Messenger"), "1")
        self.assertEqual(options.get("cboHotkey1"), "76")
        self.quit_ostrel(program)

    def test_caption_carries_the_version_file(self):
        cases = [
            ("version with line break", b"2.7.0\r\n", "Glimra v2.7.0" + CAPTION_TAIL),
            ("no version file", None, "Glimra v" + CAPTION_TAIL),
            ("blanks and controls trimmed", b" \t2.7.1 \r\n\r\n", "Glimra v2.7.1" + CAPTION_TAIL),
            ("two lines kept", b"2.7.0\r\nbeta\r\n", "Glimra v2.7.0\r\nbeta" + CAPTION_TAIL),
            ("two lines with LF", b"2.7.0\nbeta\n", "Glimra v2.7.0\r\nbeta" + CAPTION_TAIL),
        ]
        for i, (name, content, caption) in enumerate(cases):
            with self.subTest(name):
                program = self.start_ostrel(folder=f"app{i}", version_ini=content)
                title = program.main_window.title
                self.quit_ostrel(program)
                self.assertEqual(title, caption)


if __name__ == "__main__":
    unittest.main()
