"""A program on the user's program list, from the outside: the hide takes every visible window of
it, its pop-ups and owned windows too, and while the windows are hidden a pop-up it opens goes
down at once and joins the record of what the hide took down.

The program is testwin copied under a messenger's name; the program list goes by executable name,
so a copy is as good as the real thing."""

import struct
import unittest

from harness import OstrelTestCase, press_key_in, wait_until, window_states, wprobe

BYSTANDER = ("memo.exe", "Notepad", "memo-program-rule")
LISTED_EXE = "KakaoTalk.exe"
POPUP_MESSAGE = 0x8000 + 1  # testwin's own: opens a pop-up without caption
RECORD = "Ostrel.hidden"


def program_list_file(names):
    """A program list file as the list-file writer lays it out, with only the items' property."""
    block = b"".join(struct.pack("<iiiii", 4, -1, -1, 0, 0) + bytes([len(n)]) + n.encode("ascii")
                     for n in names)
    block = struct.pack("<ii", 8 + len(block), len(names)) + block

    def short(text):
        return bytes([len(text)]) + text.encode("ascii")

    stream = (b"TPF0" + short("TListView") + short("ProgramListView") + short("Items.Data") +
              b"\x0a" + struct.pack("<i", len(block)) + block + b"\x00\x00")
    return (b"\xff" + struct.pack("<H", 10) + b"TLISTVIEW\x00" + struct.pack("<H", 0x1030) +
            struct.pack("<i", len(stream)) + stream)


class ProgramRuleTest(OstrelTestCase):
    def setUp(self):
        super().setUp()
        exe, cls, title = BYSTANDER
        self.open_window(exe, cls, title, pos=(700, 600))
        (self.data / "Ostrel060216.dat").write_bytes(program_list_file([LISTED_EXE]))

    def start_listed(self, *windows):
        """The listed stand-in with the windows given as testwin arguments, one list each;
        returns (program, [hwnd per window])."""
        args = [arg for window in windows for arg in ["--window", *window]]
        program = self.start(self.program_copy("testwin.exe", LISTED_EXE), *args)
        program.wait_line("READY")
        return program, [int(l.split()[1], 16) for l in program.output() if l.startswith("HWND ")]

    def visible(self, hwnds):
        states = window_states(hwnds)
        missing = [hex(h) for h in hwnds if h not in states]
        if missing:
            raise AssertionError(f"windows gone: {missing}")
        return [states[h].visible for h in hwnds]

    def wait_visible(self, hwnds, expected, what):
        wait_until(lambda: self.visible(hwnds) == expected, what)

    def recorded(self):
        """The window handles in the record of the hide, once it is there."""
        text = wait_until(lambda: (self.data / RECORD).is_file() and
                          (self.data / RECORD).read_text("ascii"), "record of the hidden windows")
        return {int(line.split()[0], 16) for line in text.splitlines()[1:] if line.strip()}

    def press_hotkey(self):
        press_key_in(BYSTANDER[2], "F8")

    def test_the_hide_takes_every_visible_window_of_a_listed_program(self):
        _, hwnds = self.start_listed(
            ["--class", "TalkMain", "--title", "talk main", "--pos", "40", "60"],
            ["--class", "TalkChat", "--title", "talk chat", "--owner-prev", "--pos", "380", "60"],
            ["--class", "TalkNote", "--title", "", "--popup-nosysmenu", "--pos", "40", "320"],
            ["--class", "TalkVideo", "--title", "ActiveMovie Window", "--popup-nosysmenu",
             "--pos", "380", "320"],
            ["--class", "TalkTray", "--title", "talk tray", "--hidden"])
        main, owned, popup, video, _ = hwnds
        self.assertEqual(self.visible(hwnds), [True, True, True, True, False])
        self.start_ostrel({"Check_exename": "1"})

        self.press_hotkey()
        self.wait_visible(hwnds, [False, False, False, True, False], "the program's windows down")
        # What its program kept hidden is none of what the hide took down.
        self.assertEqual(self.recorded(), {main, owned, popup})

        self.press_hotkey()
        wait_until(lambda: self.visible([main]) == [True], "the main window back")
        self.assertEqual(self.visible([video]), [True])

    def test_a_pop_up_opened_while_hidden_goes_down_and_joins_the_record(self):
        talk, (main,) = self.start_listed(["--class", "TalkMain", "--title", "talk main"])
        program = self.start_ostrel({"Check_exename": "1"})
        self.press_hotkey()
        self.wait_visible([main], [False], "the main window down")
        self.assertEqual(self.recorded(), {main})

        for round_ in range(2):
            with self.subTest(round=round_):
                wprobe("post", hex(main), hex(POPUP_MESSAGE), "0", "0")
                popup = wait_until(lambda: [int(l.split()[1], 16) for l in talk.output()
                                            if l.startswith("POPUP ")][round_:], "a pop-up")[0]
                # Within 100 ms on an idle machine (tools/bench); the deadline is for a busy one.
                self.wait_visible([popup], [False], "the pop-up down")
                wait_until(lambda: popup in self.recorded(), "the pop-up in the record")
        self.quit_ostrel(program)


if __name__ == "__main__":
    unittest.main()
