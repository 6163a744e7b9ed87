"""The updater end to end: Brambex.exe under Wine against a real update server on 127.0.0.1.

Ostrel is played by testwin copied as Ostrel.exe: started without arguments it shows a window of
class TestwinStarted titled "Ostrel.exe", so a test sees that the updater started it. A release
is signed with a key made for the test run, by the maker's own signing script.
"""

import base64
import hashlib
import os
import resource
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

from harness import BUILD_BIN, WineTestCase, answer_message_box, message_box_text, post_close
from harness import wait_until, windows_of_class, windows_path, wprobe, controls_of
from update_server import HOSTILE, Fault, UpdateServer

ROOT = Path(__file__).resolve().parents[2]
SIGN = ROOT / "tools" / "release" / "sign-release.py"
sys.path.insert(0, str(SIGN.parent))
from release_crypto import sign as sign_bytes  # noqa: E402  (the maker's own signing)
OLD_VERSION = b"2.7.0\r\n"
NEW_VERSION = "2.8.0"


def make_key(folder):
    """A P-256 key pair: the private key's PEM file and the public point in base64."""
    key = folder / "release-key.pem"
    subprocess.run(["openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out",
                    str(key)], check=True, capture_output=True)
    der = subprocess.run(["openssl", "ec", "-in", str(key), "-pubout", "-outform", "DER"],
                         check=True, capture_output=True).stdout
    return key, base64.b64encode(der[-65:]).decode()


def sign_release(key, version, files, folder):
    """The files of a release, signed: {name: bytes} of everything the server publishes."""
    release, out = folder / "release", folder / "out"
    release.mkdir()
    for name, data in files.items():
        (release / name).write_bytes(data)
    subprocess.run([sys.executable, str(SIGN), "--key", str(key), "--version", version,
                    str(release), str(out)], check=True, capture_output=True)
    return {p.name: p.read_bytes() for p in out.iterdir() if p.is_file()}


def resident_kb(folder):
    """VmRSS of the Brambex.exe of the folder (its Linux process), or None when none runs."""
    tail = (folder.name + "\\Brambex.exe").encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if tail not in Path("/proc", entry, "cmdline").read_bytes().replace(b"/", b"\\"):
                continue
            for line in Path("/proc", entry, "status").read_text().splitlines():
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        except OSError:
            continue
    return None


def snapshot(folder):
    """Every file of the folder with its bytes, the updater's own log aside."""
    return {str(p.relative_to(folder)): p.read_bytes()
            for p in sorted(folder.rglob("*")) if p.is_file() and p.name != "Brambex.log"}


class UpdaterTestCase(WineTestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = Path(tempfile.mkdtemp(prefix="glimra-keys-"))
        cls.key, cls.public_key = make_key(cls.keys)
        stand_in = (BUILD_BIN / "testwin.exe").read_bytes()
        cls.old_ostrel = stand_in
        # Bytes after the image do not change what runs, only what the file holds.
        cls.new_ostrel = stand_in + b"\0release 2.8.0"

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", str(cls.keys)])

    def setUp(self):
        super().setUp()
        self.server = UpdateServer()
        self.addCleanup(self.server.stop)
        self.addCleanup(self._close_started_ostrel)
        # A program another test had started would pass for the Ostrel this one starts.
        self._close_started_ostrel()

    def _close_started_ostrel(self):
        for window in windows_of_class("TestwinStarted"):
            post_close(window.hwnd)
        wait_until(lambda: not windows_of_class("TestwinStarted"), "started Ostrel closed")

    def release(self, files=None, version=NEW_VERSION, server_version=None):
        """Publishes a signed release on the server; returns its files."""
        files = files if files is not None else {"Ostrel.exe": self.new_ostrel,
                                                 "extra.dll": os.urandom(70000)}
        published = sign_release(self.key, version, files, Path(tempfile.mkdtemp(dir=self.scratch)))
        if server_version is not None:
            published["version.ini"] = server_version.encode() + b"\r\n"
        self.server.files.update(published)
        return files

    def install(self, name="app", timeout_seconds=3, base_url=None):
        folder = self.scratch / name
        folder.mkdir()
        (folder / "Brambex.exe").write_bytes((BUILD_BIN / "Brambex.exe").read_bytes())
        (folder / "Ostrel.exe").write_bytes(self.old_ostrel)
        (folder / "extra.dll").write_bytes(b"old library")
        (folder / "version.ini").write_bytes(OLD_VERSION)
        (folder / "Config.ini").write_text(
            "[update]\r\n"
            f"BaseUrl={base_url or self.server.base_url}\r\n"
            f"PublicKey={self.public_key}\r\n"
            f"TimeoutSeconds={timeout_seconds}\r\n"
            "CounterHost=\r\n", encoding="ascii")
        return folder

    def run_brambex(self, folder, preexec=None):
        # Brambex.log goes beside Ostrel's log, in the data folder.
        self.data = self.scratch / "data"
        self.data.mkdir(exist_ok=True)
        return self.start(folder / "Brambex.exe", env={"GLIMRA_DATA_DIR": windows_path(self.data)},
                          preexec=preexec)

    def log(self):
        path = self.scratch / "data" / "Brambex.log"
        return path.read_bytes().decode("utf-8", "replace") if path.exists() else ""

    def clear_log(self):
        (self.scratch / "data" / "Brambex.log").unlink(missing_ok=True)

    def assert_logged(self, reasons):
        """The log holds one line, the updater's, with every one of the texts in it (a tuple:
        one of its texts)."""
        lines = self.log().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertEqual(lines[0].split("\t")[1], "update", lines)
        for reason in reasons:
            if isinstance(reason, tuple):
                self.assertTrue(any(r in lines[0] for r in reason), (reason, lines[0]))
            else:
                self.assertIn(reason, lines[0])

    def hold(self, path):
        """Another program holds the file open, sharing it for reading only: the updater can
        neither rename it nor write it until the holder ends. Returns the holder."""
        holder = self.start(BUILD_BIN / "testwin.exe", "--hold", windows_path(path), "--window",
                            "--class", "GlimraHolder", "--title", "holder")
        holder.wait_line("READY")
        return holder

    def wait_ostrel_started(self):
        return wait_until(lambda: [w for w in windows_of_class("TestwinStarted")
                                   if w.title == "Ostrel.exe"], "Ostrel started")

    def assert_refused(self, folder, installed_only=False):
        """The run installed nothing: Ostrel is started from the files as they were, the window
        closes and the updater ends. installed_only: the staging folder is not compared."""
        def files():
            return {name: data for name, data in snapshot(folder).items()
                    if not (installed_only and name.startswith("update.staging"))}
        self.clear_log()
        before = files()
        brambex = self.run_brambex(folder)
        self.wait_ostrel_started()
        brambex.wait_exit(timeout=60)
        self.assertEqual(files(), before)
        self.assertFalse(windows_of_class("TMainForm"))


class UpdateCheckTest(UpdaterTestCase):
    def test_no_update_due_starts_ostrel_and_shows_nothing(self):
        self.server.files["version.ini"] = b"2.7.0\r\n   "
        folder = self.install()
        before = snapshot(folder)
        brambex = self.run_brambex(folder)
        self.wait_ostrel_started()
        self.assertEqual(brambex.wait_exit(), 0)
        self.assertEqual(snapshot(folder), before)
        self.assertEqual(self.server.requested("filelist.ini"), 0)

    def test_unreachable_server_starts_ostrel_and_the_log_keeps_no_password(self):
        # The base URL's user name and password never reach the log.
        folder = self.install(base_url=self.server.base_url.replace(
            "http://", "http://updater:hunter2secret@"))
        self.server.stop()
        before = snapshot(folder)
        brambex = self.run_brambex(folder)
        self.wait_ostrel_started()
        brambex.wait_exit()
        self.assertEqual(snapshot(folder), before)
        self.assert_logged(["no version text: GET http://***@127.0.0.1:"])
        self.assertNotIn("hunter2", self.log())

    def test_running_ostrel_is_not_replaced(self):
        self.release(server_version=NEW_VERSION)
        folder = self.install()
        self.start(folder / "Ostrel.exe")
        self.wait_ostrel_started()
        before = snapshot(folder)
        brambex = self.run_brambex(folder)
        self.assertEqual(message_box_text(),
                         " 이미 프로그램이 실행중입니다.\r\n"
                         " 실행중인 프로그램을 닫은후 다시 업데이트하세요.     ")
        answer_message_box(1)
        brambex.wait_exit()
        self.assertEqual(snapshot(folder), before)
        self.assertEqual(len(windows_of_class("TestwinStarted")), 1)
        self.assert_logged(['Ostrel.exe is running and cannot be replaced: version "2.8.0" '
                            "waits for the next start"])


class UpdateRunTest(UpdaterTestCase):
    def test_update_replaces_the_files_and_starts_ostrel_with_moving_bars(self):
        files = self.release({"Ostrel.exe": self.new_ostrel, "extra.dll": os.urandom(300000)},
                             server_version=NEW_VERSION)
        # The file arrives in three parts, each only after the test saw the bar stand at the
        # part before it: the bar is seen on its way however busy the machine is. The time-out
        # is the default's, so a slow machine never turns the wait into a refusal.
        gates = (threading.Event(), threading.Event())
        self.server.faults["extra.dll"] = Fault(gates=gates)
        self.addCleanup(lambda: [gate.set() for gate in gates])
        folder = self.install(timeout_seconds=30)
        brambex = self.run_brambex(folder)
        window = wait_until(lambda: windows_of_class("TMainForm"), "download window")[0]
        self.assertEqual(window.title, "Glimra 업데이트..")
        bars = [c.hwnd for c in controls_of(window.hwnd) if c.cls == "msctls_progress32"]
        self.assertEqual(len(bars), 2)

        seen = []

        def new_file_bar_value():
            answer = wprobe("progress", hex(bars[0]), check=False).split()
            if len(answer) != 2 or not 0 < int(answer[0]) < int(answer[1]):
                return None
            return int(answer[0]) if int(answer[0]) not in seen else None

        for gate in gates:
            seen.append(wait_until(new_file_bar_value, "the file bar moving", timeout=60))
            gate.set()
        self.wait_ostrel_started()
        self.assertEqual(brambex.wait_exit(timeout=60), 0)
        self.assertEqual((folder / "Ostrel.exe").read_bytes(), files["Ostrel.exe"])
        self.assertEqual((folder / "extra.dll").read_bytes(), files["extra.dll"])
        self.assertEqual((folder / "version.ini").read_bytes(), b"2.8.0\r\n")
        self.assertEqual(sorted(p.name for p in folder.iterdir()),
                         ["Brambex.exe", "Config.ini", "Ostrel.exe", "extra.dll", "version.ini"])
        self.assertEqual(self.log(), "")  # nothing was refused

        # The next start finds nothing to do.
        self._close_started_ostrel()
        requests = self.server.requested("filelist.ini")
        self.run_brambex(folder).wait_exit()
        self.wait_ostrel_started()
        self.assertEqual(self.server.requested("filelist.ini"), requests)
        self.assertEqual(self.log(), "")

    def test_refused_releases_leave_the_installed_program_as_it_was_and_log_why(self):
        def wrong_hash(server, files):
            # Same size, other bytes than the manifest signed.
            server.files["extra.dll"] = os.urandom(len(files["extra.dll"]))
            return ["extra.dll: SHA-256 " + hashlib.sha256(server.files["extra.dll"]).hexdigest()
                    + ", the manifest gives " + hashlib.sha256(files["extra.dll"]).hexdigest()]

        def wrong_size(server, files):
            server.files["extra.dll"] = files["extra.dll"] + b"x"
            server.files["filelist.ini"] = server.files["filelist.ini"].replace(
                str(len(files["extra.dll"])).encode(), str(len(files["extra.dll"]) + 1).encode())
            return ['manifest.txt is not the manifest of version "2.8.0" with the listed files '
                    "and sizes"]

        def larger_than_signed(server, files):
            server.files["extra.dll"] = files["extra.dll"] + b"x"
            return ["extra.dll: GET ", "extra.dll: announces 70001 bytes, more than the 70000 "
                    "bytes allowed"]

        def bad_signature(server, files):
            sig = bytearray(base64.b64decode(server.files["manifest.sig"]))
            sig[5] ^= 0x40
            server.files["manifest.sig"] = base64.b64encode(bytes(sig))
            return ["manifest.sig does not verify over manifest.txt with the release key"]

        def missing_signature(server, files):
            del server.files["manifest.sig"]
            return ["manifest.sig: answered with status 404"]

        def unreadable_manifest(server, files):
            # Signed with the release key, but no manifest.
            manifest = Path(tempfile.mkdtemp(dir=self.scratch)) / "manifest.txt"
            manifest.write_bytes(b"no manifest\r\n")
            server.files["manifest.txt"] = manifest.read_bytes()
            server.files["manifest.sig"] = base64.b64encode(sign_bytes(self.key, manifest))
            return ["manifest.txt cannot be read"]

        def status(name, code):
            def spoil(server, files):
                server.faults[name] = Fault(status=code)
                return [f"{name}: GET ", f"{name}: answered with status {code}"]
            return spoil

        def dropped(server, files):
            server.faults["extra.dll"] = Fault(truncate=True)
            return ["extra.dll: GET ", "extra.dll: the answer ended after 35000 of 70000 bytes"]

        def stalled(server, files):
            server.faults["extra.dll"] = Fault(stall=True)
            return ["extra.dll: GET ", "within"]

        # What goes wrong → how: each spoils the published release and returns the texts its
        # log line must hold.
        cases = {
            "404": status("extra.dll", 404),
            "500": status("Ostrel.exe", 500),
            "dropped connection": dropped,
            "stalled": stalled,
            "wrong size": wrong_size,
            "larger than signed": larger_than_signed,
            "wrong hash": wrong_hash,
            "bad signature": bad_signature,
            "missing signature": missing_signature,
            "unreadable manifest": unreadable_manifest,
        }
        for number, (name, spoil) in enumerate(cases.items()):
            with self.subTest(name):
                self.server.files.clear()
                self.server.faults.clear()
                files = self.release(server_version=NEW_VERSION)
                reasons = spoil(self.server, files)
                self.assert_refused(self.install(f"app{number}", timeout_seconds=2))
                self.assert_logged(reasons)
                self._close_started_ostrel()

    def test_a_file_that_cannot_be_staged_or_moved_is_refused_with_the_system_error(self):
        # The installed extra.dll held open: renaming it aside fails, and Ostrel.exe, already
        # replaced by then, is put back. A file of the staging folder held open: the download
        # cannot write it.
        cases = {
            "move": ("extra.dll", ["installing failed: cannot move the file to "
                                   "extra.dll.update-old: ", "\\extra.dll (error 32: ",
                                   "; the old files are back"]),
            "staging write": ("update.staging/extra.dll",
                              ["extra.dll: cannot create ", "update.staging\\extra.dll (error 32: "]),
        }
        for number, (name, (held, reasons)) in enumerate(cases.items()):
            with self.subTest(name):
                self.server.files.clear()
                self.release(server_version=NEW_VERSION)
                folder = self.install(f"app{number}")
                (folder / held).parent.mkdir(exist_ok=True)
                if not (folder / held).exists():
                    (folder / held).write_bytes(b"left by an earlier run")
                holder = self.hold(folder / held)
                # What the run staged beside a held file stays until the next start.
                self.assert_refused(folder, installed_only=True)
                self.assert_logged(reasons)
                holder.kill()
                self._close_started_ostrel()

    def test_a_disk_that_fills_up_in_the_middle_of_a_write_is_logged_with_the_systems_error(self):
        # A file size limit on Brambex: the write that crosses it stores only its first part, as
        # on a disk that fills up, and the next one is refused by the system.
        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (50000, 50000))

        self.release(server_version=NEW_VERSION)
        folder = self.install()
        before = snapshot(folder)
        brambex = self.run_brambex(folder, preexec=limit_file_size)
        self.wait_ostrel_started()
        brambex.wait_exit(timeout=60)
        installed = {n: b for n, b in snapshot(folder).items()
                     if not n.startswith("update.staging")}
        self.assertEqual(installed, before)
        self.assert_logged(["cannot write ", "update.staging\\"])
        self.assertRegex(self.log(), r"\(error [1-9][0-9]*: ")

    def test_manifest_of_another_version_is_refused(self):
        self.release(version="2.7.9", server_version=NEW_VERSION)
        self.assert_refused(self.install())
        self.assert_logged(['manifest.txt is not the manifest of version "2.8.0"'])

    def test_unusable_lists_stop_with_the_window_open(self):
        name_rule = ("filelist.ini names a file outside the program folder, a device, one of the "
                     "updater's own names, or one file twice: ")
        lists = {
            "parent folder": (b"..\\x.dll;5\r\n", name_rule + '"..\\x.dll"'),
            "drive": (b"C:\\x.exe;5\r\n", name_rule + '"C:\\x.exe"'),
            "device": (b"Ostrel.exe;5\r\nCON;5\r\n", name_rule + '"CON"'),
            "odd count": (b"Ostrel.exe;5;extra.dll\r\n", "filelist.ini has an odd number of items"),
            "size not a number": (b"Ostrel.exe;five\r\n",
                                  'filelist.ini has a size that is not a whole number: "five"'),
        }
        for number, (name, (filelist, reason)) in enumerate(lists.items()):
            with self.subTest(name):
                self.clear_log()
                self.server.files.clear()
                self.release(server_version=NEW_VERSION)
                self.server.files["filelist.ini"] = filelist
                folder = self.install(f"app{number}")
                before = snapshot(folder)
                brambex = self.run_brambex(folder)
                window = wait_until(lambda: windows_of_class("TMainForm"), "download window")[0]
                wait_until(lambda: self.server.requested("filelist.ini") > 0, "list fetched")
                self.assertTrue(brambex.running())
                self.assertEqual(self.server.requested("manifest.txt"), 0)
                post_close(window.hwnd)
                brambex.wait_exit()
                self.assertEqual(snapshot(folder), before)
                self.assertFalse(windows_of_class("TestwinStarted"))
                self.assert_logged([reason])
                self.server.requests.clear()

    def test_killed_while_replacing_the_next_start_leaves_a_working_program(self):
        many = {f"part{i:03}.dat": os.urandom(64) for i in range(150)}
        files = self.release({"Ostrel.exe": self.new_ostrel, **many}, server_version=NEW_VERSION)
        folder = self.install()
        brambex = self.run_brambex(folder)
        wait_until(lambda: any(p.name.endswith(".update-old") for p in folder.iterdir())
                   or not brambex.running(), "replacing begun", interval=0.005)
        brambex.kill()
        self._close_started_ostrel()

        self.run_brambex(folder).wait_exit(timeout=60)
        self.wait_ostrel_started()
        names = {p.name for p in folder.iterdir()}
        self.assertFalse([n for n in names if n.endswith(".update-old")])
        self.assertNotIn("update.staging", names)
        version = (folder / "version.ini").read_bytes()
        if version == b"2.8.0\r\n":
            for name, data in files.items():
                self.assertEqual((folder / name).read_bytes(), data, name)
        else:
            self.assertEqual(version, OLD_VERSION)
            self.assertEqual((folder / "Ostrel.exe").read_bytes(), self.old_ostrel)


class HostileServerTest(UpdaterTestCase):
    # Far above what a bounded run takes under Wine (about 30 MB), far below what an unbounded
    # one reached within seconds.
    MEMORY_BOUND_KB = 120 * 1024

    def run_to_end(self, folder):
        """Runs Brambex until it ends, watching its memory; returns the largest resident size."""
        brambex = self.run_brambex(folder)
        peak = 0
        end = time.monotonic() + 90
        while brambex.running() and time.monotonic() < end:
            peak = max(peak, resident_kb(folder) or 0)
            time.sleep(0.1)
        brambex.wait_exit(timeout=5)
        return peak

    def test_hostile_answers_end_the_run_with_ostrel_started_and_the_reason_logged(self):
        cases = [
            ("version.ini", "endless body", "no version text"),
            # A drip falls below the floor rate within the time-out's window, about when the
            # request's own time (the time-out and the cap at the floor rate) runs out.
            ("version.ini", "drip", ("the whole request may take", "slower than the floor")),
            ("version.ini", "redirect loop", "redirects"),
            ("version.ini", "huge declared length", "announces 1000000000000000 bytes"),
            ("filelist.ini", "endless body", "no file list"),
            ("manifest.txt", "endless body", "manifest.txt: the body goes on past"),
            ("manifest.sig", "drip", ("manifest.sig: not done within",
                                      "manifest.sig: GET http", "slower than the floor")),
            ("extra.dll", "endless body", "extra.dll: the body goes on past the 70000 bytes"),
            ("extra.dll", "huge declared length",
             "extra.dll: announces 1000000000000000 bytes, more than the 70000 bytes allowed"),
            ("extra.dll", "redirect loop", "extra.dll: more than 5 redirects"),
            # The whole file, then a byte a second: past its size or its time, whichever is first.
            ("extra.dll", "drip", "extra.dll: GET http"),
        ]
        for number, (name, how, reason) in enumerate(cases):
            with self.subTest(f"{how} of {name}"):
                self.server.files.clear()
                self.server.faults.clear()
                self.release(server_version=NEW_VERSION)
                self.server.faults[name] = HOSTILE[how]
                folder = self.install(f"app{number}", timeout_seconds=2)
                before = snapshot(folder)
                self.clear_log()
                peak = self.run_to_end(folder)
                self.wait_ostrel_started()
                self.assertEqual(snapshot(folder), before)
                self.assertFalse(windows_of_class("TMainForm"))
                self.assertLess(peak, self.MEMORY_BOUND_KB)
                self.assert_logged([reason])
                if how == "redirect loop":
                    self.assertLess(self.server.requested(name), 10)
                self._close_started_ostrel()

    def test_a_run_past_its_deadline_is_given_up_with_nothing_installed(self):
        # Each file well within a request's time, all of them together far past the run's: four
        # time-outs (12 s) and the release's 24000 bytes at the floor rate (1.5 s), where the
        # answers alone take 18 s to begin.
        many = {f"part{i:02}.dat": os.urandom(2000) for i in range(12)}
        self.release(many, server_version=NEW_VERSION)
        for name in many:
            self.server.faults[name] = Fault(delay=1.5)
        folder = self.install(timeout_seconds=3)
        before = snapshot(folder)
        brambex = self.run_brambex(folder)
        self.wait_ostrel_started()
        self.assertEqual(brambex.wait_exit(timeout=60), 3)
        self.assertFalse(windows_of_class("TMainForm"))
        self.assertIn("did not end in time", self.log())
        installed = {n: b for n, b in snapshot(folder).items() if not n.startswith("update.staging")}
        self.assertEqual(installed, before)
        # What the abandoned run had staged goes at the next start.
        self._close_started_ostrel()
        self.server.files["version.ini"] = OLD_VERSION
        self.run_brambex(folder).wait_exit()
        self.assertEqual(snapshot(folder), before)

    def test_a_version_text_the_file_cannot_hold_is_refused_and_logged(self):
        self.release(server_version=NEW_VERSION)
        self.server.files["version.ini"] = b"2.8.0\x00beta\r\n"
        folder = self.install()
        before = snapshot(folder)
        brambex = self.run_brambex(folder)
        self.wait_ostrel_started()
        brambex.wait_exit()
        self.assertEqual(snapshot(folder), before)
        self.assertEqual(self.server.requested("filelist.ini"), 0)
        self.assertIn("would not read back", self.log())

    def test_closing_the_window_during_a_stalled_transfer_ends_the_run(self):
        self.release(server_version=NEW_VERSION)
        self.server.faults["extra.dll"] = Fault(stall=True)
        # Long enough that no time-out of a request ends the transfer first.
        folder = self.install(timeout_seconds=300)
        before = snapshot(folder)
        brambex = self.run_brambex(folder)
        window = wait_until(lambda: windows_of_class("TMainForm"), "download window")[0]
        wait_until(lambda: self.server.requested("extra.dll") > 0, "transfer begun")
        post_close(window.hwnd)
        self.wait_ostrel_started()
        brambex.wait_exit()
        self.assertFalse(windows_of_class("TMainForm"))
        self.assertEqual(snapshot(folder), before)
        self.assertIn("cancelled", self.log())


class SlowLineTest(UpdaterTestCase):
    # 48 KiB/s and 4 KiB/s, against a floor of 16 KiB/s over a window of the time-out (2 s).
    STEADY = Fault(chunk=4915, pause=0.1)
    BELOW_FLOOR = Fault(chunk=410, pause=0.1)

    def test_a_line_above_the_floor_installs_however_long_it_takes(self):
        # About 10 s for the file: past the time-out a request used to be held to, and past the
        # four time-outs the whole run used to be.
        files = self.release({"Ostrel.exe": self.new_ostrel, "extra.dll": os.urandom(480 * 1024)},
                             server_version=NEW_VERSION)
        self.server.faults["extra.dll"] = self.STEADY
        folder = self.install(timeout_seconds=2)
        started = time.monotonic()
        brambex = self.run_brambex(folder)
        self.wait_ostrel_started()
        self.assertEqual(brambex.wait_exit(timeout=90), 0)
        self.assertGreater(time.monotonic() - started, 8)
        self.assertEqual((folder / "extra.dll").read_bytes(), files["extra.dll"])
        self.assertEqual((folder / "Ostrel.exe").read_bytes(), files["Ostrel.exe"])
        self.assertEqual((folder / "version.ini").read_bytes(), b"2.8.0\r\n")
        self.assertEqual(self.log(), "")

    def test_a_line_below_the_floor_is_cut_off_with_nothing_installed(self):
        self.release({"Ostrel.exe": self.new_ostrel, "extra.dll": os.urandom(480 * 1024)},
                     server_version=NEW_VERSION)
        self.server.faults["extra.dll"] = self.BELOW_FLOOR
        self.assert_refused(self.install(timeout_seconds=2))
        self.assert_logged(["extra.dll: GET ", "slower than the floor of 16384 bytes/s"])


class SingleUpdaterTest(UpdaterTestCase):
    def test_two_updaters_started_together_update_once(self):
        files = self.release({"Ostrel.exe": self.new_ostrel, "extra.dll": os.urandom(200000)},
                             server_version=NEW_VERSION)
        # Slow enough that the first is still at work when the second has ended.
        self.server.faults["extra.dll"] = Fault(chunk=8192, pause=0.2)
        folder = self.install(timeout_seconds=60)
        first, second = self.run_brambex(folder), self.run_brambex(folder)
        ended = wait_until(lambda: [p for p in (first, second) if not p.running()],
                           "one updater ended")
        self.assertEqual(len(ended), 1)
        self.assertEqual(ended[0].wait_exit(), 0)
        working = second if ended[0] is first else first
        self.assertTrue(working.running())
        self.assertFalse(windows_of_class("TestwinStarted"))
        self.assertEqual(working.wait_exit(timeout=120), 0)
        self.wait_ostrel_started()
        self.assertEqual(len(windows_of_class("TestwinStarted")), 1)
        self.assertEqual((folder / "extra.dll").read_bytes(), files["extra.dll"])
        self.assertEqual((folder / "version.ini").read_bytes(), b"2.8.0\r\n")
        self.assertEqual(self.server.requested("extra.dll"), 1)
        self.assertEqual(self.server.requested("filelist.ini"), 1)


if __name__ == "__main__":
    unittest.main()
