"""A program that has stopped taking messages must hold up neither the hotkey nor the tray.

A command to another program's window runs on that program's thread. The engine only queues its
commands, so the rest of a pass goes on at once, further presses and the tray's quit still work,
and the stuck window follows by itself when its program takes its messages again.
"""

import unittest

from harness import DEADLINE, OstrelTestCase, press_key_in, wait_until, window_states

# (exe, class, title) of a window no rule matches; it also takes the X focus for the hotkey.
BYSTANDER = ("memo.exe", "Notepad", "memo-stuck")

# Long enough for every step below on a loaded machine; the test checks that it did not run out.
HANG_SECONDS = 30


class StuckProgramTest(OstrelTestCase):
    def open_stuck_window(self, exe, cls, title, pos):
        """testwin copied as exe, whose window thread sleeps right after READY."""
        program = self.start(self.program_copy("testwin.exe", exe),
                             "--hang-after-ready", str(HANG_SECONDS),
                             "--window", "--class", cls, "--title", title,
                             "--pos", str(pos[0]), str(pos[1]))
        program.wait_line("READY")
        line = next(l for l in program.output() if l.startswith("HWND "))
        return program, int(line.split()[1], 16)

    def wait_states(self, hwnds, visible, what):
        def reached():
            states = window_states(hwnds.values())
            return len(states) == len(hwnds) and all(
                states[h].visible == visible for h in hwnds.values())

        wait_until(reached, what)

    def assert_still_stuck(self, program):
        self.assertNotIn("AWAKE", program.output(),
                         "the stuck program woke before the test was done with it")

    def test_a_stuck_browser_frame_holds_up_no_other_target_nor_the_tray(self):
        self.open_window(*BYSTANDER, pos=(700, 600))
        ostrel = self.start_ostrel()
        # Opened in this order, each lands on top: the player above the stuck frame, the stuck
        # frame above the other frame, which is what the pass meets in that order.
        below = self.open_window("iexplore.exe", "IEFrame", "frame below", pos=(40, 60))[1]
        stuck_program, stuck = self.open_stuck_window("iexplore.exe", "IEFrame", "frame stuck",
                                                      pos=(220, 90))
        above = self.open_window("kmplayer.exe", "KMPlayerWnd", "player above", pos=(400, 120))[1]
        others = {"frame below": below, "player above": above}

        press_key_in(BYSTANDER[2], "F8")
        self.wait_states(others, False, "the other targets hidden while one program is stuck")
        self.assert_still_stuck(stuck_program)

        press_key_in(BYSTANDER[2], "F8")
        self.wait_states(others, True, "the other targets shown by the second press")
        press_key_in(BYSTANDER[2], "F8")
        self.wait_states(others, False, "the other targets hidden by the third press")

        self.quit_ostrel(ostrel)
        self.assert_still_stuck(stuck_program)

        # Awake again, the program runs the commands queued for it: the last pass hid it.
        stuck_program.wait_line("AWAKE", timeout=HANG_SECONDS + DEADLINE)
        self.wait_states({"frame stuck": stuck}, False, "the stuck frame hidden once it woke")


if __name__ == "__main__":
    unittest.main()
