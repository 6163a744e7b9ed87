"""The Windows installer and its uninstaller, run silently under Wine, each test in a fresh Wine
prefix of its own (a copy of the environment's template): what a machine that never saw Glimra
gets, an upgrade over a running Ostrel, a failed upgrade, the autostart choice, the uninstall.

The build's own installer (INSTALLER) is checked as it ships. The other cases use installers the
test packs with installer/build-installer.sh from the build's programs and a Config.ini without
the usage ping, so that the Ostrel they start reaches nothing outside the machine; one of them is
an "older release": another version text and programs whose bytes differ.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import (BUILD_BIN, CAPTION_TAIL, QUIET_CONFIG, WineTestCase, click, control,
                     controls_of, list_windows, post_close, press_key_in, read_options,
                     start_step, wait_until, window_states, windows_of_class, wine_run,
                     write_options)

SOURCE = Path(__file__).resolve().parents[2]
INSTALLER = Path(os.environ.get("INSTALLER", BUILD_BIN.parent / "installer" / "missing.exe"))
STAGE = INSTALLER.parent / "stage"

RUN_KEYS = {
    "machine 64": r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run",
    "machine 32": r"HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Run",
    "user": r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run",
}
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimra"
DEFAULT_FOLDER = r"C:\Program Files\Glimra"
PLACED = ("Ostrel.exe", "Brambex.exe", "version.ini", "Config.ini", "Uninstall.exe")
DATA_FILES = ("Ostrel060216.ini", "Ostrel060216.dat", "Ostrel060217.dat", "Ostrel.log",
              "Ostrel060216.dat.full", "Ostrel060217.dat.full", "Ostrel.hidden", "Brambex.log", "Ostrel-crash-20261217-205501-1234.dmp",
              "Brambex-crash-20261217-205501-99.dmp")

# Exit codes the installer documents.
EXIT_DONE = 0
EXIT_OSTREL_STILL_RUNS = 3
EXIT_FILES_NOT_PLACED = 4

OLD_VERSION = "2.6.0"


def project_version():
    return (STAGE / "version.ini").read_bytes().decode("ascii").strip()


def pack_installer(folder, version, marker=b""):
    """An installer of the build's programs (with marker appended to both, which Windows takes as
    data after the image) and a quiet Config.ini."""
    stage = folder / f"stage-{version}"
    stage.mkdir()
    for exe in ("Ostrel.exe", "Brambex.exe"):
        (stage / exe).write_bytes((BUILD_BIN / exe).read_bytes() + marker)
    (stage / "version.ini").write_bytes(f"{version}\r\n".encode())
    (stage / "Config.ini").write_bytes(QUIET_CONFIG)
    out = folder / f"Glimra-{version}-setup.exe"
    subprocess.run([str(SOURCE / "installer" / "build-installer.sh"), str(stage), version,
                    str(out)], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   timeout=300)
    return stage, out


PACKED = {}


def setUpModule():
    if not INSTALLER.is_file():
        raise unittest.SkipTest(f"no installer at {INSTALLER} (makensis missing?)")
    folder = Path(tempfile.mkdtemp(prefix="glimra-installers-"))
    PACKED["folder"] = folder
    PACKED["current"] = pack_installer(folder, project_version())
    PACKED["old"] = pack_installer(folder, OLD_VERSION, marker=b"\0older release")


def tearDownModule():
    if "folder" in PACKED:
        shutil.rmtree(PACKED["folder"], ignore_errors=True)


def parse_reg_export(data):
    """{name: str or int} of the first key in a .reg export (REG_SZ and REG_DWORD values)."""
    values = {}
    for line in data.decode("utf-16").splitlines():
        text = re.match(r'^"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"$', line)
        if text:
            values[re.sub(r"\\(.)", r"\1", text.group(1))] = re.sub(r"\\(.)", r"\1",
                                                                    text.group(2))
            continue
        dword = re.match(r'^"((?:[^"\\]|\\.)*)"=dword:([0-9a-fA-F]{8})$', line)
        if dword:
            values[dword.group(1)] = int(dword.group(2), 16)
    return values


class InstallerTestCase(WineTestCase):
    """Each test runs in a Wine prefix of its own, copied from the environment's template, with
    its own wineserver; everything it started goes with that server at the end."""

    def setUp(self):
        super().setUp()
        template = Path(os.environ["WINEPREFIX"]).parent / "wineprefix-template"
        self.assertTrue((template / "system.reg").is_file(), f"no Wine template at {template}")
        self.prefix = self.scratch / "prefix"
        subprocess.run(["cp", "-a", str(template), str(self.prefix)], check=True)
        saved = {k: os.environ.get(k) for k in ("WINEPREFIX", "WINEDLLOVERRIDES")}
        os.environ["WINEPREFIX"] = str(self.prefix)
        # No Linux menu entries for the shortcut: nothing is written outside the prefix.
        os.environ["WINEDLLOVERRIDES"] = "mscoree,mshtml=,winemenubuilder.exe=d"
        self.addCleanup(self._restore_environment, saved)
        subprocess.run(["wineserver", "-p"], check=True)
        self.addCleanup(self._stop_wineserver)
        # Wine's services start here, not inside the first installer run.
        wine_run("wineboot", timeout=120)
        self.drive_c = self.prefix / "drive_c"
        self.system32 = self.drive_c / "windows" / "system32"

    def _stop_wineserver(self):
        subprocess.run(["wineserver", "-k"], check=False)
        subprocess.run(["wineserver", "-w"], check=False, timeout=60)

    @staticmethod
    def _restore_environment(saved):
        for key, value in saved.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value

    # --- running -------------------------------------------------------------------------------

    def run_raw(self, program, arguments, timeout=180):
        """Runs program with its command line exactly as given, as a user types it into cmd:
        /D= and _?= take the rest of the line, blanks included, and must not be quoted."""
        line = f"{self.linux_to_windows(program)} {arguments}"
        return wine_run("cmd", "/c", line, timeout=timeout).returncode

    def install(self, installer, arguments="/S"):
        return self.run_raw(installer, arguments)

    def uninstall(self, folder=DEFAULT_FOLDER, arguments="/S"):
        """Runs a copy of the folder's uninstaller from outside it with _?=, which makes it run in
        place and wait, so that its exit code is its outcome."""
        copy = self.scratch / "uninstall-copy.exe"
        shutil.copyfile(self.path_of(folder) / "Uninstall.exe", copy)
        return self.run_raw(copy, f"{arguments} _?={folder}")

    @staticmethod
    def linux_to_windows(path):
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    def path_of(self, windows_path):
        """The Linux path of a C: path of the prefix."""
        assert windows_path[:3].upper() == "C:\\", windows_path
        return self.drive_c.joinpath(*windows_path[3:].split("\\"))

    # --- looking -------------------------------------------------------------------------------

    def registry(self, *keys):
        """{name: value} of each key, None for a key that does not exist; a single key gives its
        values alone. One Wine process exports them all: starting one is the slow part."""
        files = [self.scratch / f"key{i}.reg" for i in range(len(keys))]
        for file in files:
            file.unlink(missing_ok=True)
        # No quotation marks: Wine would hand them to cmd escaped. Neither the keys nor the
        # scratch folder have blanks.
        line = " & ".join(f"reg export {key} {self.linux_to_windows(file)} /y"
                          for key, file in zip(keys, files))
        wine_run("cmd", "/c", line)
        found = [parse_reg_export(f.read_bytes()) if f.exists() else None for f in files]
        return found[0] if len(keys) == 1 else found

    def run_values(self):
        """{view: data} of the "Ostrel" value in each Run key that has one."""
        found = {}
        for view, values in zip(RUN_KEYS, self.registry(*RUN_KEYS.values())):
            if values and "Ostrel" in values:
                found[view] = values["Ostrel"]
        return found

    def set_run_value(self, view, data):
        result = wine_run("reg", "add", RUN_KEYS[view], "/v", "Ostrel", "/t", "REG_SZ", "/d", data,
                          "/f")
        self.assertEqual(result.returncode, 0, f"reg add {view}")

    def shortcut(self):
        return (self.drive_c / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" /
                "Programs" / "Glimra.lnk")

    def running_ostrels(self):
        """The command lines of the Ostrel.exe processes of this prefix's Wine, as Windows paths."""
        return [line for _, line in self.ostrel_processes()]

    def ostrel_processes(self):
        """(Linux pid, command line) of each Ostrel.exe process of this prefix's Wine."""
        found = []
        for proc in Path("/proc").iterdir():
            if not proc.name.isdigit():
                continue
            try:
                cmdline = (proc / "cmdline").read_bytes().split(b"\0")[0].decode("utf-8",
                                                                              "replace")
                env = (proc / "environ").read_bytes()
            except OSError:
                continue
            if re.search(r"[\\/]Ostrel\.exe$", cmdline, re.IGNORECASE) and \
                    f"WINEPREFIX={self.prefix}\0".encode() in env:
                found.append((int(proc.name), cmdline))
        return found

    def wait_ostrel(self, version):
        """Ostrel's settings window once its options are loaded and its trigger key bound; the
        caption carries the version text of the version.ini beside it."""
        caption = f"Glimra v{version}{CAPTION_TAIL}"
        main = wait_until(lambda: [w for w in windows_of_class("Tfrm_main") if w.title == caption],
                          f"Ostrel {version}'s settings window", timeout=60)[0]
        wait_until(lambda: start_step(main) >= 1, "Ostrel's options loaded", timeout=60)
        return main

    def quit_ostrel(self):
        for host in windows_of_class("Tfrm_temp"):
            post_close(host.hwnd)
        wait_until(lambda: not windows_of_class("Tfrm_temp"), "Ostrel ended", timeout=60)

    def assert_installed(self, folder, stage):
        """The folder holds the stage's files (Config.ini aside), the registry and the start menu
        point at them."""
        path = self.path_of(folder)
        for name in ("Ostrel.exe", "Brambex.exe", "version.ini"):
            self.assertEqual((path / name).read_bytes(), (stage / name).read_bytes(), name)
        self.assertTrue((path / "Uninstall.exe").is_file())
        self.assertEqual(sorted(p.name for p in path.iterdir()), sorted(PLACED),
                         "nothing but the placed files (no .new or .old left)")
        version = (stage / "version.ini").read_bytes().decode().strip()
        entry = self.registry(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "Apps & features entry")
        size_kib = sum(f.stat().st_size for f in path.iterdir()) // 1024
        self.assertEqual({k: v for k, v in entry.items() if k != "EstimatedSize"}, {
            "DisplayName": "Glimra",
            "DisplayVersion": version,
            "Publisher": "Glimra",
            "DisplayIcon": f"{folder}\\Ostrel.exe,0",
            "UninstallString": f'"{folder}\\Uninstall.exe"',
            "QuietUninstallString": f'"{folder}\\Uninstall.exe" /S',
            "InstallLocation": folder,
            "URLInfoAbout": "http://www.glimra.co.kr",
            "NoModify": 1,
            "NoRepair": 1,
        })
        self.assertIn(entry["EstimatedSize"], range(size_kib - 8, size_kib + 9), "EstimatedSize")
        # A shell link keeps its target's path; Wine writes it in the ANSI code page too.
        link = self.shortcut().read_bytes()
        target = f"{folder}\\Ostrel.exe"
        self.assertTrue(target.encode("utf-16-le") in link or target.encode("cp949") in link,
                        "shortcut to Ostrel.exe")

    def assert_nothing_of_ours(self, folder, users_files=()):
        """Nothing of ours left; the program folder is gone unless it holds users_files."""
        path = self.path_of(folder)
        if users_files:
            self.assertEqual(sorted(p.name for p in path.iterdir()), sorted(users_files))
        else:
            self.assertFalse(path.exists(), "program folder removed")
        self.assertFalse(self.shortcut().exists(), "shortcut removed")
        self.assertIsNone(self.registry(UNINSTALL_KEY), "Apps & features entry removed")
        self.assertEqual(self.run_values(), {}, "no Run value left")


class FreshInstallTest(InstallerTestCase):
    def test_build_installer_then_the_autostart_choice(self):
        self.assertEqual(self.install(INSTALLER, "/S /NOSTART"), EXIT_DONE)
        self.assert_installed(DEFAULT_FOLDER, STAGE)
        folder = self.path_of(DEFAULT_FOLDER)
        self.assertEqual((folder / "Config.ini").read_bytes(),
                         (SOURCE / "res" / "Config.ini").read_bytes())
        self.assertEqual((folder / "version.ini").read_bytes(),
                         f"{project_version()}\r\n".encode())
        self.assertEqual(self.run_values(), {"machine 64": f'"{DEFAULT_FOLDER}\\Brambex.exe"'})
        self.assertEqual(self.running_ostrels(), [], "/NOSTART starts nothing")

        # Autostart off: no entry anywhere, and the option off, or the Ostrel started next would
        # write its entry again. (The quiet Config.ini goes first: an install keeps it.)
        stage, installer = PACKED["current"]
        (folder / "Config.ini").write_bytes(QUIET_CONFIG)
        self.assertEqual(self.install(installer, "/S /NOAUTOSTART"), EXIT_DONE)
        self.assertEqual(self.run_values(), {})
        self.assertEqual(read_options(self.system32).get("AutoExcute"), "0")
        self.wait_ostrel(project_version())
        self.quit_ostrel()
        self.assertEqual(self.run_values(), {}, "Ostrel left autostart off")
        self.assertEqual(read_options(self.system32).get("AutoExcute"), "0")

        # An upgrade without a switch keeps the user's choice.
        self.assertEqual(self.install(installer, "/S /NOSTART"), EXIT_DONE)
        self.assertEqual(self.run_values(), {})

        # On: the one entry of the machine's 64-bit view; the 32-bit view's and the user's go.
        self.set_run_value("machine 32", r"C:\old\Brambex.exe")
        self.set_run_value("user", f'"{DEFAULT_FOLDER}\\Brambex.exe"')
        self.assertEqual(self.install(installer, "/S /AUTOSTART /NOSTART"), EXIT_DONE)
        self.assertEqual(self.run_values(), {"machine 64": f'"{DEFAULT_FOLDER}\\Brambex.exe"'})
        self.assertEqual(read_options(self.system32).get("AutoExcute"), "1")

    def test_finish_page_boxes(self):
        """Through the pages as a user goes: both boxes of the last page unticked leave no
        autostart (nor the option that would bring it back) and start nothing."""
        stage, installer = PACKED["current"]
        program = self.start(installer)
        setup = wait_until(lambda: [w for w in list_windows()
                                    if w.title == "Glimra 설치" and w.visible],
                           "the installer's window")[0]
        next_button = control(setup.hwnd, ident=1)
        for page_text in ("Glimra 설치를 시작합니다.", "설치 폴더"):
            control(setup.hwnd, text=page_text)
            click(next_button)
        run_box = control(setup.hwnd, text="Glimra 실행")
        autostart_box = control(setup.hwnd, text="윈도우 시작시 자동 실행")
        self.assertEqual((run_box.check, autostart_box.check), (1, 1), "both ticked at first")
        for box in (run_box, autostart_box):
            click(box)
        wait_until(lambda: all(c.check == 0 for c in controls_of(setup.hwnd)
                               if c.hwnd in (run_box.hwnd, autostart_box.hwnd)),
                   "both boxes unticked")
        click(next_button)
        self.assertEqual(program.wait_exit(timeout=120), EXIT_DONE)
        self.assert_installed(DEFAULT_FOLDER, stage)
        self.assertEqual(self.run_values(), {})
        self.assertEqual(read_options(self.system32).get("AutoExcute"), "0")
        self.assertEqual(self.running_ostrels(), [])

    def test_folder_with_blanks_and_hangul_then_uninstall(self):
        folder = r"C:\Program Files\내 프로그램\Glimra 앱"
        stage, installer = PACKED["current"]
        self.assertEqual(self.install(installer, f"/S /D={folder}"), EXIT_DONE)
        self.assert_installed(folder, stage)
        self.assertFalse(self.path_of(DEFAULT_FOLDER).exists())
        self.assertEqual(self.run_values(), {"machine 64": f'"{folder}\\Brambex.exe"'})
        self.wait_ostrel(project_version())
        self.assertEqual(self.running_ostrels(), [f"{folder}\\Ostrel.exe"])
        # Ostrel's own check of the entry at its start finds it as it writes it: nothing changes.
        self.assertEqual(self.run_values(), {"machine 64": f'"{folder}\\Brambex.exe"'})
        self.quit_ostrel()

        user_data = self.drive_c / "users" / os.environ.get("USER", "root") / "AppData" / \
            "Roaming" / "Glimra"
        decoys = [self.system32 / "Ostrel-notes.txt", self.system32 / "other.dmp"]
        for decoy in decoys:
            decoy.write_bytes(b"not ours")
        for removal, switch in (("kept", ""), ("removed", " /REMOVEDATA")):
            with self.subTest(removal):
                if removal == "removed":
                    self.assertEqual(self.install(installer, f"/S /NOSTART /D={folder}"),
                                     EXIT_DONE)
                for name in DATA_FILES:
                    (self.system32 / name).write_bytes(b"data")
                user_data.mkdir(parents=True, exist_ok=True)
                (user_data / "Ostrel060216.dat").write_bytes(b"data")
                # Every Run value of ours goes, whichever view holds it.
                self.set_run_value("machine 32", f'"{folder}\\Brambex.exe"')
                self.set_run_value("user", f'"{folder}\\Brambex.exe"')
                # A file of the user's own in the program folder stays, and the folder with it.
                users_files = ("my notes.txt",) if removal == "kept" else ()
                for name in users_files:
                    (self.path_of(folder) / name).write_bytes(b"mine")
                self.assertEqual(self.uninstall(folder, "/S" + switch), EXIT_DONE)
                self.assert_nothing_of_ours(folder, users_files)
                if users_files:
                    shutil.rmtree(self.path_of(folder))
                left = [name for name in DATA_FILES if (self.system32 / name).exists()]
                self.assertEqual(left, list(DATA_FILES) if removal == "kept" else [])
                self.assertEqual(user_data.exists(), removal == "kept")
                for decoy in decoys:
                    self.assertEqual(decoy.read_bytes(), b"not ours", decoy.name)
                self.assertTrue((self.system32 / "kernel32.dll").exists())


class UpgradeTest(InstallerTestCase):
    def test_failed_upgrade_leaves_the_previous_version(self):
        old_stage, old_installer = PACKED["old"]
        stage, installer = PACKED["current"]
        self.assertEqual(self.install(old_installer, "/S /NOSTART"), EXIT_DONE)
        folder = self.path_of(DEFAULT_FOLDER)
        # A folder where a file must go makes that step fail: putting the new files down (before
        # anything changed), or moving an old file aside (after others were swapped already).
        for blocker in ("Brambex.exe.new", "version.ini.old"):
            with self.subTest(blocker):
                (folder / blocker / "in-the-way").mkdir(parents=True)
                self.assertEqual(self.install(installer, "/S /NOSTART"), EXIT_FILES_NOT_PLACED)
                shutil.rmtree(folder / blocker)
                self.assert_installed(DEFAULT_FOLDER, old_stage)

        # A second install keeps the Config.ini the user edited.
        edited = b"[update]\r\nCounterHost=\r\n; my own note\r\n[chat]\r\nPort=4000\r\n"
        (folder / "Config.ini").write_bytes(edited)
        self.assertEqual(self.install(installer, "/S /NOSTART"), EXIT_DONE)
        self.assert_installed(DEFAULT_FOLDER, stage)
        self.assertEqual((folder / "Config.ini").read_bytes(), edited)

    def test_upgrade_while_ostrel_runs_with_windows_hidden(self):
        old_stage, old_installer = PACKED["old"]
        stage, installer = PACKED["current"]
        write_options(self.system32, {"BeforeExcute": "1", "ChatNick": "설치시험"})
        self.assertEqual(self.install(old_installer), EXIT_DONE)
        self.wait_ostrel(OLD_VERSION)
        self.open_window("memo.exe", "Notepad", "memo-installer", pos=(700, 600))
        _, chat = self.open_window("msnmsgr.exe", "IMWindowClass", "chat-installer",
                                   pos=(60, 80))
        press_key_in("memo-installer", "F8")
        wait_until(lambda: not window_states([chat])[chat].visible, "chat window hidden")
        # The hide saved the settings, the two lists with them.
        data_before = {name: (self.system32 / name).read_bytes()
                       for name in ("Ostrel060216.dat", "Ostrel060217.dat")}

        self.assertEqual(self.install(installer), EXIT_DONE)
        self.assertTrue(window_states([chat])[chat].visible, "hidden window back")
        self.assert_installed(DEFAULT_FOLDER, stage)
        self.wait_ostrel(project_version())
        self.assertEqual(self.running_ostrels(), [f"{DEFAULT_FOLDER}\\Ostrel.exe"])
        options = read_options(self.system32)
        self.assertEqual((options.get("BeforeExcute"), options.get("ChatNick")), ("1", "설치시험"))
        for name, data in data_before.items():
            self.assertEqual((self.system32 / name).read_bytes(), data, name)

        # An Ostrel that does not answer is asked, waited for and never killed: the install stops
        # after the wait with nothing changed, the windows still down. Once it answers again,
        # the request it got ends it the clean way.
        press_key_in("memo-installer", "F8")
        wait_until(lambda: not window_states([chat])[chat].visible, "chat window hidden again")
        stopped = [pid for pid, _ in self.ostrel_processes()]
        for pid in stopped:
            os.kill(pid, signal.SIGSTOP)
        try:
            self.assertEqual(self.install(old_installer), EXIT_OSTREL_STILL_RUNS)
            self.assertEqual([pid for pid, _ in self.ostrel_processes()], stopped, "not killed")
            self.assert_installed(DEFAULT_FOLDER, stage)
            self.assertFalse(window_states([chat])[chat].visible)
        finally:
            for pid in stopped:
                os.kill(pid, signal.SIGCONT)
        wait_until(lambda: window_states([chat])[chat].visible, "hidden window back at the end")
        wait_until(lambda: not self.ostrel_processes(), "Ostrel ended")

        # The uninstaller asks a running Ostrel to quit the same way.
        self.start(self.path_of(DEFAULT_FOLDER) / "Ostrel.exe")
        self.wait_ostrel(project_version())
        self.assertEqual(self.uninstall(), EXIT_DONE)
        self.assertEqual(self.running_ostrels(), [])
        self.assert_nothing_of_ours(DEFAULT_FOLDER)
        self.assertEqual(read_options(self.system32).get("ChatNick"), "설치시험", "data kept")


if __name__ == "__main__":
    unittest.main()
