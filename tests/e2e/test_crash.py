"""A crash leaves a trace: the test build of Ostrel (OstrelCrashTest.exe, never shipped) crashes
its UI thread on request; a readable minidump and a log line appear in the data folder, the
oldest dumps go, and the windows the hide took down come back."""

import re
import shutil
import struct
import subprocess
import unittest

from harness import (BUILD_BIN, OstrelTestCase, WineTestCase, press_key_in, wait_until,
                     window_states, windows_of_class, windows_path, wprobe)

BYSTANDER = ("memo.exe", "Notepad", "memo-crash")
TARGETS = [("iexplore.exe", "IEFrame", "news - browser"),
           ("msnmsgr.exe", "IMWindowClass", "chat-msn")]
ACCESS_VIOLATION = 0xC0000005
UNCAUGHT_CPP_EXCEPTION = 0xE0474C54
DUMPS_KEPT = 5
EXCEPTION_STREAM, THREAD_LIST_STREAM, MODULE_LIST_STREAM = 6, 3, 4


def read_minidump(path):
    """{stream type: bytes} of a minidump; fails on anything that is not one."""
    data = path.read_bytes()
    signature, _version, count, directory = struct.unpack_from("<4sIII", data, 0)
    if signature != b"MDMP":
        raise AssertionError(f"{path.name}: no minidump signature ({signature!r})")
    streams = {}
    for i in range(count):
        kind, size, rva = struct.unpack_from("<III", data, directory + 12 * i)
        if rva + size > len(data):
            raise AssertionError(f"{path.name}: stream {kind} runs past the end of the file")
        streams[kind] = data[rva:rva + size]
    return streams


def function_at(exe, offset):
    """The name of the function of a MinGW program that holds the given offset from its image
    base, from the program's own symbol table."""
    listing = subprocess.run(["x86_64-w64-mingw32-nm", "-n", "-C", str(exe)], check=True,
                             capture_output=True, text=True).stdout
    base = 0x140000000
    best = ""
    for entry in listing.splitlines():
        symbol = re.fullmatch(r"([0-9a-f]+) [tT] (.+)", entry)
        if symbol and int(symbol.group(1), 16) <= base + offset:
            best = symbol.group(2)
    return best


def exception_code(streams):
    # MINIDUMP_EXCEPTION_STREAM: thread id, alignment, then MINIDUMP_EXCEPTION's code.
    return struct.unpack_from("<I", streams[EXCEPTION_STREAM], 8)[0]


class CrashTraceTest(OstrelTestCase):
    def start_crash_build(self):
        install = self.install_folder("crashapp", exes=())
        shutil.copy2(BUILD_BIN / "OstrelCrashTest.exe", install / "Ostrel.exe")
        return self.start_ostrel(install=install)

    def crash(self, program, how):
        window = wait_until(lambda: [w for w in windows_of_class("GlimraCrashTestWindow")
                                     if w.pid == program.main_window.pid],
                            "the crash request's window")[0]
        message = wprobe("message-number", "GlimraCrashTest").strip()
        wprobe("post", hex(window.hwnd), message, str(how), "0")
        self.assertNotEqual(program.wait_exit(), 0)

    def dumps(self):
        return sorted(p.name for p in self.data.glob("Ostrel-crash-*.dmp"))

    def log_lines(self):
        log = self.data / "Ostrel.log"
        return log.read_text("utf-8", "replace").splitlines() if log.is_file() else []

    def visible(self, hwnds):
        states = window_states(hwnds)
        return [states[h].visible for h in hwnds if h in states]

    def test_an_access_violation_leaves_a_dump_and_a_line_and_shows_the_windows_again(self):
        # Older dumps of earlier crashes, and one of the updater's, which is not Ostrel's to delete.
        old = [f"Ostrel-crash-202001{day:02}-000000-1.dmp" for day in range(1, 7)]
        for name in old + ["Brambex-crash-20200101-000000-1.dmp"]:
            (self.data / name).write_bytes(b"old")
        self.open_window(*BYSTANDER, pos=(700, 600))
        targets = [self.open_window(*t, pos=(60 + 220 * i, 60))[1] for i, t in enumerate(TARGETS)]
        program = self.start_crash_build()
        pid = program.main_window.pid
        press_key_in(BYSTANDER[2], "F8")
        wait_until(lambda: self.visible(targets) == [False, False], "targets hidden")
        wait_until((self.data / "Ostrel.hidden").is_file, "record of the hidden windows")

        self.crash(program, 0)
        wait_until(lambda: self.visible(targets) == [True, True], "shown again after the crash")
        wait_until(lambda: not (self.data / "Ostrel.hidden").exists(), "record dropped")

        new = [name for name in self.dumps() if name not in old]
        self.assertEqual(len(new), 1, self.dumps())
        self.assertRegex(new[0], rf"^Ostrel-crash-\d{{8}}-\d{{6}}-{pid}\.dmp$")
        # The start made room: the newest four old ones and the new one.
        self.assertEqual(self.dumps(), sorted(old[2:] + new))
        self.assertTrue((self.data / "Brambex-crash-20200101-000000-1.dmp").exists())

        streams = read_minidump(self.data / new[0])
        self.assertEqual(exception_code(streams), ACCESS_VIOLATION)
        self.assertIn(THREAD_LIST_STREAM, streams)
        self.assertIn(MODULE_LIST_STREAM, streams)

        crash_lines = [line for line in self.log_lines() if "\tcrash\t" in line]
        self.assertEqual(len(crash_lines), 1, self.log_lines())
        line = re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\tcrash\tOstrel: exception 0xC0000005 "
                            r"\(access violation\) at 0x[0-9A-F]{16} \(Ostrel\.exe\+0x([0-9A-F]+)\), "
                            r"dump " + re.escape(new[0]), crash_lines[0])
        self.assertIsNotNone(line, crash_lines[0])
        # The module's offset leads back to the code that crashed in the very file that ran.
        self.assertIn("TCrashTestWindow::HandleMessage",
                      function_at(BUILD_BIN / "OstrelCrashTest.exe", int(line.group(1), 16)))

    def test_a_cpp_exception_that_nothing_catches_is_traced_the_same_way(self):
        program = self.start_crash_build()
        self.crash(program, 1)
        dumps = wait_until(self.dumps, "a dump")
        self.assertEqual(len(dumps), 1)
        self.assertEqual(exception_code(read_minidump(self.data / dumps[0])),
                         UNCAUGHT_CPP_EXCEPTION)
        self.assertTrue(any("exception 0xE0474C54 (C++ exception not caught)" in line
                            and dumps[0] in line for line in self.log_lines()), self.log_lines())


class BrambexCrashTraceTest(WineTestCase):
    def test_the_updater_leaves_its_own_dump_and_line(self):
        data = self.data_folder()
        install = self.install_folder("updater", exes=("BrambexCrashTest.exe",))
        program = self.start(install / "BrambexCrashTest.exe", "/crash",
                             env={"GLIMRA_DATA_DIR": windows_path(data)})
        self.assertNotEqual(program.wait_exit(), 0)
        dumps = [p.name for p in data.glob("Brambex-crash-*.dmp")]
        self.assertEqual(len(dumps), 1, list(data.iterdir()))
        self.assertEqual(exception_code(read_minidump(data / dumps[0])), ACCESS_VIOLATION)
        log = (data / "Brambex.log").read_text("utf-8", "replace")
        self.assertRegex(log, r"\tcrash\tBrambex: exception 0xC0000005 \(access violation\) at "
                              r"0x[0-9A-F]{16} \(BrambexCrashTest\.exe\+0x[0-9A-F]+\), dump "
                              + re.escape(dumps[0]))
        self.assertFalse(list(data.glob("Ostrel-crash-*")))


if __name__ == "__main__":
    unittest.main()
