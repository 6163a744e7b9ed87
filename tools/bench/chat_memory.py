"""Ostrel's anonymous memory with the chat page joined, right after joining and as 5000 lines of
the room go by, from one run: the display clears itself past 300 rows, so what the room says
must not make the program grow. Needs the Wine environment of scripts/wine-env.sh, BUILD_BIN
(the Windows build's bin folder, with OstrelChatOpen.exe and wprobe.exe) and CHAT_SERVER_BIN
(the native build's glimra-chat-server).

   python3 tools/bench/chat_memory.py [lines=5000] [lines per batch=250] [read every=250]

Ostrel joins the way a user does (settings window, page "Glimra 채팅", a nick, "미니채팅 접속..",
until the button says "연결 해제"); a second client then sends the lines through the server in
batches, each sent back to back, and the next batch goes once the last line of this one is on
Ostrel's display. The anonymous memory (RssAnon of /proc/PID/status) and the rows on the display
are read right after joining and then every so many lines. Since the display's rows come and go
with its clears, a least-squares fit tells what a row shown costs apart from what the lines
that went by cost.
"""

import shutil
import socket
import sys
import tempfile
import threading
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import (linux_pid, BUILD_BIN, CAPTION_TAIL, DEADLINE, QUIET_CONFIG,  # noqa: E402
                     TCM_SETCURFOCUS, TRAY_CALLBACK, TRIGGER_READY, WM_LBUTTONDBLCLK, Program,
                     click, control, controls_of, post_close, set_text, start_step, wait_until,
                     window_text, windows_of_class, windows_path, wprobe, write_options)
from test_chat_client import ChatServer  # noqa: E402

OSTREL = "OstrelChatOpen.exe"
GOAL_MB = 1.0
EM_GETLINECOUNT = 0xBA

# What the room says: nicks, Hangul, style markers, links, a line that wraps; five colours.
BODIES = [
    "안녕하세요 반갑습니다 ^^",
    "/bold 오늘 날씨 좋네요",
    "여기 보세요 http://www.example.com/news?id=42 재밌어요",
    "/Italic ㅋㅋㅋㅋ 그러게요",
    "점심 뭐 드셨어요? 저는 김치찌개 먹었는데 정말 맛있었어요. 다음에 같이 가요 ♥",
    "ok",
    "/underline 공지: 방청소 합니다",
    "www.example.co.kr 에 올렸어요",
]
COLOURS = ["0", "255", "$005353FF", "$00FF4A4A", "16711680"]


def room_line(number):
    """The line numbered number (from 1), ending in a tag that no other line holds."""
    return f"(user{number % 17}) {BODIES[number % len(BODIES)]} #{number}#"


def frame(payload):
    return b"_LS*" + b"%08d" % len(payload) + payload


def public_message(line, colour):
    fields = ["A", "S", "127.0.0.1", "glimr", "0.0.0.0", "REQUEST_PUBLIC_MESSAGE", line, colour]
    return frame("\x01".join(fields).encode("cp949"))


class Talker:
    """The second client: sends lines, and reads (and drops) what the room sends it back."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE)
        self.sock.settimeout(None)
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        try:
            while self.sock.recv(65536):
                pass
        except OSError:
            pass

    def send_lines(self, first, last):
        self.sock.sendall(b"".join(public_message(room_line(n), COLOURS[n % len(COLOURS)])
                                   for n in range(first, last + 1)))

    def close(self):
        self.sock.close()


def anonymous_kb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("RssAnon:"):
            return int(line.split()[1])
    raise SystemExit(f"no RssAnon for process {pid}")


def start_ostrel(scratch, port):
    install = scratch / "app"
    install.mkdir()
    exe = install / OSTREL
    shutil.copy2(BUILD_BIN / OSTREL, exe)
    (install / "Config.ini").write_bytes(
        QUIET_CONFIG + f"[chat]\r\nServer=127.0.0.1\r\nPort={port}\r\n".encode())
    data = scratch / "data"
    data.mkdir()
    # The notice of the first start has been seen: it would stand in front of the window.
    write_options(data, {"BeforeExcute": "1"})
    program = Program(exe, env={"GLIMRA_DATA_DIR": windows_path(data)}, cwd=scratch)
    return program, exe


def join(nick):
    """Opens the settings window on the chat page and joins; returns the display's window."""
    main = wait_until(lambda: [w for w in windows_of_class("Tfrm_main")
                               if w.title.endswith(CAPTION_TAIL)], "Ostrel's settings window")[0]
    # The options are loaded: the nick box is no longer filled from them after we type.
    wait_until(lambda: start_step(main) >= TRIGGER_READY, "Ostrel's options loaded")
    host = wait_until(lambda: windows_of_class("TGlimraTrayIconHost"), "tray icon host")[0]
    wprobe("post", hex(host.hwnd), hex(TRAY_CALLBACK), "1", hex(WM_LBUTTONDBLCLK))
    settings = wait_until(lambda: [w for w in windows_of_class("Tfrm_main") if w.visible],
                          "settings window shown")[0]
    tabs = control(settings.hwnd, cls="SysTabControl32")
    wprobe("post", hex(tabs.hwnd), hex(TCM_SETCURFOCUS), "2", "0")  # the chat page
    label = control(settings.hwnd, "대화명 :")
    controls = controls_of(settings.hwnd)
    after = controls[[c.hwnd for c in controls].index(label.hwnd) + 1:]
    nick_box = next(c for c in after if c.cls.lower() == "edit")
    set_text(nick_box, nick)
    click(control(settings.hwnd, "미니채팅 접속..", "Button"))
    control(settings.hwnd, "연결 해제", "Button")
    return control(settings.hwnd, cls="RICHEDIT50W").hwnd


def display_rows(display):
    """The rows the display holds now (wrapped rows count; the empty row after the last line
    too)."""
    return int(wprobe("send", hex(display), hex(EM_GETLINECOUNT), "0", "0").strip())


def wait_shown(display, number):
    tag = f"#{number}#"
    wait_until(lambda: tag in window_text(display), f"line {number} on Ostrel's display",
               timeout=300, interval=0.5)


def quit_ostrel(program):
    for window in windows_of_class("Tfrm_temp"):
        post_close(window.hwnd)
    try:
        program.wait_exit()
    finally:
        program.kill()


def run(lines, per_batch, every):
    # Without its pace limit: the second client sends as fast as it can.
    server = ChatServer("--rate", "1000000", "--burst", "1000000")
    scratch = Path(tempfile.mkdtemp(prefix="glimra-chatmem-"))
    program = talker = None
    try:
        program, exe = start_ostrel(scratch, server.port)
        display = join("벤치")
        pid = wait_until(lambda: linux_pid(exe), "Ostrel's Linux process")
        readings = [(0, display_rows(display), anonymous_kb(pid))]
        talker = Talker(server.port)
        for first in range(1, lines + 1, per_batch):
            last = min(lines, first + per_batch - 1)
            talker.send_lines(first, last)
            wait_shown(display, last)
            if last % every == 0 or last == lines:
                readings.append((last, display_rows(display), anonymous_kb(pid)))
        report(readings)
        quit_ostrel(program)
    finally:
        if talker:
            talker.close()
        if program:
            program.kill()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def fit(readings):
    """Least squares of memory (KB) = base + per_row * rows + per_line * lines over the readings
    after the first: what the display holds now against what it has been through."""
    points = [(1.0, float(rows), float(count), float(kb)) for count, rows, kb in readings[1:]]
    normal = [[sum(p[i] * p[j] for p in points) for j in range(3)] for i in range(3)]
    right = [sum(p[i] * p[3] for p in points) for i in range(3)]

    def det(m):
        return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))

    whole = det(normal)
    if len(points) < 3 or abs(whole) < 1e-9:
        return None
    # Cramer's rule: each unknown from the system with its column replaced by the right side.
    return [det([[right[r] if c == k else normal[r][c] for c in range(3)] for r in range(3)])
            / whole for k in range(3)]


def report(readings):
    joined = readings[0][2]
    print(f"{'lines shown':>12}  {'rows':>5}  {'anonymous':>12}  {'since joining':>14}")
    for count, rows, kb in readings:
        print(f"{count:>12}  {rows:>5}  {kb / 1024:>9.1f} MB  {(kb - joined) / 1024:>+11.2f} MB")
    later = [kb for _, _, kb in readings[1:]]
    print(f"range after joining: {(min(later) - joined) / 1024:+.2f} to "
          f"{(max(later) - joined) / 1024:+.2f} MB")
    model = fit(readings)
    if model:
        print(f"least squares: {model[1]:.1f} KB per row shown, "
              f"{model[2] * 1000 / 1024:+.3f} MB per 1000 lines at equal rows")
    growth = (readings[-1][2] - joined) / 1024
    print(f"goal: at most +{GOAL_MB:.0f} MB after {readings[-1][0]} lines: "
          f"{'met' if growth <= GOAL_MB else 'NOT met'} ({growth:+.2f} MB)")


if __name__ == "__main__":
    run(int(sys.argv[1]) if len(sys.argv) > 1 else 5000,
        int(sys.argv[2]) if len(sys.argv) > 2 else 250,
        int(sys.argv[3]) if len(sys.argv) > 3 else 250)
