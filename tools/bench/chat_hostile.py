"""The key and Ostrel's memory while a chat room that is not ours floods the chat page, from one
run: the time from F8 until the screen is clear (the target window unmapped on the X display)
during each load of tests/e2e/hostile_room.py, against the same with the room joined and quiet;
and Ostrel's highest anonymous memory over each flood against its memory right after the quiet
join. Needs the Wine environment of scripts/wine-env.sh and BUILD_BIN (the Windows build's bin
folder, with OstrelChatOpen.exe, testwin.exe and wprobe.exe).

   python3 tools/bench/chat_hostile.py [rounds=3] [flood seconds before the key=3]

Each round starts Ostrel afresh, joins the room from the settings window's chat page, starts the
load, waits, presses F8 in a window no rule matches and times until the target is gone.
"""

import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import (BUILD_BIN, QUIET_CONFIG, Program, linux_pid, wait_until,  # noqa: E402
                     windows_of_class, windows_path, wprobe, write_options, x_window, xdotool)
from chat_memory import anonymous_kb, join  # noqa: E402
from hostile_room import LOADS, HostileRoom  # noqa: E402

OSTREL = "OstrelChatOpen.exe"
BYSTANDER = ("memo.exe", "Notepad", "memo-bench")
TARGET = ("kmplayer.exe", "KMPlayerWnd", "movie.avi - player")
KEY_GOAL = 2.0
MEMORY_GOAL_MB = 32


def viewable(x_id):
    result = subprocess.run(["xwininfo", "-id", x_id], capture_output=True, text=True)
    return "IsViewable" in result.stdout


class Round:
    """One Ostrel with its chat page joined to a room of its own, and the two windows."""

    def __init__(self, scratch, load):
        self.programs = []
        self.room = HostileRoom()
        self.load = load
        self.scratch = scratch
        self.peak = 0
        self._stop = threading.Event()

    def start(self):
        apps = self.scratch / "apps"
        apps.mkdir(exist_ok=True)
        for exe, cls, title in (BYSTANDER, TARGET):
            copy = apps / exe
            if not copy.exists():
                shutil.copy2(BUILD_BIN / "testwin.exe", copy)
            program = Program(copy, ["--window", "--class", cls, "--title", title, "--pos",
                                     "40" if exe == TARGET[0] else "700", "60"],
                              cwd=self.scratch)
            self.programs.append(program)
            program.wait_line("READY")
        install = self.scratch / "app"
        shutil.rmtree(install, ignore_errors=True)
        install.mkdir()
        exe = install / "Ostrel.exe"
        shutil.copy2(BUILD_BIN / OSTREL, exe)
        (install / "Config.ini").write_bytes(
            QUIET_CONFIG + f"[chat]\r\nServer=127.0.0.1\r\nPort={self.room.port}\r\n".encode())
        data = self.scratch / "data"
        shutil.rmtree(data, ignore_errors=True)
        data.mkdir()
        write_options(data, {"BeforeExcute": "1"})
        ostrel = Program(exe, env={"GLIMRA_DATA_DIR": windows_path(data)}, cwd=self.scratch)
        self.programs.append(ostrel)
        join("벤치")
        self.pid = wait_until(lambda: linux_pid(exe), "Ostrel's Linux process")
        time.sleep(1)
        self.quiet = anonymous_kb(self.pid)
        self.peak = self.quiet
        threading.Thread(target=self._watch, daemon=True).start()

    def _watch(self):
        while not self._stop.wait(0.2):
            try:
                self.peak = max(self.peak, anonymous_kb(self.pid))
            except OSError:
                return

    def key_to_clear(self, flood_seconds):
        """Seconds from F8 until the target is unmapped."""
        if self.load:
            self.room.start(self.load)
            wait_until(lambda: self.room.sent > 0, "the room sending")
        time.sleep(flood_seconds)
        bystander = x_window(BYSTANDER[2])
        target = x_window(TARGET[2])

        def focused():
            xdotool("windowfocus", "--sync", bystander, check=False)
            return xdotool("getwindowfocus", check=False).strip() == bystander

        wait_until(focused, "X focus on the bystander")
        start = time.monotonic()
        xdotool("key", "F8")
        while viewable(target):
            if time.monotonic() - start > 120:
                return float("inf")
            time.sleep(0.005)
        elapsed = time.monotonic() - start
        time.sleep(1)  # the memory of the flood's last second
        return elapsed

    def end(self):
        self._stop.set()
        self.room.stop()
        for program in reversed(self.programs):
            program.kill()
        wait_until(lambda: not windows_of_class("Tfrm_main"), "Ostrel gone")


def run(rounds, flood_seconds):
    scratch = Path(tempfile.mkdtemp(prefix="glimra-chathostile-"))
    results = {}
    try:
        for load in (None, *LOADS):
            times, growth = [], []
            for _ in range(rounds):
                one = Round(scratch, load)
                try:
                    one.start()
                    times.append(one.key_to_clear(flood_seconds))
                    growth.append((one.peak - one.quiet) / 1024)
                finally:
                    one.end()
            results[load or "quiet"] = (times, growth)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    report(results)


def report(results):
    quiet = statistics.median(results["quiet"][0])
    print(f"{'load':>10}  {'F8 to clear, min/median/max':>28}  {'x quiet':>8}  "
          f"{'memory over quiet join, max':>28}")
    for load, (times, growth) in results.items():
        median = statistics.median(times)
        print(f"{load:>10}  {min(times):8.2f} {median:8.2f} {max(times):8.2f} s  "
              f"{median / quiet:7.2f}x  {max(growth):+25.1f} MB")
    worst_key = max(statistics.median(t) for t, _ in results.values()) / quiet
    worst_memory = max(max(g) for _, g in results.values())
    print(f"goal: F8 within {KEY_GOAL:.0f} x the quiet time: "
          f"{'met' if worst_key <= KEY_GOAL else 'NOT met'} ({worst_key:.2f} x at worst)")
    print(f"goal: memory within {MEMORY_GOAL_MB} MB of a quiet join: "
          f"{'met' if worst_memory <= MEMORY_GOAL_MB else 'NOT met'} ({worst_memory:+.1f} MB)")


if __name__ == "__main__":
    run(int(sys.argv[1]) if len(sys.argv) > 1 else 3,
        float(sys.argv[2]) if len(sys.argv) > 2 else 3.0)
