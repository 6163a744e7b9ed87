"""The update run's throughput against curl, both fetching the same 50 MB file from the same
loopback server in one run. Needs the Wine environment of scripts/wine-env.sh and BUILD_BIN.

   python3 tools/bench/update_throughput.py [rounds]

The update run is timed from the start of Brambex.exe until it ends: version check, file list,
signed manifest, the download with its progress window, the SHA-256 check, the replacement and
the version file. A start with no update due is timed too, so the figure can be read without
the cost of starting a program under Wine.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import BUILD_BIN, WINE, post_close, wait_until, windows_of_class  # noqa: E402
from harness import windows_path  # noqa: E402
from test_updater import make_key, sign_release  # noqa: E402
from update_server import UpdateServer  # noqa: E402

SIZE = 50 * 1024 * 1024


def install(folder, server, public_key):
    folder.mkdir()
    shutil.copy2(BUILD_BIN / "Brambex.exe", folder / "Brambex.exe")
    shutil.copy2(BUILD_BIN / "testwin.exe", folder / "Ostrel.exe")
    (folder / "version.ini").write_bytes(b"2.7.0\r\n")
    (folder / "Config.ini").write_text(
        f"[update]\r\nBaseUrl={server.base_url}\r\nPublicKey={public_key}\r\nCounterHost=\r\n")


def run_brambex(folder):
    started = time.monotonic()
    subprocess.run([WINE, str(folder / "Brambex.exe")], check=False, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    elapsed = time.monotonic() - started
    # Ostrel's stand-in was started at the end; it has no part in the figure.
    wait_until(lambda: windows_of_class("TestwinStarted"), "Ostrel started")
    for window in windows_of_class("TestwinStarted"):
        post_close(window.hwnd)
    wait_until(lambda: not windows_of_class("TestwinStarted"), "Ostrel closed")
    return elapsed


def floor_times(url, folder):
    """The bare URL download service and the SHA-256 of its file, in ms, as UpdateFloor.exe
    measures them inside one process."""
    target = folder / "floor.dat"
    out = subprocess.run([WINE, str(BUILD_BIN / "UpdateFloor.exe"), url, windows_path(target)],
                         check=True, capture_output=True, text=True).stdout
    values = dict(line.split() for line in out.splitlines() if line.strip())
    target.unlink()
    return float(values["download"]) / 1000, float(values["sha256"]) / 1000


def curl_time(url):
    started = time.monotonic()
    subprocess.run(["curl", "-s", "-o", os.devnull, url], check=True)
    return time.monotonic() - started


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    work = Path(tempfile.mkdtemp(prefix="glimra-bench-update-"))
    server = UpdateServer()
    try:
        key, public_key = make_key(work)
        payload = os.urandom(SIZE)
        server.files.update(sign_release(key, "2.8.0", {"big.dat": payload}, work))
        server.files["version.ini"] = b"2.8.0\r\n"
        update, curl, no_update, service, hashing = [], [], [], [], []
        for round_ in range(rounds):
            curl.append(curl_time(server.base_url + "big.dat"))
            download, sha256 = floor_times(server.base_url + "big.dat", work)
            service.append(download)
            hashing.append(sha256)
            folder = work / f"run{round_}"
            install(folder, server, public_key)
            update.append(run_brambex(folder))
            assert (folder / "big.dat").stat().st_size == SIZE, "the update did not install"
            no_update.append(run_brambex(folder))
        megabytes = SIZE / 1e6
        t_update, t_curl, t_start, t_service, t_hash = (
            statistics.median(x) for x in (update, curl, no_update, service, hashing))
        print(f"50 MB over loopback, median of {rounds} rounds")
        print(f"curl                       {t_curl * 1000:8.0f} ms  {megabytes / t_curl:7.1f} MB/s")
        print(f"update run (whole program) {t_update * 1000:8.0f} ms  "
              f"{megabytes / t_update:7.1f} MB/s  ratio {t_curl / t_update:.2f}")
        print(f"start with no update due   {t_start * 1000:8.0f} ms")
        print(f"floor: the bare URL download service {t_service * 1000:5.0f} ms  "
              f"{megabytes / t_service:7.1f} MB/s  ratio {t_curl / t_service:.2f}")
        print(f"floor: SHA-256 of its file            {t_hash * 1000:5.0f} ms")
        transfer = max(t_update - t_start, 1e-3)
        print(f"update run less that start {transfer * 1000:8.0f} ms  "
              f"{megabytes / transfer:7.1f} MB/s  ratio {t_curl / transfer:.2f}")
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
