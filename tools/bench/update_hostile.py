"""Brambex.exe against hostile update servers on 127.0.0.1: how long it stays, how much memory it
takes, how many requests it makes, and whether Ostrel is started. Needs the Wine environment of
scripts/wine-env.sh and BUILD_BIN.

   python3 tools/bench/update_hostile.py [seconds per case] [case ...]

Each case installs a fresh program folder with TimeoutSeconds=3, points it at a server that
answers one name badly (the others as a signed release 2.8.0 over an installed 2.7.0) and
watches the Brambex process from /proc until it ends or the seconds run out (default 60). The
memory is the largest resident size seen (VmRSS, sampled every 0.1 s).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import BUILD_BIN, WINE, post_close, windows_of_class  # noqa: E402
from test_updater import make_key, sign_release  # noqa: E402
from update_server import HOSTILE, Fault, UpdateServer  # noqa: E402

# case → (the name answered badly, how)
CASES = {
    "endless version.ini": ("version.ini", HOSTILE["endless body"]),
    "endless filelist.ini": ("filelist.ini", HOSTILE["endless body"]),
    "drip version.ini": ("version.ini", HOSTILE["drip"]),
    "redirect loop version.ini": ("version.ini", HOSTILE["redirect loop"]),
    "huge declared length version.ini": ("version.ini", HOSTILE["huge declared length"]),
    "endless manifest.txt": ("manifest.txt", HOSTILE["endless body"]),
    "file larger than its manifest": ("extra.dll", HOSTILE["endless body"]),
    "redirect loop file": ("extra.dll", HOSTILE["redirect loop"]),
}


def brambex_pid(folder):
    """The Linux process of the Brambex.exe of this folder: its command line holds the Windows
    path, with either slash."""
    tail = (folder.name + "\\Brambex.exe").encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            cmdline = Path("/proc", entry, "cmdline").read_bytes()
        except OSError:
            continue
        if tail in cmdline.replace(b"/", b"\\"):
            return int(entry)
    return None


def rss_kb(pid):
    try:
        for line in Path("/proc", str(pid), "status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return None


def close_started_ostrel():
    for window in windows_of_class("TestwinStarted"):
        post_close(window.hwnd)


def run_case(name, fault_name, fault, seconds, key, public_key, work):
    server = UpdateServer()
    try:
        folder = work / name.replace(" ", "-").replace(".", "_")
        folder.mkdir()
        shutil.copy2(BUILD_BIN / "Brambex.exe", folder / "Brambex.exe")
        shutil.copy2(BUILD_BIN / "testwin.exe", folder / "Ostrel.exe")
        (folder / "extra.dll").write_bytes(b"old library")
        (folder / "version.ini").write_bytes(b"2.7.0\r\n")
        (folder / "Config.ini").write_text(
            f"[update]\r\nBaseUrl={server.base_url}\r\nPublicKey={public_key}\r\n"
            "TimeoutSeconds=3\r\nCounterHost=\r\n")
        release = work / ("release-" + folder.name)
        release.mkdir()
        server.files.update(sign_release(key, "2.8.0", {"Ostrel.exe": b"new" * 1000,
                                                        "extra.dll": os.urandom(70000)}, release))
        server.files["version.ini"] = b"2.8.0\r\n"
        server.faults[fault_name] = fault
        started = time.monotonic()
        proc = subprocess.Popen([WINE, str(folder / "Brambex.exe")], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        peak, pid = 0, None
        while proc.poll() is None and time.monotonic() - started < seconds:
            pid = pid or brambex_pid(folder)
            if pid:
                peak = max(peak, rss_kb(pid) or 0)
            time.sleep(0.1)
        elapsed = time.monotonic() - started
        ended = proc.poll() is not None
        if not ended:
            os.killpg(proc.pid, 9)
            proc.wait()
        time.sleep(1)
        ostrel = bool([w for w in windows_of_class("TestwinStarted") if w.title == "Ostrel.exe"])
        close_started_ostrel()
        requests = len(server.requests)
        print(f"{name:34} {'ended' if ended else 'still running'} after {elapsed:5.1f} s, "
              f"peak {peak / 1024:7.1f} MB resident, {requests} requests, "
              f"Ostrel {'started' if ostrel else 'NOT started'}", flush=True)
    finally:
        server.stop()


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60
    chosen = sys.argv[2:] or list(CASES)
    work = Path(tempfile.mkdtemp(prefix="glimra-hostile-"))
    try:
        key, public_key = make_key(work)
        for name in chosen:
            fault_name, fault = CASES[name]
            run_case(name, fault_name, fault, seconds, key, public_key, work)
    finally:
        subprocess.run(["rm", "-rf", str(work)])


if __name__ == "__main__":
    main()
