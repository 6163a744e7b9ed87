"""The settings window's chat page from the outside. The open build of Ostrel (OstrelChatOpen.exe,
installed as Ostrel.exe) joins the native chat server on 127.0.0.1 named by its Config.ini and
talks with the room; a second client (chatprobe) sits in the room all along and prints every line
the room hears, so that what Ostrel sent, and what it did not, is seen from outside. The shipped
build only says that the service is closed."""

import re
import shutil
import socket
import threading
import time
import unittest
from dataclasses import dataclass

from harness import (BM_CLICK, BUILD_BIN, DEADLINE, QUIET_CONFIG, TCM_SETCURFOCUS,
                     OstrelTestCase, answer_message_box, click, click_and_wait, control,
                     controls_of, list_windows, message_box_text, press_key_in, set_text,
                     wait_until, window_text, wprobe, wprobe_run, xdotool)
from test_chat_client import CHATPROBE, ChatServer, chatprobe

OPEN_BUILD = "OstrelChatOpen.exe"
CHAT_PAGE = 2
GROUP_CAPTION = "미니 채팅"

NICK = "김철수"
NICK_TAG = f"({NICK})"
JOIN_CAPTION = "미니채팅 접속.."
LEAVE_CAPTION = "연결 해제"
BLACK = "0"
RED = "$005353FF"

JOINED_LINE = "♥ Glimra 대화방에 입장하셨습니다 ♥"
TOO_FAST_LINE = "♥ 너무 빨리 메세지를 입력할 수 없습니다. ♥"
DROPPED_LINE = "♥ 대화방 연결이 끊어졌습니다. 다시 접속해 주세요. ♥"
EXPELLED_MESSAGE = "☞ 비속어 입력으로 인해 대화방에서 추방당하셨습니다~  -_-; "
SERVICE_CLOSED_MESSAGE = "Glimra 채팅 서비스가 점검중입니다..  -_-;;"
# One word of the bad-word table.
BAD_WORD = "멍청"

# The page refuses a send that follows the previous attempt by less than this.
MIN_SEND_GAP = 0.3
IDOK = 1
BYSTANDER_TITLE = "memo-chat"
# What the page says of a payload it cannot read, with the program's caption.
PACKET_FAILED_MESSAGE = "ErrCode : 01  -  Packet Analysis Failed.."


class HostileRoom:
    """A server on 127.0.0.1 that takes one client and sends it, when told, a frame whose payload
    has too few fields."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.client = None
        self._accepted = threading.Event()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        self.client, _ = self.listener.accept()
        self._accepted.set()

    def send_unreadable_frame(self):
        if not self._accepted.wait(DEADLINE):
            raise AssertionError("no client came to the room")
        payload = b"A\x01S"
        self.client.sendall(b"_LS*" + b"%08d" % len(payload) + payload)

    def stop(self):
        for sock in (self.client, self.listener):
            if sock is not None:
                sock.close()


def warning_line(offence):
    return f"▶ {NICK_TAG} 님께서 비속어 입력으로 {offence} 회 경고를 받았습니다"


EXPULSION_LINE = f"▶ {NICK_TAG} 님께서 퇴장당하셨습니다"


def chat_config(port):
    return QUIET_CONFIG + f"[chat]\r\nServer=127.0.0.1\r\nPort={port}\r\n".encode("ascii")


def contains(outer, inner):
    return (outer[0] <= inner[0] and outer[1] <= inner[1] and outer[2] >= inner[2]
            and outer[3] >= inner[3])


def area(rect):
    return (rect[2] - rect[0]) * (rect[3] - rect[1])


@dataclass(frozen=True)
class PageState:
    caption: str
    nick_enabled: bool
    panel_shown: bool


class ChatPage:
    """The chat page of a shown settings window and its controls, found by caption and class."""

    def __init__(self, settings):
        tabs = control(settings.hwnd, cls="SysTabControl32")
        wprobe("post", hex(tabs.hwnd), hex(TCM_SETCURFOCUS), str(CHAT_PAGE), "0")
        group = wait_until(lambda: next((c for c in controls_of(settings.hwnd)
                                         if c.text == GROUP_CAPTION and c.visible), None),
                           "chat page shown")
        # The page is the one shown page that holds the group box; its own controls then come
        # without those of the other pages, which lie on the same spot.
        pages = [c for c in controls_of(settings.hwnd) if c.cls == "TGlimraPanel" and c.visible
                 and contains(c.rect, group.rect)]
        self.hwnd = min(pages, key=lambda c: area(c.rect)).hwnd
        controls = controls_of(self.hwnd)
        edits = sorted((c for c in controls if c.cls.lower() == "edit"), key=lambda c: c.rect[1])
        self.nick, self.input = edits[0], edits[-1]
        self.display = next(c for c in controls if c.cls.upper() == "RICHEDIT50W")
        self.connect = next(c for c in controls if c.text in (JOIN_CAPTION, LEAVE_CAPTION))
        self.send = next(c for c in controls if c.text == "보내기")
        self.clear = next(c for c in controls if c.text == "방청소")
        self.selector = next(c for c in controls if c.cls == "ComboBox")
        self.panel = next(c for c in controls if c.cls == "TGlimraPanel"
                          and contains(c.rect, self.display.rect))

    def state(self):
        controls = {c.hwnd: c for c in controls_of(self.hwnd)}
        return PageState(controls[self.connect.hwnd].text, controls[self.nick.hwnd].enabled,
                         controls[self.panel.hwnd].visible)

    def lines(self):
        """The display's lines, read across processes (a line break ends each one)."""
        text = window_text(self.display.hwnd)
        lines = re.split(r"\r\n|\r|\n", text)
        return lines[:-1] if lines[-1] == "" else lines

    def wait_line(self, line, count=1):
        return wait_until(lambda: self.lines().count(line) >= count and self.lines(),
                          f"{line!r} on the display")

    def input_text(self):
        return window_text(self.input.hwnd)


class ChatPageTest(OstrelTestCase):
    def setUp(self):
        super().setUp()
        for exe in (OPEN_BUILD, CHATPROBE.name):
            self.assertTrue((BUILD_BIN / exe).is_file(), f"no {exe} in {BUILD_BIN}")
        self.last_attempt = 0.0

    def chat_server(self):
        server = ChatServer()
        self.addCleanup(server.stop)
        return server

    def watch_room(self, server):
        """A second client that stays in the room and prints each line it hears."""
        watcher = self.start(CHATPROBE, "127.0.0.1", str(server.port), "--expect-lines",
                             "1000000", "--timeout", "3600")
        watcher.wait_line("state Connected")
        return watcher

    def heard(self, watcher, line, colour):
        """Waits until the watcher has heard the line in that colour; returns all it heard."""
        wanted = f"line {line}\t{colour}"
        return wait_until(lambda: wanted in watcher.output() and self.room_lines(watcher),
                          f"the room hearing {wanted!r} (heard {self.room_lines(watcher)})")

    @staticmethod
    def room_lines(watcher):
        return [l[len("line "):] for l in watcher.output() if l.startswith("line ")]

    def open_page(self, server, exe):
        """Ostrel (the given build) pointed at the server, its settings window on the chat page."""
        install = self.install_folder(config_ini=chat_config(server.port))
        shutil.copy2(BUILD_BIN / exe, install / "Ostrel.exe")
        self.start_ostrel(install=install)
        return ChatPage(self.open_settings())

    def join(self, page, nick=NICK):
        set_text(page.nick, nick)
        # A failed join would show its message box instead: say so at once.
        click(page.connect)

        def joined():
            box = wprobe_run("dialog", "알림말")
            if box.returncode == 0:
                raise AssertionError(f"join refused: {box.stdout.decode('utf-8', 'replace')}")
            return page.state().caption == LEAVE_CAPTION

        wait_until(joined, "the page joined")
        self.assertEqual(page.state(), PageState(LEAVE_CAPTION, False, False))
        page.wait_line(JOINED_LINE)

    def pace(self):
        """The page's speed rule measures time: an attempt meant to pass must come at least
        MIN_SEND_GAP after the last one. Attempts are timed on this side after the page has
        handled them, so waiting out the gap here is waiting it out there too."""
        left = self.last_attempt + MIN_SEND_GAP + 0.05 - time.monotonic()
        if left > 0:
            time.sleep(left)

    def send_with_button(self, page, text):
        self.pace()
        set_text(page.input, text)
        click_and_wait(page.send)
        self.last_attempt = time.monotonic()

    def send_with_enter(self, page, text):
        """Types Enter into the input box as a user does: a click in it, then the key."""
        self.pace()
        set_text(page.input, text)
        left, top, right, bottom = page.input.rect
        xdotool("mousemove", str((left + right) // 2), str((top + bottom) // 2), "click", "1")
        xdotool("key", "Return")
        wait_until(lambda: page.input_text() == "", "the input emptied by Enter")
        self.last_attempt = time.monotonic()

    def send_twice_at_once(self, page, first, second):
        """Two sends back to back from one probe process, a few milliseconds apart; True when
        the second was refused (a refused line stays in the input box, a sent one leaves it)."""
        self.pace()
        send = ["send", hex(page.send.hwnd), hex(BM_CLICK), "0", "0"]
        wprobe("batch", "set-text", hex(page.input.hwnd), first, ";", *send, ";",
               "set-text", hex(page.input.hwnd), second, ";", *send)
        self.last_attempt = time.monotonic()
        return page.input_text() == second

    def test_a_joined_page_talks_with_the_room_until_the_server_goes(self):
        server = self.chat_server()
        watcher = self.watch_room(server)
        page = self.open_page(server, OPEN_BUILD)
        self.join(page)

        # Enter sends the line, which comes back from the room like everybody's.
        hello = f"{NICK_TAG} 안녕하세요, 모두 반가워요!"
        self.send_with_enter(page, "안녕하세요, 모두 반가워요!")
        page.wait_line(hello)
        self.heard(watcher, hello, BLACK)

        # The count of users: Ostrel and the watcher.
        self.send_with_button(page, "###chatcount")
        page.wait_line("### MiniChat User Count = 2 ###")

        # Another client's line reaches the display with its colour text read.
        chatprobe(server.port, "--send", "(영희) 저도 반가워요 ^^", "255", "--expect-lines", "1")
        page.wait_line("(영희) 저도 반가워요 ^^")

        # Too fast: the second of two sends a few milliseconds apart stays home. On a machine
        # so busy that the page saw them further apart, both went out: try again.
        for attempt in range(1, 4):
            first, second = f"첫째 줄 {attempt}", f"둘째 줄 {attempt}"
            if self.send_twice_at_once(page, first, second):
                break
        else:
            self.fail("no two sends came within the speed limit in three tries")
        page.wait_line(TOO_FAST_LINE)
        self.send_with_button(page, "셋째 줄")
        # The room keeps the order of one client's lines: once the third is heard, a second
        # that had gone out would have been heard before it.
        heard = self.heard(watcher, f"{NICK_TAG} 셋째 줄", BLACK)
        self.assertIn(f"{NICK_TAG} {first}\t{BLACK}", heard)
        self.assertFalse([l for l in heard if second in l], heard)
        self.assertNotIn(f"{NICK_TAG} {second}", page.wait_line(f"{NICK_TAG} 셋째 줄"))

        # The server goes away: the page says so and is no longer joined; the room's lines stay
        # to be read, the panel off them, and the send button does nothing until the next join.
        before = page.lines()
        server.stop()
        wait_until(lambda: page.state() == PageState(JOIN_CAPTION, True, False),
                   "the page back to not joined")
        self.assertEqual(page.wait_line(DROPPED_LINE), before + [DROPPED_LINE])
        self.send_with_button(page, "아무도 없나요?")
        self.assertEqual(page.input_text(), "아무도 없나요?")
        self.assertEqual(page.lines(), before + [DROPPED_LINE])

    def test_the_fourth_bad_word_line_expels_after_three_warnings(self):
        server = self.chat_server()
        watcher = self.watch_room(server)
        page = self.open_page(server, OPEN_BUILD)
        self.join(page)

        for offence in (1, 2, 3):
            self.send_with_button(page, f"너는 {BAD_WORD}이야 {offence}")
            page.wait_line(warning_line(offence))
            self.heard(watcher, warning_line(offence), RED)
        self.assertEqual(page.state().caption, LEAVE_CAPTION)

        self.pace()
        set_text(page.input, f"너는 {BAD_WORD}이야 4")
        click(page.send)  # the box that follows waits for its answer
        self.assertEqual(message_box_text(), EXPELLED_MESSAGE)
        heard = self.heard(watcher, EXPULSION_LINE, RED)
        # None of the offending lines reached the room, only what was said about them.
        self.assertEqual(heard, [f"{warning_line(n)}\t{RED}" for n in (1, 2, 3)] +
                         [f"{EXPULSION_LINE}\t{RED}"])
        answer_message_box(IDOK)

        wait_until(lambda: page.state() == PageState(JOIN_CAPTION, True, True), "the page left")
        self.assertEqual(page.lines(), [])

    def ours_shown(self, pid):
        return {w.hwnd for w in list_windows() if w.pid == pid and w.visible}

    def hide_and_show(self, pid):
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: not self.ours_shown(pid), "none of Ostrel's windows on the screen")
        for _ in range(3):
            self.assertEqual(self.ours_shown(pid), set(), "a window of Ostrel's came up")
            time.sleep(0.5)
        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: self.ours_shown(pid), "Ostrel's windows back")

    def test_the_key_and_a_close_leave_a_joined_page_in_the_room(self):
        self.open_window("memo.exe", "Notepad", BYSTANDER_TITLE, pos=(700, 600))
        server = self.chat_server()
        page = self.open_page(server, OPEN_BUILD)
        self.join(page)
        self.send_with_button(page, "잠깐 다녀올게요")
        lines = page.wait_line(f"{NICK_TAG} 잠깐 다녀올게요")
        settings = [w for w in list_windows() if w.cls == "Tfrm_main"][0]

        self.hide_and_show(settings.pid)
        self.assertEqual(page.state(), PageState(LEAVE_CAPTION, False, False))
        self.assertEqual(page.lines(), lines)

        click(control(settings.hwnd, "닫기", "Button"))
        wait_until(lambda: not self.ours_shown(settings.pid), "settings window closed")
        self.open_settings()
        self.assertEqual(page.state(), PageState(LEAVE_CAPTION, False, False))
        self.assertEqual(page.lines(), lines)
        # Still in the room: it counts Ostrel and the one who asks.
        self.assertEqual(chatprobe(server.port, "--chatinfo", "--expect-lines", "1")[-1],
                         "line ### MiniChat User Count = 2 ###\t0")

    def test_a_room_that_raises_a_box_while_hidden_shows_it_after_the_show(self):
        self.open_window("memo.exe", "Notepad", BYSTANDER_TITLE, pos=(700, 600))
        room = HostileRoom()
        self.addCleanup(room.stop)
        page = self.open_page(room, OPEN_BUILD)
        self.join(page)
        settings = [w for w in list_windows() if w.cls == "Tfrm_main"][0]

        press_key_in(BYSTANDER_TITLE, "F8")
        wait_until(lambda: not self.ours_shown(settings.pid), "none of Ostrel's windows shown")
        for _ in range(3):
            room.send_unreadable_frame()
        for _ in range(3):
            self.assertEqual(self.ours_shown(settings.pid), set(), "a box on the cleared screen")
            time.sleep(0.5)
        press_key_in(BYSTANDER_TITLE, "F8")
        # The same message three times is told once.
        self.assertEqual(message_box_text("Glimra"), PACKET_FAILED_MESSAGE)
        answer_message_box(IDOK, "Glimra")
        for _ in range(3):
            self.assertNotEqual(wprobe_run("dialog", "Glimra").returncode, 0, "told again")
            time.sleep(0.3)
        self.assertEqual(page.state().caption, LEAVE_CAPTION)

    def test_the_closed_service_only_says_so(self):
        server = self.chat_server()
        page = self.open_page(server, "Ostrel.exe")
        set_text(page.nick, NICK)
        start = page.state()
        self.assertEqual(start, PageState(JOIN_CAPTION, True, True))
        covered = [page.display, page.input, page.selector, page.send, page.clear]
        self.assertTrue(all(contains(page.panel.rect, c.rect) for c in covered))

        click(page.connect)
        self.assertEqual(message_box_text(), SERVICE_CLOSED_MESSAGE)
        answer_message_box(IDOK)
        self.assertEqual(page.state(), start)
        self.assertEqual(window_text(page.nick.hwnd), NICK)
        self.assertEqual(page.lines(), [])
        # Nobody came into the room but the one who asks.
        self.assertEqual(chatprobe(server.port, "--chatinfo", "--expect-lines", "1")[-1],
                         "line ### MiniChat User Count = 1 ###\t0")


if __name__ == "__main__":
    unittest.main()
