"""A chat room that is not ours and sends without pause: a line of a megabyte, a line of 200,000
line breaks, ordinary lines at 20,000 a second. The open build of Ostrel (OstrelChatOpen.exe,
installed as Ostrel.exe) joins it from the settings window's chat page. While the room floods,
the key must still clear the screen and Ostrel's memory must stay near what a quiet join holds;
what the room sends beyond its line size shows cut and marked. A room that closes is heard to
its last line."""

import shutil
import threading
import time
import unittest
from pathlib import Path

from harness import (BUILD_BIN, DEADLINE, OstrelTestCase, click, linux_pid, press_key_in,
                     set_text, wait_until, window_states)
from hostile_room import FAREWELL_LINES, HostileRoom
from test_chat_page import (DROPPED_LINE, JOIN_CAPTION, JOINED_LINE, LEAVE_CAPTION, OPEN_BUILD,
                            ChatPage, PageState, chat_config)

# A window no rule matches, which takes the X focus for the key, and one the key hides.
BYSTANDER = ("memo.exe", "Notepad", "memo-hostile")
TARGET = ("kmplayer.exe", "KMPlayerWnd", "movie.avi - player")

# The room's line size in bytes, and the mark of a cut line.
LINE_SIZE = 512
CUT_MARK = "…"
# How much more anonymous memory than right after a quiet join a flood may cost.
MEMORY_ALLOWANCE_KB = 32 * 1024
# How long the flood runs before the key is pressed: long enough for an unbounded queue or a
# line held whole to show in the memory.
FLOOD_BEFORE_KEY = 8.0


def anonymous_kb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("RssAnon:"):
            return int(line.split()[1])
    raise AssertionError(f"no RssAnon for process {pid}")


class MemoryWatch:
    """The highest anonymous memory of a process, read every 0.2 s until stopped."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = anonymous_kb(pid)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        while not self._stop.wait(0.2):
            try:
                self.peak = max(self.peak, anonymous_kb(self.pid))
            except (OSError, AssertionError):
                return

    def stop(self):
        self._stop.set()
        self._thread.join(timeout=5)
        return self.peak


class HostileRoomTest(OstrelTestCase):
    def setUp(self):
        super().setUp()
        self.assertTrue((BUILD_BIN / OPEN_BUILD).is_file(), f"no {OPEN_BUILD} in {BUILD_BIN}")

    def joined_page(self, room):
        """Ostrel pointed at the room, its chat page joined; returns the page and Ostrel's Linux
        process."""
        install = self.install_folder(config_ini=chat_config(room.port))
        shutil.copy2(BUILD_BIN / OPEN_BUILD, install / "Ostrel.exe")
        self.start_ostrel(install=install)
        page = ChatPage(self.open_settings())
        set_text(page.nick, "벤치")
        self.assertEqual(page.state().caption, JOIN_CAPTION)
        click(page.connect)
        room.wait_client(DEADLINE)
        wait_until(lambda: page.state().caption == LEAVE_CAPTION, "the page joined")
        page.wait_line(JOINED_LINE)
        pid = wait_until(lambda: linux_pid(install / "Ostrel.exe"), "Ostrel's Linux process")
        return page, pid

    def flood_then_key(self, load, shown):
        """Joins the room quietly, starts the load, waits until shown(lines of the display) holds,
        lets the flood run, presses the key and waits until the target is hidden. Checks the
        memory against the quiet join's over the whole flood."""
        self.open_window(*BYSTANDER, pos=(700, 600))
        target = self.open_window(*TARGET, pos=(40, 60))[1]
        room = HostileRoom()
        self.addCleanup(room.stop)
        page, pid = self.joined_page(room)
        quiet = anonymous_kb(pid)
        watch = MemoryWatch(pid)
        try:
            room.start(load)
            wait_until(lambda: shown(page.lines()), f"the {load} load on the display")
            time.sleep(FLOOD_BEFORE_KEY)
            press_key_in(BYSTANDER[2], "F8")
            wait_until(lambda: not window_states([target])[target].visible,
                       f"the target hidden by the key while the room sends {load}")
        finally:
            peak = watch.stop()
        self.assertLessEqual(peak - quiet, MEMORY_ALLOWANCE_KB,
                             f"anonymous memory {quiet} KB after joining, {peak} KB at most "
                             f"during the {load} load")

    def test_a_line_of_a_megabyte(self):
        cut = "a" * LINE_SIZE + CUT_MARK
        self.flood_then_key("megabyte", lambda lines: cut in lines)

    def test_a_line_of_line_breaks(self):
        # The rows of the cut line's breaks, then the mark on a row of its own.
        self.flood_then_key("returns", lambda lines: CUT_MARK in lines)

    def test_twenty_thousand_lines_a_second(self):
        self.flood_then_key("lines", lambda lines: any(l.startswith("(flood) line ")
                                                       for l in lines))

    def test_a_room_that_closes_is_heard_to_its_last_line(self):
        """Every line the room sent before it closed is shown, in order, and then the notice;
        a NUL byte inside a line is a blank, not the line's end."""
        room = HostileRoom()
        self.addCleanup(room.stop)
        page, _ = self.joined_page(room)
        room.start("farewell")
        wait_until(lambda: page.state() == PageState(JOIN_CAPTION, True, False),
                   "the page back to not joined")
        said = [line.replace(b"\x00", b" ").decode("ascii") for line in FAREWELL_LINES]
        self.assertEqual(page.wait_line(DROPPED_LINE), [JOINED_LINE, ""] + said + [DROPPED_LINE])


if __name__ == "__main__":
    unittest.main()
