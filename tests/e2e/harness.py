"""Helpers for end-to-end tests that drive the Windows programs under Wine.

The caller provides the Wine environment (scripts/wine-env.sh: DISPLAY, WINEPREFIX, locale) and
BUILD_BIN, the Windows build's bin folder. Every program started here runs in its own process
group and is killed when the test ends, whatever happened; waits poll against generous deadlines
and never assert on how long something took.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
from dataclasses import dataclass
from pathlib import Path

BUILD_BIN = Path(os.environ.get("BUILD_BIN", "build/windows/bin")).resolve()
WINE = shutil.which("wine") or "wine"

# The end of Ostrel's settings window caption; the caption is set late in its creation.
CAPTION_TAIL = "   (-_-)/"

# The tray icon's callback message to its host window, and the click it reports.
TRAY_CALLBACK = 0x8001  # WM_APP + 1
WM_LBUTTONDBLCLK = 0x203
# What the trigger key sends Ostrel's hotkey window, and a window's close.
WM_HOTKEY = 0x312
WM_CLOSE = 0x10

# Config.ini of an install folder: no usage ping, so that no test reaches out of the machine.
QUIET_CONFIG = b"[update]\r\nCounterHost=\r\n"

# How far Ostrel's start steps have come, as the property "GlimraStartStep" of its two permanent
# windows: on the settings window 1 once the options are loaded and the trigger key bound (or
# refused), 2 once the usage ping and the post-update notice are settled too; on the tray host
# 1 once the notice of the first start is up or known to be not needed.
START_STEP_PROPERTY = "GlimraStartStep"
TRIGGER_READY = 1
START_STEP_DONE = 2

# Generous: a cold Wine start of a GUI program can take several seconds on a loaded 2-core box.
DEADLINE = 30.0


def windows_path(path):
    """Wine maps drive Z: to the Linux root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def linux_pid(exe):
    """The Linux process of the Wine program started from exe: the one whose first argument is
    that file, as the Linux path it was started with or as its Windows path (Z:, backslashes)."""
    wanted = str(exe.resolve()).lower()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            first = (entry / "cmdline").read_bytes().split(b"\x00", 1)[0]
        except OSError:
            continue
        path = first.decode("utf-8", "replace").replace("\\", "/").lower()
        if path.removeprefix("z:") == wanted:
            return int(entry.name)
    return None


def wait_until(predicate, what, timeout=DEADLINE, interval=0.2):
    """Polls predicate until it returns something truthy and returns that; fails after timeout.
    what names the awaited thing in the failure; a callable is asked only then, so that it can
    tell how things stood at the deadline."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            if callable(what):
                what = what()
            raise AssertionError(f"{what}: not within {timeout:.0f} s")
        time.sleep(interval)


class Program:
    """A Windows program under Wine, with its stdout collected line by line as it arrives."""

    def __init__(self, exe, args=(), env=None, cwd=None, preexec=None):
        """preexec: called in the child before Wine starts (a resource limit, say)."""
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.exe = Path(exe)
        self.lines = []
        self._lock = threading.Lock()
        self.proc = subprocess.Popen(
            [WINE, str(exe), *args],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            env=full_env,
            cwd=cwd,
            start_new_session=True,
            preexec_fn=preexec,
        )
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            with self._lock:
                self.lines.append(line)

    def output(self):
        with self._lock:
            return list(self.lines)

    def wait_line(self, line, timeout=DEADLINE):
        """Waits until the program printed line. Fails at once when it ended without it; at the
        deadline the failure shows what it printed and where its threads stand."""
        def printed():
            if line in self.output():
                return True
            if self.running():
                return False
            self._reader.join(timeout=5)
            if line in self.output():
                return True
            raise AssertionError(f"{self.exe.name} ended with exit code {self.proc.returncode} "
                                 f"before printing {line!r} (got {self.output()})")

        def stuck():
            # Ostrel is what the tests drive: a program gone quiet may be waiting on it.
            return (f"{self.exe.name} printing {line!r} (got {self.output()})\n"
                    f"{wine_backtraces(self.exe.name, 'Ostrel.exe')}")

        return wait_until(printed, stuck, timeout)

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=DEADLINE):
        """Returns the exit code; fails when the program is still running at the deadline."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.exe.name} still running after {timeout:.0f} s") from None

    def wait_output(self, timeout=DEADLINE):
        """Waits for the program to end and returns (exit code, every line it printed)."""
        code = self.wait_exit(timeout)
        self._reader.join(timeout=timeout)
        return code, self.output()

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.proc.wait()
        self._reader.join(timeout=5)
        self.proc.stdout.close()


def wine_backtraces(*exe_names, timeout=60):
    """The backtrace of every thread of the running Wine processes with one of the names given,
    from winedbg, for the failure of a wait on a program that went quiet. Never fails: what
    could not be had is said in the text."""
    def debugger(*args, commands=None):
        return subprocess.run([WINE, "winedbg", *args], input=commands, capture_output=True,
                              timeout=timeout, text=True, errors="replace").stdout

    wanted = {name.lower() for name in exe_names}
    try:
        threads, process = {}, None
        for row in debugger("--command", "info thread").splitlines():
            if not row.startswith("\t"):
                fields = row.split()
                named = len(fields) == 2 and fields[1].lower() in wanted
                process = (fields[0], fields[1]) if named else None
                if process:
                    threads[process] = []
            elif process:
                threads[process].append(row.split()[0])
        found = {exe.lower() for _, exe in threads}
        traces = [f"(no running process {name})" for name in sorted(wanted - found)]
        for (process, exe), tids in threads.items():
            commands = "".join(f"bt 0x{tid}\n" for tid in tids) + "detach\nquit\n"
            traces.append(f"{exe} process {process}:\n"
                          f"{debugger(str(int(process, 16)), commands=commands)}")
        return "\n".join(traces)
    except (OSError, subprocess.SubprocessError, ValueError, IndexError) as error:
        return f"(no backtraces: {error})"


@dataclass(frozen=True)
class Window:
    hwnd: int
    visible: bool
    iconic: bool
    cls: str
    title: str
    pid: int


def _unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append({"t": "\t", "r": "\r", "n": "\n", "\\": "\\"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def wine_run(program, *args, timeout=60):
    """Runs a Windows program to its end and returns the finished process, whatever its exit
    code.

    Output goes through files, never pipes: a Wine program that finds the desktop gone (Wine
    closes it a few seconds after its last window) starts a new desktop process, which keeps the
    starter's error handle for as long as it lives. Reading a pipe to its end would then wait for
    that process; waiting for the program itself does not.
    """
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen([WINE, str(program), *args],
                                stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        try:
            code = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            raise AssertionError(f"{Path(program).name} {' '.join(args)} still running after "
                                 f"{timeout} s") from None
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(proc.args, code, out.read(), err.read())


def process_probe(*args):
    """The output of tools/bench/ProcessProbe.exe (objects, map or posts; see its source)."""
    result = wine_run(BUILD_BIN / "ProcessProbe.exe", *[str(a) for a in args])
    return result.stdout.decode("utf-8", "replace")


def object_counts(pid):
    """(GDI objects, windows, {window class: count}) of a process, and ProcessProbe's line."""
    line = process_probe("objects", pid).strip()
    gdi = re.search(r"gdi-table (\d+)", line)
    windows = re.search(r"\| windows (\d+)([^|]*)", line)
    if not gdi or not windows:
        raise AssertionError(f"ProcessProbe objects: {line!r}")
    classes = {name: int(n) for name, n in re.findall(r"(\S+):(\d+)", windows.group(2))}
    return int(gdi.group(1)), int(windows.group(1)), classes, line


def wprobe_run(*args, timeout=60):
    """Runs wprobe.exe to its end and returns the finished process, whatever its exit code."""
    return wine_run(BUILD_BIN / "wprobe.exe", *args, timeout=timeout)


def wprobe(*args, check=True):
    """Runs wprobe.exe and returns its stdout as text."""
    result = wprobe_run(*args)
    if check and result.returncode != 0:
        raise AssertionError(f"wprobe {' '.join(args)} exited {result.returncode}: "
                             f"{result.stderr.decode('utf-8', 'replace').strip()}")
    return result.stdout.decode("utf-8", "replace")


def _window_listing():
    """wprobe's list itself cannot fail; a failed run is Wine failing to start it, which happens
    now and then while the desktop process of the last program is going away. Ask again."""
    for _ in range(3):
        result = wprobe_run("list")
        if result.returncode == 0:
            return result.stdout.decode("utf-8", "replace")
        time.sleep(0.5)
    return wprobe("list")


def list_windows():
    windows = []
    for line in _window_listing().splitlines():
        fields = line.split("\t")
        if len(fields) != 6:
            continue
        hwnd, visible, iconic, cls, title, pid = fields
        windows.append(Window(int(hwnd, 16), visible == "1", iconic == "1",
                              _unescape(cls), _unescape(title), int(pid)))
    return windows


def windows_of_class(cls):
    return [w for w in list_windows() if w.cls == cls]


def window_property(hwnd, name):
    """The value of a property another program set on its window; None when there is none."""
    result = wprobe_run("prop", hex(hwnd), name)
    return int(result.stdout.decode().strip()) if result.returncode == 0 else None


def start_step(window):
    """How far the start step of one of Ostrel's permanent windows has come (0: not run)."""
    return window_property(window.hwnd, START_STEP_PROPERTY) or 0


# The system's modifier bits as the hotkey window shows them.
MOD_CONTROL = 0x2


def held_trigger_keys():
    """(virtual key, MOD_ bits) of every trigger key an Ostrel holds now, read from the property
    its hotkey window keeps while the system gives it the key. Looking never takes the key, not
    even for a moment, so it cannot make Ostrel's own binding fail."""
    keys = []
    for window in windows_of_class("GlimraHotKeyWindow"):
        value = window_property(window.hwnd, "HotKey0")
        if value is not None:
            keys.append((value & 0xFFFF, value >> 16))
    return keys


def post_close(hwnd):
    wprobe("post-close", hex(hwnd))


def window_text(hwnd):
    """What the window answers to WM_GETTEXT: for an edit, the text it holds."""
    return _unescape(wprobe("text", hex(hwnd)).rstrip("\n"))


def window_states(hwnds):
    """{hwnd: Window} for those of hwnds that still exist, from one listing."""
    wanted = set(hwnds)
    return {w.hwnd: w for w in list_windows() if w.hwnd in wanted}


@dataclass(frozen=True)
class Control:
    hwnd: int
    id: int
    cls: str
    visible: bool
    enabled: bool
    check: int  # BM_GETCHECK of a button, -1 for other controls
    rect: tuple
    text: str


BM_CLICK = 0xF5
TCM_SETCURFOCUS = 0x1330
WM_COMMAND = 0x0111


def controls_of(hwnd):
    """Every control inside the window, in the order the system lists them."""
    controls = []
    for line in wprobe("children", hex(hwnd)).splitlines():
        fields = line.split("\t")
        if len(fields) != 8:
            continue
        handle, ident, cls, visible, enabled, check, rect, text = fields
        controls.append(Control(int(handle, 16), int(ident), _unescape(cls), visible == "1",
                                enabled == "1", int(check), tuple(int(v) for v in rect.split()),
                                _unescape(text)))
    return controls


def control(hwnd, text=None, cls=None, nth=0, ident=None):
    """The nth control of the window with that text (and class, or id), waiting for it."""
    def found():
        matches = [c for c in controls_of(hwnd)
                   if (text is None or c.text == text) and (cls is None or c.cls.lower() == cls.lower())
                   and (ident is None or c.id == ident)]
        return matches[nth] if len(matches) > nth else None

    return wait_until(found, f"control {text!r} {cls or ''} #{nth}")


def control_now(window, ctl):
    """The control's state now."""
    return next(c for c in controls_of(window) if c.hwnd == ctl.hwnd)


def click(ctl):
    """What a mouse click on a button, check box or radio button does."""
    wprobe("post", hex(ctl.hwnd), hex(BM_CLICK), "0", "0")


def click_and_wait(ctl):
    """A click that returns once the program has handled it and its reactions have run. Only for
    a control whose click opens no window of its own (a modal one would hold up the answer)."""
    wprobe("send", hex(ctl.hwnd), hex(BM_CLICK), "0", "0")


def set_text(ctl, text):
    wprobe("set-text", hex(ctl.hwnd), text)


OPTIONS_FILE = "Ostrel060216.ini"


def write_options(folder, options, name=OPTIONS_FILE):
    """The options file as the program reads it: section [option], code page 949, CRLF."""
    lines = ["[option]"] + [f"{key}={value}" for key, value in options.items()]
    (Path(folder) / name).write_bytes(("\r\n".join(lines) + "\r\n").encode("cp949"))


def read_options(folder, name=OPTIONS_FILE):
    """Keys of section [option] as {key: value}; empty when the file does not exist."""
    path = Path(folder) / name
    if not path.is_file():
        return {}
    options, section = {}, None
    for line in path.read_bytes().decode("cp949", "replace").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].lower()
        elif section == "option" and "=" in line:
            key, value = line.split("=", 1)
            options[key.strip()] = value.strip()
    return options


def _wine_reg(*args):
    result = wine_run("reg", *args)
    return result.returncode == 0


def registry_value(key, name):
    """The text of a REG_SZ value; None when the value or its key is missing. Read through an
    export: reg.exe's query writes in the console code page, an export is UTF-16 whatever the
    text."""
    with tempfile.TemporaryDirectory(prefix="glimra-reg-") as folder:
        exported = Path(folder) / "key.reg"
        if not _wine_reg("export", key, windows_path(exported), "/y"):
            return None
        text = exported.read_bytes().decode("utf-16")
    # A .reg file escapes backslashes and quotation marks in the data with a backslash.
    line = re.search(r'^"' + re.escape(name) + r'"="((?:[^"\\]|\\.)*)"\r?$', text,
                     re.MULTILINE | re.IGNORECASE)
    return re.sub(r"\\(.)", r"\1", line.group(1)) if line else None


def set_registry_value(key, name, data):
    """Writes a REG_SZ value, creating the key when it is missing."""
    if not _wine_reg("add", key, "/v", name, "/t", "REG_SZ", "/d", data, "/f"):
        raise AssertionError(f"reg add {key} /v {name} failed")


def delete_registry_value(key, name):
    """Removes the value if it is there."""
    _wine_reg("delete", key, "/v", name, "/f")


def message_box_text(title="알림말", timeout=DEADLINE):
    """The text of the message box with that caption, once it is up."""
    def text():
        result = wprobe_run("dialog", title)
        return result.stdout.decode("utf-8", "replace").rstrip("\n") if result.returncode == 0 \
            else None

    return _unescape(wait_until(text, f"message box {title!r}", timeout))


def answer_message_box(button, title="알림말"):
    """Presses a button of the message box: 1 OK, 2 Cancel, 6 Yes, 7 No."""
    wprobe("answer", title, str(button))
    wait_until(lambda: wprobe_run("dialog", title).returncode != 0, f"message box {title!r} gone")


def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *args], stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=60)
    if check and result.returncode != 0:
        raise AssertionError(f"xdotool {' '.join(args)} exited {result.returncode}: "
                             f"{result.stderr.decode(errors='replace')}")
    return result.stdout.decode()


def x_window(title):
    """The X window id of the Wine window titled exactly title, waiting for it to appear."""
    pattern = "^" + re.escape(title) + "$"
    return wait_until(lambda: xdotool("search", "--name", pattern, check=False).split(),
                      f"X window {title!r}")[0]


def function_keys_as_on_windows():
    """Takes Ctrl+Alt+F1..F12 away from the X server, whose default keymap turns them into its
    own screen switch and delivers no key, so that they reach the program that registered them,
    as on Windows. The server goes back to its keymap once its last client has gone."""
    keymap = subprocess.run(["xkbcomp", os.environ["DISPLAY"], "-"], stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=60, check=True).stdout.decode()
    keymap = re.sub(r'\s*type= "CTRL\+ALT",', "", keymap)
    keymap = re.sub(r",\s*XF86Switch_VT_\d+\s*\]", " ]", keymap)
    subprocess.run(["xkbcomp", "-w", "0", "-", os.environ["DISPLAY"]], input=keymap.encode(),
                   capture_output=True, timeout=60, check=True)


def press_key_in(title, key):
    """Presses key once with the X focus on the window titled title.

    A system hotkey reaches Wine only while one of its windows holds the X focus, and focus can
    land a moment late on a bare X server; the key goes out only once focus is confirmed, so a
    toggling hotkey is never pressed twice.
    """
    window = x_window(title)

    def focused():
        xdotool("windowfocus", "--sync", window, check=False)
        return xdotool("getwindowfocus", check=False).strip() == window

    wait_until(focused, f"X focus on {title!r}")
    xdotool("key", key)


class WineTestCase(unittest.TestCase):
    """Gives each test a scratch folder and kills every program it started at the end."""

    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="glimra-e2e-"))
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self._programs = []
        self.addCleanup(self._kill_programs)

    def _kill_programs(self):
        for program in self._programs:
            program.kill()

    def start(self, exe, *args, env=None, preexec=None):
        program = Program(exe, args, env=env, cwd=self.scratch, preexec=preexec)
        self._programs.append(program)
        return program

    def install_folder(self, name="app", version_ini=None, exes=("Ostrel.exe",),
                       config_ini=QUIET_CONFIG):
        """A folder holding copies of the built programs, optionally with a version.ini, and a
        Config.ini (none when config_ini is None)."""
        folder = self.scratch / name
        folder.mkdir()
        for exe in exes:
            shutil.copy2(BUILD_BIN / exe, folder / exe)
        if version_ini is not None:
            (folder / "version.ini").write_bytes(version_ini)
        if config_ini is not None:
            (folder / "Config.ini").write_bytes(config_ini)
        return folder

    def program_copy(self, source, name, folder="programs"):
        """A copy of a built program under another executable name, e.g. testwin as kmplayer.exe;
        rules that go by the executable's name see the copy's name."""
        target = self.scratch / folder
        target.mkdir(exist_ok=True)
        # Rewriting a copy that a running program has mapped would crash that program.
        if not (target / name).exists():
            shutil.copy2(BUILD_BIN / source, target / name)
        return target / name

    def open_window(self, exe_name, cls, title, pos=None):
        """Starts testwin copied as exe_name with one shown window; returns (program, hwnd) once
        the window is up."""
        args = ["--window", "--class", cls, "--title", title]
        if pos is not None:
            args += ["--pos", str(pos[0]), str(pos[1])]
        program = self.start(self.program_copy("testwin.exe", exe_name), *args)
        program.wait_line("READY")
        line = next(l for l in program.output() if l.startswith("HWND "))
        return program, int(line.split()[1], 16)

    def data_folder(self, name="data"):
        folder = self.scratch / name
        folder.mkdir()
        return folder


class OstrelTestCase(WineTestCase):
    """Tests that run Ostrel.exe: a data folder of their own, no copy left over from an earlier
    test (it would hold the hotkey and the single-copy lock), the pointer away from the corner."""

    def setUp(self):
        super().setUp()
        for exe in ("Ostrel.exe", "testwin.exe", "wprobe.exe"):
            self.assertTrue((BUILD_BIN / exe).is_file(), f"no {exe} in {BUILD_BIN}")
        wait_until(lambda: not windows_of_class("Tfrm_main"), "no Ostrel window left over")
        xdotool("mousemove", "300", "300")
        self.data = self.data_folder()

    def start_ostrel(self, options=None, folder="app", install=None, version_ini=None, env=None,
                     first_run_seen=True):
        """Starts Ostrel.exe from a fresh install folder (or the one given) with the test's data
        folder, after writing the options given; returns once its settings window exists.

        Unless first_run_seen is False, an options file this writes, or a data folder without
        one, marks the notice of the first start as seen: the notice is modal and on top of
        every window, and would stand in front of what most tests look at."""
        if first_run_seen and options is None and not (self.data / OPTIONS_FILE).exists():
            options = {}
        if options is not None:
            if first_run_seen:
                options = {"BeforeExcute": "1", **options}
            write_options(self.data, options)
        if install is None:
            install = self.install_folder(folder, version_ini=version_ini)
        program = self.start(install / "Ostrel.exe",
                             env={"GLIMRA_DATA_DIR": windows_path(self.data), **(env or {})})
        try:
            program.main_window = self.wait_ostrel_ready(program)
        except BaseException:
            # A copy left running would hold the hotkey and the lock for the tests after it.
            program.kill()
            raise
        return program

    def wait_ostrel_ready(self, program, stage=TRIGGER_READY):
        """The settings window of this Ostrel, once both start steps have come as far as stage
        (see START_STEP_PROPERTY): by default the options are loaded and the trigger key is bound,
        so a key pressed now reaches the trigger and a close saves what was loaded."""
        def created():
            if not program.running():
                raise AssertionError(f"Ostrel ended with {program.proc.returncode}")
            return [w for w in windows_of_class("Tfrm_main") if w.title.endswith(CAPTION_TAIL)]

        main = wait_until(created, "Ostrel's settings window")[0]
        self.wait_start_step(main, stage)
        return main

    def wait_start_step(self, main, stage):
        """Waits until the settings window main and the tray host of its program have come as
        far as stage in their start steps."""
        def host():
            hosts = [w for w in windows_of_class("Tfrm_temp") if w.pid == main.pid]
            return hosts[0] if hosts else None

        tray_host = wait_until(host, "Ostrel's tray host")

        def reached():
            return start_step(main) >= stage and start_step(tray_host) >= 1

        wait_until(reached, f"Ostrel's start steps at stage {stage}")

    def open_settings(self):
        """What a double click on the tray icon does: the settings window comes up."""
        host = wait_until(lambda: windows_of_class("TGlimraTrayIconHost"), "tray icon host")[0]
        wprobe("post", hex(host.hwnd), hex(TRAY_CALLBACK), "1", hex(WM_LBUTTONDBLCLK))
        return wait_until(lambda: [w for w in windows_of_class("Tfrm_main") if w.visible],
                          "settings window shown")[0]

    def quit_ostrel(self, program):
        """Closing the tray host window is what the tray menu's exit does."""
        temp = wait_until(lambda: windows_of_class("Tfrm_temp"), "Tfrm_temp window")
        post_close(temp[0].hwnd)
        self.assertEqual(program.wait_exit(), 0)
        wait_until(lambda: not windows_of_class("Tfrm_main"), "windows gone after quitting")
