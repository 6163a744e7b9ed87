// The chat page over its real controls, in a window of the test's own: what the page shows
// before a join, at two DPIs; the closed service's notice; a join against a listener of the
// test's own on 127.0.0.1, Enter in the input line (blank and not), and a leave; a join that the
// server refuses; the nick written back and the room kept when the window closes. Message
// boxes are answered by a thread timer that runs inside their modal loops.
#include "chat/win/ChatPage.h"

#include "support/win/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "common/Cp949.h"
#include "common/win/WideText.h"
#include "platform/Window.h"
#include "support/win/TestForm.h"

namespace glimra {
namespace {

using test::PumpUntil;
using test::ReadAvailable;
using test::TLoopbackListener;

constexpr const char* kJoinCaption = "미니채팅 접속..";
constexpr const char* kLeaveCaption = "연결 해제";

// Answers every "알림말" box that the page opens on the host: notes its text and presses OK.
class TMessageBoxAnswerer {
public:
    explicit TMessageBoxAnswerer(HWND owner) : owner_(owner) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &TMessageBoxAnswerer::Tick);
    }
    ~TMessageBoxAnswerer() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    TMessageBoxAnswerer(const TMessageBoxAnswerer&) = delete;
    TMessageBoxAnswerer& operator=(const TMessageBoxAnswerer&) = delete;

    std::vector<std::string> texts;
    std::vector<UINT> icons; // the style bits of the box's icon, MB_ICONWARNING or none

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_)
            current_->Answer();
    }
    void Answer() {
        const HWND box = FindWindowW(L"#32770", L"알림말");
        if (!box || !IsWindowVisible(box) || box == answered_)
            return;
        answered_ = box;
        EXPECT_EQ(GetWindow(box, GW_OWNER), owner_) << "the page's window owns its boxes";
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        texts.push_back(WideToUtf8(text));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }

    static inline TMessageBoxAnswerer* current_ = nullptr;
    HWND owner_;
    HWND answered_ = nullptr;
    UINT_PTR timer_ = 0;
};

class ChatPageTest : public testing::Test {
protected:
    // The page on the host, as the settings window would build it; serviceOpen and the port of
    // the server are the test's.
    void Build(bool serviceOpen, std::uint16_t port = kChatPort) {
        TChatSettings settings;
        settings.Port = port;
        page = std::make_unique<TChatPage>(
            TChatPageSetup{serviceOpen, settings, "Glimra",
                           [this](const std::string& address) { opened.push_back(address); }},
            TChatNickPort{[this] { return savedNick; },
                          [this](const std::string& nick) { written.push_back(nick); }});
        page->Create(host);
    }

    ~ChatPageTest() override { page.reset(); }

    HWND Child(const wchar_t* className, const char* caption) {
        const std::wstring text = Utf8ToWide(caption);
        return FindWindowExW(host.Handle(), nullptr, className, caption ? text.c_str() : nullptr);
    }
    HWND Nick() { return FindWindowExW(host.Handle(), nullptr, L"Edit", nullptr); }
    HWND Input() { return FindWindowExW(host.Handle(), Nick(), L"Edit", nullptr); }
    HWND Display() { return FindWindowExW(host.Handle(), nullptr, L"RICHEDIT50W", nullptr); }
    HWND Selector() { return FindWindowExW(host.Handle(), nullptr, L"ComboBox", nullptr); }
    HWND Panel() { return FindWindowExW(host.Handle(), nullptr, L"TGlimraPanel", nullptr); }

    static std::string TextOf(HWND window) {
        wchar_t text[1024] = {};
        SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
        return WideToUtf8(text);
    }
    static void SetTextOf(HWND window, const std::string& text) {
        SetWindowTextW(window, Utf8ToWide(text).c_str());
    }
    void Press(const char* caption) {
        const HWND button = Child(L"Button", caption);
        ASSERT_TRUE(button) << caption;
        SendMessageW(host.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
    // Enter typed into the input line, through the dialog keys as the program's message loop
    // hands it out: the line must get it (as a character) rather than the default button.
    void TypeEnter() {
        SetFocus(Input());
        MSG key{Input(), WM_KEYDOWN, VK_RETURN, 0x001C0001, GetTickCount(), {}};
        DispatchWithDialogKeys(key);
        std::optional<int> quit;
        ProcessPendingMessages(quit);
        ASSERT_FALSE(quit);
    }
    TChatPageState State() { return page->Logic()->State(); }

    // The controls under the panel that the Tab key reaches while they show.
    std::vector<HWND> CoveredTabStops() {
        return {Input(), Selector(), Child(L"Button", "보내기"), Child(L"Button", "방청소")};
    }

    // The page in its not-joined look: the panel shown over the room's controls and on top of
    // them, out of the Tab key's way, the connect button's first caption, the nick box open.
    void ExpectNotJoinedLook() {
        EXPECT_TRUE(Child(L"Button", kJoinCaption));
        EXPECT_TRUE(IsWindowVisible(Panel()));
        EXPECT_EQ(GetWindow(host.Handle(), GW_CHILD), Panel()) << "the panel lies on top";
        for (const HWND covered : CoveredTabStops()) {
            EXPECT_FALSE(GetWindowLongPtrW(covered, GWL_STYLE) & WS_TABSTOP) << TextOf(covered);
            EXPECT_NE(GetFocus(), covered) << TextOf(covered);
        }
        EXPECT_TRUE(IsWindowEnabled(Nick()));
        EXPECT_EQ(State(), TChatPageState::NotJoined);
    }

    test::TTestForm host{L"GlimraChatPageTestHost", "chat page test", 371, 660};
    TMessageBoxAnswerer boxes{host.Handle()};
    std::string savedNick = "(saved)";
    std::vector<std::string> written;
    std::vector<std::string> opened;
    std::unique_ptr<TChatPage> page;
};

RECT RectIn(HWND parent, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST_F(ChatPageTest, NotJoinedPageShowsItsControlsUnderThePanel) {
    Build(false);
    for (const char* caption :
         {"Glimra 사용자끼리 정다운(?) 채팅을 시작합니다. ^^",
          "채팅시 비속어나 상대방의 얼굴을 찌푸리게 하는 언어는", "삼가해주세요.. ^^", "대화명 :"})
        EXPECT_TRUE(Child(L"Static", caption)) << caption;
    for (const char* caption : {"미니 채팅", kJoinCaption, "보내기", "방청소"})
        EXPECT_TRUE(Child(L"Button", caption)) << caption;
    ExpectNotJoinedLook();
    EXPECT_EQ(TextOf(Nick()), "(saved)") << "read at creation";
    savedNick = "김철수";
    page->ShowOptions();
    EXPECT_EQ(TextOf(Nick()), "김철수") << "shown again once the options load";

    // The input line has no border; what the panel covers never paints over it.
    EXPECT_FALSE(GetWindowLongPtrW(Input(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(GetWindowLongPtrW(Input(), GWL_STYLE) & WS_BORDER);
    for (const HWND covered :
         {Display(), Input(), Selector(), Child(L"Button", "보내기"), Child(L"Button", "방청소")}) {
        ASSERT_TRUE(covered);
        EXPECT_TRUE(GetWindowLongPtrW(covered, GWL_STYLE) & WS_CLIPSIBLINGS);
    }
    EXPECT_FALSE(GetWindowLongPtrW(Display(), GWL_STYLE) & WS_TABSTOP);
}

// At 96 and 144 DPI every control lies inside the group, the labels show their whole text, and
// the panel covers the display, the input line, the selector and both buttons.
TEST_F(ChatPageTest, NothingIsClippedAndThePanelCoversTheRoomAtTwoDpis) {
    Build(false);
    for (const int dpi : {96, 144}) {
        host.ChangeDpi(dpi);
        const HWND group = Child(L"Button", "미니 채팅");
        const RECT groupRect = RectIn(host.Handle(), group);
        for (HWND child = GetWindow(host.Handle(), GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (child == group)
                continue;
            EXPECT_TRUE(Contains(groupRect, RectIn(host.Handle(), child)))
                << dpi << " " << TextOf(child);
        }
        for (HWND label = FindWindowExW(host.Handle(), nullptr, L"Static", nullptr); label;
             label = FindWindowExW(host.Handle(), label, L"Static", nullptr)) {
            const std::wstring text = Utf8ToWide(TextOf(label));
            HDC dc = GetDC(label);
            const HGDIOBJ old =
                SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
            SIZE extent{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            SelectObject(dc, old);
            ReleaseDC(label, dc);
            RECT client{};
            GetClientRect(label, &client);
            EXPECT_GE(client.right, extent.cx) << dpi << " " << TextOf(label);
            EXPECT_GE(client.bottom, extent.cy) << dpi << " " << TextOf(label);
        }
        const RECT panel = RectIn(host.Handle(), Panel());
        for (const HWND covered : {Display(), Input(), Selector(), Child(L"Button", "보내기"),
                                   Child(L"Button", "방청소")}) {
            EXPECT_TRUE(Contains(panel, RectIn(host.Handle(), covered)))
                << dpi << " " << TextOf(covered);
        }
        RECT overlap{};
        const RECT nick = RectIn(host.Handle(), Nick());
        const RECT connect = RectIn(host.Handle(), Child(L"Button", kJoinCaption));
        EXPECT_FALSE(IntersectRect(&overlap, &nick, &panel)) << dpi;
        EXPECT_FALSE(IntersectRect(&overlap, &connect, &panel)) << dpi;
    }
}

TEST_F(ChatPageTest, ClosedServiceOnlySaysSo) {
    Build(false);
    SetTextOf(Nick(), "kim");
    Press(kJoinCaption);
    ASSERT_EQ(boxes.texts, std::vector<std::string>{"Glimra 채팅 서비스가 점검중입니다..  -_-;;"});
    ExpectNotJoinedLook();
    EXPECT_EQ(TextOf(Nick()), "kim");
    EXPECT_EQ(TextOf(Display()), "");
}

// A join against a listener: the joined look and line. Enter on a blank line does nothing; on a
// line, it sends it to the server with the nick and the selector's colour, and the input
// empties. The connect button leaves, clearing the display.
TEST_F(ChatPageTest, JoinSendWithEnterAndLeave) {
    TLoopbackListener listener;
    Build(true, listener.Port());
    SetTextOf(Nick(), "김철수");
    Press(kJoinCaption);
    ASSERT_TRUE(PumpUntil([&] { return State() != TChatPageState::Joining; }));
    ASSERT_EQ(State(), TChatPageState::Joined) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    TSocketHolder peer = listener.Accept();
    ASSERT_TRUE(peer);
    EXPECT_TRUE(Child(L"Button", kLeaveCaption));
    EXPECT_FALSE(IsWindowVisible(Panel()));
    EXPECT_FALSE(IsWindowEnabled(Nick()));
    EXPECT_EQ(TextOf(Display()), "♥ Glimra 대화방에 입장하셨습니다 ♥\r\n\r\n");
    for (const HWND uncovered : CoveredTabStops())
        EXPECT_TRUE(GetWindowLongPtrW(uncovered, GWL_STYLE) & WS_TABSTOP) << TextOf(uncovered);

    for (const char* blank : {"", "   "}) {
        SetTextOf(Input(), blank);
        TypeEnter();
        EXPECT_EQ(TextOf(Input()), blank) << "'" << blank << "'";
    }
    SendMessageW(Selector(), CB_SETCURSEL, 1, 0); // red
    SetTextOf(Input(), "안녕 hello");
    TypeEnter();
    EXPECT_EQ(TextOf(Input()), "");
    const std::string line = Utf8ToCp949("(김철수) 안녕 hello") + kFieldSeparator + "255";
    std::string received;
    ASSERT_TRUE(PumpUntil([&] {
        received += ReadAvailable(peer.get()).bytes;
        return received.find(line) != std::string::npos;
    }));
    EXPECT_EQ(received.find(kFrameMarker), received.rfind(kFrameMarker)) << "one frame, the line's";

    Press(kLeaveCaption);
    ExpectNotJoinedLook();
    EXPECT_EQ(TextOf(Display()), "");
    EXPECT_TRUE(PumpUntil([&] { return ReadAvailable(peer.get()).ended; }));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ChatPageTest, ARefusedJoinSaysTheServiceIsDown) {
    Build(true, TLoopbackListener::RefusingPort());
    SetTextOf(Nick(), "kim");
    Press(kJoinCaption);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); }));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"채팅 서비스가 점검중입니다.."});
    ExpectNotJoinedLook();
}

// Every close writes the nick back. A joined page stays in the room with its lines and its
// connection; a join still under way ends, without a box.
TEST_F(ChatPageTest, ClosingWritesTheNickBackAndKeepsAJoinedPageInTheRoom) {
    TLoopbackListener listener;
    Build(true, listener.Port());
    SetTextOf(Nick(), "lee");
    page->Closing();
    EXPECT_EQ(written, std::vector<std::string>{"lee"});

    Press(kJoinCaption);
    ASSERT_TRUE(PumpUntil([&] { return State() == TChatPageState::Joined; }));
    TSocketHolder peer = listener.Accept();
    ASSERT_TRUE(peer);
    const std::string lines = TextOf(Display());
    page->Closing();
    EXPECT_EQ(written, (std::vector<std::string>{"lee", "lee"}));
    EXPECT_EQ(State(), TChatPageState::Joined);
    EXPECT_TRUE(Child(L"Button", kLeaveCaption));
    EXPECT_EQ(TextOf(Display()), lines);
    // Checked for a while: the connection must not end.
    EXPECT_FALSE(PumpUntil([&] { return ReadAvailable(peer.get()).ended; }, true,
                           std::chrono::milliseconds(500)));
    EXPECT_TRUE(boxes.texts.empty());

    Press(kLeaveCaption);
    ExpectNotJoinedLook();
    EXPECT_TRUE(PumpUntil([&] { return ReadAvailable(peer.get()).ended; }));
}

} // namespace
} // namespace glimra
