"""Where Ostrel's anonymous memory goes, and whether its GDI and USER objects stay flat, from one
run under Wine, against the one-window tray floor (TrayFloor.exe) in the same run.

Needs the Wine environment of scripts/wine-env.sh and BUILD_BIN (the Windows build's bin folder
with Ostrel.exe, TrayFloor.exe, testwin.exe, wprobe.exe and ProcessProbe.exe).

   python3 tools/bench/memory_breakdown.py [toggles=1000] [opens=100] [ostrel exe names...]

Each resident anonymous page of the process (/proc/PID/pagemap: present, not a file page; the
same pages RssAnon counts) is put under what holds it, from the Windows side's own map of its
address space (ProcessProbe.exe map: modules, thread stacks, the GDI handle table, the other
committed regions by allocation) and, outside every Windows region, under the Linux mapping's
name (Wine's Unix libraries and glibc's heap, where Wine 8 keeps GDI objects and fonts).
"""

import collections
import os
import shutil
import struct
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import (linux_pid, BUILD_BIN, CAPTION_TAIL, QUIET_CONFIG, START_STEP_DONE,  # noqa: E402
                     TRAY_CALLBACK, WM_CLOSE, WM_HOTKEY, WM_LBUTTONDBLCLK, Program, object_counts,
                     process_probe as probe, start_step, wait_until, windows_of_class,
                     windows_path, write_options)

PAGE = 4096


def status_kb(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def anonymous_pages(pid):
    """{page address: linux mapping name} of every resident anonymous page."""
    pages = {}
    vmas = []
    current = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        head = line.split()
        if "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
            lo, hi = (int(x, 16) for x in head[0].split("-"))
            current = [lo, hi, head[5] if len(head) > 5 else "", 0]
            vmas.append(current)
        elif head[0] == "Anonymous:":
            current[3] = int(head[1])
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for lo, hi, name, anon_kb in vmas:
            if anon_kb == 0:
                continue
            pagemap.seek(lo // PAGE * 8)
            data = pagemap.read((hi - lo) // PAGE * 8)
            for i, (entry,) in enumerate(struct.iter_unpack("<Q", data)):
                if entry >> 63 & 1 and not entry >> 61 & 1:
                    pages[lo + i * PAGE] = name
    return pages


def windows_map(wine_pid):
    """(labelled ranges, committed private regions) of the process, from ProcessProbe map."""
    ranges, regions = [], []
    heap = None
    lines = probe("map", wine_pid).splitlines()
    modules = [(int(f[1], 16), int(f[1], 16) + int(f[2], 16), f[3])
               for f in (l.split() for l in lines) if f[0] == "module"]

    def module_of(address):
        found = [f"{name}+{address - lo:#x}" for lo, hi, name in modules if lo <= address < hi]
        return found[0] if found else hex(address)

    for line in lines:
        f = line.split()
        if f[0] == "module":
            ranges.append((int(f[1], 16), int(f[1], 16) + int(f[2], 16), "module " + f[3]))
        elif f[0] == "stack":
            ranges.append((int(f[2], 16), int(f[4], 16),
                           f"thread stack {f[1]} (starts at {module_of(int(f[8], 16))}, "
                           f"reserve {(int(f[4], 16) - int(f[2], 16)) // 1024} KB)"))
            ranges.append((int(f[6], 16), int(f[6], 16) + 0x2000, "TEB"))
        elif f[0] == "gdi-table":
            ranges.append((int(f[1], 16), int(f[1], 16) + int(f[2], 16), "GDI handle table"))
        elif f[0] == "process-heap":
            heap = int(f[1], 16)
        elif f[0] == "region" and f[3] != "image":
            base = int(f[1], 16)
            regions.append((base, base + int(f[2], 16), int(f[5], 16), f[3]))
    return ranges, regions, heap


def breakdown(pid, wine_pid):
    pages = anonymous_pages(pid)
    ranges, regions, heap = windows_map(wine_pid)
    totals = collections.Counter()
    for address, linux_name in pages.items():
        label = next((name for lo, hi, name in ranges if lo <= address < hi), None)
        if label is None:
            region = next(((alloc, kind) for lo, hi, alloc, kind in regions
                           if lo <= address < hi), None)
            if region is not None:
                alloc, kind = region
                size = sum(hi - lo for lo, hi, a, k in regions if a == alloc)
                label = ("process heap" if alloc == heap
                         else f"windows {kind} allocation {alloc:#x} ({size // 1024} KB committed)")
            else:
                label = "unix " + (Path(linux_name).name if linux_name else "(unnamed)")
        totals[label] += PAGE
    return totals, len(pages) * PAGE


def print_breakdown(title, totals, total, rss_anon_kb):
    print(f"-- {title}: {total / 2**20:.2f} MB in resident anonymous pages "
          f"(RssAnon {rss_anon_kb / 1024:.2f} MB)")
    for label, size in totals.most_common():
        if size >= 16 * 1024:
            print(f"   {size / 2**20:7.2f} MB  {label}")
    rest = sum(s for s in totals.values() if s < 16 * 1024)
    print(f"   {rest / 2**20:7.2f} MB  (others below 16 KB each)")


# The goals, against the floor in the same run: hidden with the settings window never opened,
# and after one open and close; a GDI count may move by Wine's own caches, a leak goes past it.
GOAL_HIDDEN_MB = 2.0
GOAL_OPENED_MB = 3.0
GDI_MARGIN = 2


def wine_pid_of(cls):
    """Wine's id of the process that owns a window of that class (one copy runs)."""
    found = windows_of_class(cls)
    return found[0].pid if found else None


def main():
    toggles = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    opens = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    names = sys.argv[3:] or ["Ostrel.exe"]
    scratch = Path(tempfile.mkdtemp(prefix="glimra-membreak-"))
    programs = []
    try:
        floor_exe = scratch / "TrayFloor.exe"
        shutil.copy2(BUILD_BIN / "TrayFloor.exe", floor_exe)
        keep_targets(scratch, programs)
        floor = Program(floor_exe, ["600"], cwd=scratch)
        programs.append(floor)
        floor_pid = wait_until(lambda: linux_pid(floor_exe), "TrayFloor running")
        time.sleep(3)
        floor_wine = wine_pid_of("TrayFloor")
        floor_kb = status_kb(floor_pid, "RssAnon")
        print(f"floor TrayFloor: RssAnon {floor_kb / 1024:.2f} MB; {object_counts(floor_wine)[3]}")
        totals, total = breakdown(floor_pid, floor_wine)
        print_breakdown("floor TrayFloor", totals, total, floor_kb)
        flat = True
        for name in names:
            flat = run_ostrel(scratch, name, floor_kb, toggles, opens, programs) and flat
    finally:
        for program in programs:
            program.kill()
        if "KEEP_SCRATCH" in os.environ:
            print(f"scratch kept: {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    return 0 if flat else 1


TARGETS = (("msnmsgr.exe", "IMWindowClass", "chat 1"), ("iexplore.exe", "IEFrame", "news - browser"))


def keep_targets(scratch, programs):
    """Windows that the default options hide, a messenger's chat window and a browser frame,
    started again when their program has ended (testwin ends after two minutes)."""
    apps = scratch / "apps"
    apps.mkdir(exist_ok=True)
    running = {p.exe.name for p in programs if p.running()}
    for exe, cls, title in TARGETS:
        if exe in running:
            continue
        if not (apps / exe).exists():
            shutil.copy2(BUILD_BIN / "testwin.exe", apps / exe)
        target = Program(apps / exe, ["--window", "--class", cls, "--title", title], cwd=scratch)
        programs.append(target)
        target.wait_line("READY")


def run_ostrel(scratch, name, floor_kb, toggles, opens, programs):
    install = scratch / ("app-" + name)
    install.mkdir()
    exe = install / "Ostrel.exe"
    shutil.copy2(BUILD_BIN / name, exe)
    (install / "Config.ini").write_bytes(QUIET_CONFIG)
    data = scratch / ("data-" + name)
    data.mkdir()
    # The notice of the first start is seen.
    write_options(data, {"BeforeExcute": "1"})
    env = {"GLIMRA_DATA_DIR": windows_path(data)}
    # An experiment: what Ostrel costs without some of Wine's DLLs (e.g. "mmdevapi=d": no
    # Core Audio, so none of its threads).
    if "OSTREL_WINEDLLOVERRIDES" in os.environ:
        env["WINEDLLOVERRIDES"] = os.environ["OSTREL_WINEDLLOVERRIDES"]
    program = Program(exe, env=env, cwd=scratch)
    try:
        main = wait_until(lambda: [w for w in windows_of_class("Tfrm_main")
                                   if w.title.endswith(CAPTION_TAIL)], "settings window")[0]
        # An older build marks only the first step; the rest of the start is given a moment.
        try:
            wait_until(lambda: start_step(main) >= START_STEP_DONE, "start step done", timeout=10)
        except AssertionError:
            time.sleep(3)
        pid = wait_until(lambda: linux_pid(exe), "Ostrel's Linux process")
        wine = main.pid
        hotkey = windows_of_class("GlimraHotKeyWindow")[0].hwnd
        tray = windows_of_class("TGlimraTrayIconHost")[0].hwnd

        def measure(title):
            """Prints the figures; returns (MB over the floor, (GDI objects, windows))."""
            time.sleep(3)
            if not program.running():
                raise SystemExit(f"{name} ended with {program.proc.returncode} before: {title}")
            kb = status_kb(pid, "RssAnon")
            gdi, windows, _, line = object_counts(wine)
            print(f"{name} {title}: RssAnon {kb / 1024:.2f} MB, floor + "
                  f"{(kb - floor_kb) / 1024:.2f} MB; {line}")
            return (kb - floor_kb) / 1024, (gdi, windows)

        def goal(what, over, limit):
            print(f"goal: {what} <= floor + {limit:.0f} MB: "
                  f"{'met' if over <= limit else 'NOT met'} (floor + {over:.2f} MB)")

        print(f"== {name}")
        measure("started, windows shown")
        probe("posts", 300, 1, hex(hotkey), hex(WM_HOTKEY), 0, 0)
        hidden_over, _ = measure("windows hidden, settings never opened")
        totals, total = breakdown(pid, wine)
        print_breakdown(f"{name} hidden, settings never opened", totals, total,
                        status_kb(pid, "RssAnon"))
        probe("posts", 300, 1, hex(hotkey), hex(WM_HOTKEY), 0, 0)
        probe("posts", 1500, 1, hex(tray), hex(TRAY_CALLBACK), 1, WM_LBUTTONDBLCLK,
              hex(main.hwnd), hex(WM_CLOSE), 0, 0)
        probe("posts", 300, 1, hex(hotkey), hex(WM_HOTKEY), 0, 0)
        opened_over, warm = measure("windows hidden, settings opened once and closed")
        counts = warm
        totals, total = breakdown(pid, wine)
        print_breakdown(f"{name} hidden, settings opened once", totals, total,
                        status_kb(pid, "RssAnon"))
        # Whole pairs (show, hide): each chunk ends with the windows hidden again.
        done = 0
        while done < toggles:
            chunk = min(100, toggles - done)
            keep_targets(scratch, programs)
            probe("posts", 150, chunk, hex(hotkey), hex(WM_HOTKEY), 0, 0)
            done += chunk
            if done % 200 == 0 or done == toggles:
                _, counts = measure(f"after {done} more hide/show toggles")
        done = 0
        while done < opens:
            chunk = min(25, opens - done)
            probe("posts", 400, chunk, hex(tray), hex(TRAY_CALLBACK), 1, WM_LBUTTONDBLCLK,
                  hex(main.hwnd), hex(WM_CLOSE), 0, 0)
            done += chunk
            _, counts = measure(f"after {done} more opens and closes of the settings window")
        if opens:
            totals, total = breakdown(pid, wine)
            print_breakdown(f"{name} after {opens} more opens", totals, total,
                            status_kb(pid, "RssAnon"))
        goal(f"{name} hidden, settings window never opened", hidden_over, GOAL_HIDDEN_MB)
        goal(f"{name} hidden, settings window opened once", opened_over, GOAL_OPENED_MB)
        flat = counts[0] <= warm[0] + GDI_MARGIN and counts[1] == warm[1]
        print(f"objects over {toggles} toggles and {opens} opens after the first: GDI {warm[0]} -> "
              f"{counts[0]}, windows {warm[1]} -> {counts[1]}: {'flat' if flat else 'GREW'}")
        return flat
    finally:
        program.kill()


if __name__ == "__main__":
    sys.exit(main())
