/*
 * Drives the chat page's logic without a window, a socket or a real clock, and checks what it does
 * to each of them and in which order. The rules for nick, input length, colour and outgoing data
 * are tested first as plain functions. After them, a TRig ties one page to fakes that share a
 * TWorld: calls on the page reach the fakes, which update the world's controls and append to a
 * single log. Tests move a connection's state, the clock or a nested callback by hand, then
 * compare the log and the page's look. Much of this concerns events arriving while the page is
 * still inside another call.
 */
#include "chat/ChatPageLogic.h"

#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chat/ChatFrame.h"
#include "common/Cp949.h"

namespace glimra {
namespace {

// The wire data as a test reads it: UTF-8, the field separator shown as "|".
std::string Readable(std::string_view data) {
    // The conversion comes first, and the replacement then works byte by byte: in UTF-8 no byte of
    // a multi-byte character is below 0x80, so a separator byte is never part of one.
    std::string text = Cp949ToUtf8(data);
    for (char& c : text) {
        if (c == kFieldSeparator)
            c = '|';
    }
    return text;
}

// The limit is ten bytes of code page 949 between the brackets: five syllables fit, and five
// syllables with one letter, 11 bytes, do not. Blanks and control characters are trimmed at both
// ends only, so the blank in "a b" stays.
TEST(ChatPageRulesTest, NickTagAndItsLimits) {
    const struct {
        const char* nick;
        const char* tag;
        TNickCheck check;
    } cases[] = {
        {"abcdefghij", "(abcdefghij)", TNickCheck::Accepted},
        {"abcdefghijk", "(abcdefghijk)", TNickCheck::TooLong},
        {"가나다라마", "(가나다라마)", TNickCheck::Accepted},
        {"가나다라마바", "(가나다라마바)", TNickCheck::TooLong},
        {"가나다라마a", "(가나다라마a)", TNickCheck::TooLong},
        {"x", "(x)", TNickCheck::Accepted},
        {"", "()", TNickCheck::Empty},
        {"   ", "()", TNickCheck::Empty},
        {"\t\r\n\x01", "()", TNickCheck::Empty},
        {" \t나그네\x1f ", "(나그네)", TNickCheck::Accepted},
        {"  a b  ", "(a b)", TNickCheck::Accepted},
        // Trimmed first: the blanks around do not make a 10-letter nick too long.
        {"   abcdefghij   ", "(abcdefghij)", TNickCheck::Accepted},
    };
    for (const auto& c : cases) {
        const std::string tag = MakeNickTag(c.nick);
        EXPECT_EQ(tag, c.tag) << c.nick;
        EXPECT_EQ(CheckNickTag(tag), c.check) << c.nick;
    }
}

TEST(ChatPageRulesTest, InputLimitCountsCodePage949Bytes) {
    const std::string hangul35 = [] {
        std::string text;
        for (int i = 0; i < 35; ++i)
            text += "한";
        return text;
    }();
    const struct {
        std::string input;
        bool tooLong;
    } cases[] = {
        {std::string(70, 'a'), false},
        {std::string(71, 'a'), true},
        {hangul35, false},      // 70 bytes in code page 949, 105 in UTF-8
        {hangul35 + " ", true}, // blanks count: the input is not trimmed
        {std::string(69, ' ') + "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInputTooLong(c.input), c.tooLong) << c.input;
}

// Five light colours are sent as "0", and black is zero by itself. The match is exact: 0xF0FBFF
// becomes "0", while its neighbour 0xF0FBFE goes out as its decimal value.
TEST(ChatPageRulesTest, SelectorColourText) {
    const struct {
        std::uint32_t colour;
        const char* text;
    } cases[] = {
        {0xFFFFFF, "0"},        {0x00FFFF, "0"},     {0x00FF00, "0"},   {0xFFFF00, "0"},
        {0xF0FBFF, "0"},        {0x000000, "0"},     {0x0000FF, "255"}, {0xFF0000, "16711680"},
        {0xF0FBFE, "15793150"}, {0x00FFFE, "65534"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectorColourText(c.colour), c.text) << std::hex << c.colour;
}

// The count query is recognised only when the input equals it exactly; one leading blank or
// another letter case makes it an ordinary line. The tag and the input are joined by one blank,
// hence the two blanks in the second case.
TEST(ChatPageRulesTest, SendData) {
    const struct {
        const char* input;
        const char* data;
    } cases[] = {
        {"###chatcount", "REQUEST_CHAT_INFO"},
        {" ###chatcount", "REQUEST_PUBLIC_MESSAGE|(나)  ###chatcount|255"},
        {"###ChatCount", "REQUEST_PUBLIC_MESSAGE|(나) ###ChatCount|255"},
        {"안녕 하세요 ", "REQUEST_PUBLIC_MESSAGE|(나) 안녕 하세요 |255"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Readable(BuildSendData("(나)", c.input, "255")), c.data) << c.input;
    // On the wire the line is code page 949, the rest is ASCII.
    EXPECT_EQ(BuildSendData("(나)", "가", "0"), std::string(kRequestPublicMessage) +
                                                    kFieldSeparator + Utf8ToCp949("(나) 가") +
                                                    kFieldSeparator + "0");
}

// ---------------------------------------------------------------------------------------------
// The page against fakes that write one ordered log.

constexpr const char* kJoinCaption = "미니채팅 접속..";
constexpr const char* kLeaveCaption = "연결 해제";
constexpr const char* kBlue = "$00FF4A4A";
constexpr const char* kRed = "$005353FF";

// The state is kept here rather than in the fake connection, so that a test can change it without
// the page being told, and can still read it after the release.
struct TConnectionRecord {
    int id = 0;
    TConnState state = TConnState::Connecting;
    bool released = false;
};

// The state shared by all fakes of one rig. Because every fake appends to the same log, a
// comparison also fixes the order between, say, a connection's release and a message box.
struct TWorld {
    std::vector<std::string> log;
    // The controls.
    std::string caption = kJoinCaption;
    bool nickEnabled = true;
    bool panelShown = true;
    bool idleRunning = false;
    bool deadlineRunning = false;
    std::string nick;
    std::string input;
    std::uint32_t colour = 0;
    std::vector<std::string> display;
    std::int64_t now = 1'000'000;
    // The connections made, oldest first; a record outlives its connection.
    std::deque<TConnectionRecord> connections;
    // Where the next connection stands when its Connect returns.
    TConnState connectEndsAs = TConnState::Connecting;
    // A connection that reports each move of its state from inside the call that made it, as
    // a socket whose error handler fires at once would.
    bool reportsFromInside = false;
    // Run inside the next message box (the nested loop), or inside the next send.
    std::function<void()> duringMessage;
    std::function<void()> duringSend;
    // Set by TRig once the page exists; a connection that reports from inside its own calls goes
    // through this pointer.
    TChatPageLogic* page = nullptr;

    void Add(std::string event) { log.push_back(std::move(event)); }
    // Counts the connections not yet destroyed. The page should hold one while joining or joined
    // and none otherwise.
    int Live() const {
        int live = 0;
        for (const TConnectionRecord& record : connections)
            live += record.released ? 0 : 1;
        return live;
    }
};

// Its memory is kept until the test ends, so that a call on a released connection is caught
// as such instead of reading freed memory.
class TFakeConnection final : public TChatConnection {
public:
    TFakeConnection(TWorld& world, TConnectionRecord& record) : world_(world), record_(record) {}
    ~TFakeConnection() override {
        record_.released = true;
        world_.Add("release #" + std::to_string(record_.id));
    }
    // Deleting through the base pointer ends up here because the destructor is virtual. The
    // destructor has already run and marked the record; only the memory is put aside, for
    // TGraveyardSweeper to free later.
    static void operator delete(void* memory) { Graveyard().push_back(memory); }
    static std::vector<void*>& Graveyard() {
        static std::vector<void*> memory;
        return memory;
    }

    void Connect(const std::string& address, std::uint16_t port) override {
        // Logged before the state moves, so that whatever the page does in answer to a report from
        // inside appears after this entry.
        Use("connect " + address + ":" + std::to_string(port));
        Move(world_.connectEndsAs);
    }
    void Disconnect() override {
        Use("disconnect");
        Move(TConnState::Closed);
    }
    // Queries are left out of the log, so the expected logs do not depend on how often the page
    // looks at the state.
    TConnState State() const override {
        if (record_.released)
            ADD_FAILURE() << "state of a released connection";
        return record_.state;
    }
    void SendCommand(std::string_view data) override {
        Use("send " + Readable(data));
        // The hook is taken out before it runs, so a send made from inside it does not run it
        // again.
        if (world_.duringSend)
            std::exchange(world_.duringSend, nullptr)();
        // Fails the test if the page destroyed this connection during the hook, when the send had
        // not yet returned.
        StillHeld("SendCommand");
    }

private:
    void Use(const std::string& what) {
        if (record_.released)
            ADD_FAILURE() << what << " on a released connection";
        world_.Add(what + " #" + std::to_string(record_.id));
    }
    // An unchanged state is not reported: disconnecting a connection that is already closed calls
    // nothing back. The record is updated before the report because the page reads the new state
    // from inside it.
    void Move(TConnState state) {
        if (record_.state == state)
            return;
        record_.state = state;
        if (world_.reportsFromInside) {
            world_.page->ConnectionChanged();
            StillHeld("a state report");
        }
    }
    // A real connection goes on with its call after a callback returns.
    void StillHeld(const char* call) {
        if (record_.released)
            ADD_FAILURE() << "released inside " << call;
    }

    TWorld& world_;
    TConnectionRecord& record_;
};

struct TFakeFactory : TChatConnectionFactory {
    TWorld& world;
    explicit TFakeFactory(TWorld& w) : world(w) {}
    std::unique_ptr<TChatConnection> CreateConnection(const std::string& token) override {
        // The fake connection keeps a reference to its record. A deque leaves references to its
        // elements valid when it grows at the end, which a vector would not, so earlier
        // connections can still be checked after later ones are made.
        TConnectionRecord& record = world.connections.emplace_back();
        // Taken after the insertion, so numbers start at 1; the log's "#1" and "#2" tell a first
        // join from the next.
        record.id = static_cast<int>(world.connections.size());
        world.Add("create #" + std::to_string(record.id) + " " + token);
        return std::make_unique<TFakeConnection>(world, record);
    }
};

// Setters change the world and log the change, even when the value stays the same, so repeated
// steps are visible. Getters only read what the test has put there.
struct TFakeView : TChatPageView {
    TWorld& world;
    explicit TFakeView(TWorld& w) : world(w) {}
    void SetConnectCaption(const std::string& caption) override {
        world.caption = caption;
        world.Add("caption " + caption);
    }
    void SetNickEnabled(bool enabled) override {
        world.nickEnabled = enabled;
        world.Add(enabled ? "nick on" : "nick off");
    }
    std::string NickText() const override { return world.nick; }
    void SetNickText(const std::string& nick) override {
        world.nick = nick;
        world.Add("nick text " + nick);
    }
    void SetPanelShown(bool shown) override {
        world.panelShown = shown;
        world.Add(shown ? "panel shown" : "panel hidden");
    }
    void FocusInput() override { world.Add("focus input"); }
    std::string InputText() const override { return world.input; }
    void ClearInput() override {
        world.input.clear();
        world.Add("clear input");
    }
    std::uint32_t SelectorColour() const override { return world.colour; }
    void ClearDisplay() override {
        world.display.clear();
        world.Add("clear display");
    }
    void ShowMessage(const std::string& text) override {
        world.Add("box " + text);
        // The box is logged first, then the hook runs as the nested message loop would, and only
        // after that does the page get control back. The hook is cleared beforehand, so a second
        // box opened from inside it does not repeat it.
        if (world.duringMessage)
            std::exchange(world.duringMessage, nullptr)();
    }
    // A restart of a running timer looks the same as a first start, which is how a successful send
    // shows that it renewed the idle time.
    void StartIdleTimer() override {
        world.idleRunning = true;
        world.Add("idle start");
    }
    void StopIdleTimer() override {
        world.idleRunning = false;
        world.Add("idle stop");
    }
    void StartConnectDeadline() override {
        world.deadlineRunning = true;
        world.Add("deadline start");
    }
    void StopConnectDeadline() override {
        world.deadlineRunning = false;
        world.Add("deadline stop");
    }
};

// The world's display keeps only the text, so ClearDisplay can empty it; the colour is found in
// the log alone.
struct TFakeDisplay : TChatDisplayPort {
    TWorld& world;
    explicit TFakeDisplay(TWorld& w) : world(w) {}
    void AppendChatLine(const std::string& line, const std::string& colourText) override {
        world.display.push_back(line);
        world.Add("line " + line + "|" + colourText);
    }
};

// Time stands still unless a test changes it, which makes the gaps between sends exact.
struct TFakeClock : TChatClock {
    TWorld& world;
    explicit TFakeClock(TWorld& w) : world(w) {}
    std::int64_t NowMs() const override { return world.now; }
};

// Frees the released connections' memory once the page that held them is gone.
struct TGraveyardSweeper {
    ~TGraveyardSweeper() {
        // The destructors have run by now, so only raw memory is given back, through the global
        // operator that matches the allocation. The list must be emptied afterwards, because it is
        // shared by all rigs and the next one would free the same blocks again.
        for (void* memory : TFakeConnection::Graveyard())
            ::operator delete(memory);
        TFakeConnection::Graveyard().clear();
    }
};

TChatSettings TestSettings() {
    TChatSettings settings;
    settings.Server = "10.0.0.5";
    settings.Port = 4000;
    settings.Token = "tokyo";
    return settings;
}

using TLog = std::vector<std::string>;

// One page with its fakes.
struct TRig {
    explicit TRig(bool serviceOpen = true)
        : page(serviceOpen, TestSettings(), view, display, factory, clock) {
        w.page = &page;
        w.nick = "나그네";
    }

    // The newest connection, released or not. At least one must have been created before this is
    // called.
    TConnectionRecord& Current() { return w.connections.back(); }
    // The connection's state moves and the Win32 side reports it.
    void Report(TConnState state) {
        // The state has to change before the page is told, because the notification carries no
        // state and the page asks the connection for it.
        Current().state = state;
        page.ConnectionChanged();
    }
    // Leaves the page joined with an empty log, so a test compares only what it does next. It must
    // start from a page that is not joined, as the same click leaves a joined room.
    void JoinRoom() {
        page.ConnectClick();
        Report(TConnState::Connected);
        w.log.clear();
    }
    // A send attempt well clear of the one before.
    void SendLater(const std::string& input) {
        // A full second is well over the 300 ms the page demands between two attempts.
        w.now += 1000;
        w.input = input;
        page.SendClick();
    }
    // One row of the page's state table. roomKept: the server ended the last join, whose lines
    // stay readable with the panel off them.
    void ExpectLook(TChatPageState state, const std::string& where, bool roomKept = false) {
        // Checks that the page's state and everything visible or running agree with each other:
        // caption, nick box, panel, both timers and the connection.
        SCOPED_TRACE(where);
        const bool joined = state == TChatPageState::Joined;
        EXPECT_EQ(page.State(), state);
        EXPECT_EQ(w.caption, joined ? kLeaveCaption : kJoinCaption);
        EXPECT_EQ(w.nickEnabled, !joined);
        EXPECT_EQ(w.panelShown, !joined && !roomKept);
        EXPECT_EQ(w.idleRunning, joined);
        EXPECT_EQ(w.deadlineRunning, state == TChatPageState::Joining);
        EXPECT_EQ(w.Live(), state == TChatPageState::NotJoined ? 0 : 1);
        // With the service closed there is no record to look at, and after a leave the last record
        // belongs to a released connection.
        if (state != TChatPageState::NotJoined && !w.connections.empty()) {
            EXPECT_EQ(Current().state, joined ? TConnState::Connected : TConnState::Connecting);
        }
    }

    // The order of these members matters. They are destroyed from the last to the first: the page
    // goes first and may still release a connection, which writes to the world and puts its memory
    // aside, and the sweeper goes last and frees that memory.
    TGraveyardSweeper sweeper;
    TWorld w;
    TFakeView view{w};
    TFakeDisplay display{w};
    TFakeFactory factory{w};
    TFakeClock clock{w};
    TChatPageLogic page;
};

// How the page resets its controls after a leave, in this order. A close by the server does not
// follow this list, since there the lines stay and the panel remains hidden.
const TLog kLeaveSteps = {"clear display", "panel shown", "caption 미니채팅 접속..", "nick on",
                          "idle stop"};

// The head is taken by value, so passing kLeaveSteps as the head leaves the shared list unchanged.
TLog Concat(TLog head, const TLog& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(ChatPageLogicTest, ClosedServiceOnlyShowsTheMaintenanceNotice) {
    TRig r(false);
    r.page.ConnectClick();
    r.w.input = "안녕";
    r.page.SendClick();
    EXPECT_TRUE(r.page.InputKeyPress(kChatEnterKey)); // swallowed, and nothing is sent
    // The one box comes from the connect click; the send click and the Enter key add nothing to
    // the log.
    EXPECT_EQ(r.w.log, TLog{"box Glimra 채팅 서비스가 점검중입니다..  -_-;;"});
    EXPECT_TRUE(r.w.connections.empty());
    r.ExpectLook(TChatPageState::NotJoined, "service closed");
}

TEST(ChatPageLogicTest, StartLookAndTheNickOption) {
    TRig r;
    r.page.ShowStart("손님");
    EXPECT_EQ(r.w.log, (TLog{"nick text 손님", "panel shown", "caption 미니채팅 접속..", "nick on",
                             "idle stop"}));
    r.ExpectLook(TChatPageState::NotJoined, "start");
    r.w.nick = " 바뀐 이름 ";
    // The nick is saved as it was typed, with its outer blanks; trimming belongs to the tag only.
    EXPECT_EQ(r.page.NickToSave(), " 바뀐 이름 ");
}

TEST(ChatPageLogicTest, NickIsCheckedBeforeAnyConnection) {
    const struct {
        const char* nick;
        const char* box; // nullptr: the join starts
    } cases[] = {
        {"abcdefghij", nullptr},
        {"abcdefghijk", "대화명이 너무 깁니다. 짧게..^^ 해주세요"},
        {"가나다라마", nullptr},
        {"가나다라마바", "대화명이 너무 깁니다. 짧게..^^ 해주세요"},
        {"    ", "대화명을 입력해 주세요"},
        {"", "대화명을 입력해 주세요"},
    };
    for (const auto& c : cases) {
        TRig r;
        r.w.nick = c.nick;
        r.page.ConnectClick();
        // A refused nick must leave nothing but the box in the log: no connection is created and
        // no deadline is started.
        if (c.box) {
            EXPECT_EQ(r.w.log, TLog{std::string("box ") + c.box}) << c.nick;
            r.ExpectLook(TChatPageState::NotJoined, c.nick);
        } else {
            EXPECT_EQ(r.w.log.at(0), "create #1 tokyo") << c.nick;
            r.ExpectLook(TChatPageState::Joining, c.nick);
        }
    }
}

TEST(ChatPageLogicTest, JoinConnectsWithTheSettingsAndFinishesWhenConnected) {
    TRig r;
    r.page.ConnectClick();
    // The deadline is started before Connect, because Connect may already bring the outcome, and
    // ending the join then stops the deadline.
    EXPECT_EQ(r.w.log, (TLog{"create #1 tokyo", "deadline start", "connect 10.0.0.5:4000 #1"}));
    r.ExpectLook(TChatPageState::Joining, "joining");
    // A second press while joining starts no second join.
    r.w.log.clear();
    r.page.ConnectClick();
    r.page.ConnectionChanged(); // still connecting
    EXPECT_EQ(r.w.log, TLog{});

    r.Report(TConnState::Connected);
    // The entry line is followed by an empty one. Focus goes to the input only after the panel
    // that covers it is hidden.
    EXPECT_EQ(r.w.log, (TLog{"deadline stop", "caption 연결 해제", "nick off", "panel hidden",
                             "line ♥ Glimra 대화방에 입장하셨습니다 ♥|$00FF4A4A", "line |$00FF4A4A",
                             "focus input", "idle start"}));
    r.ExpectLook(TChatPageState::Joined, "joined");
    // Nothing is sent by joining, and a late deadline changes nothing.
    r.w.log.clear();
    r.page.ConnectDeadlineElapsed();
    r.page.ConnectionChanged();
    // The single entry comes from the late deadline, which stops its timer whatever the state. The
    // repeated Connected report leaves no trace.
    EXPECT_EQ(r.w.log, TLog{"deadline stop"});
    r.ExpectLook(TChatPageState::Joined, "late deadline");
}

// Four ways to fail must give the same log. In the third nobody reports anything, so the page has
// to look at the state itself once Connect returns; in the fourth the report arrives inside
// Connect, and the connection must not be released until that call is over.
TEST(ChatPageLogicTest, FailedJoinReleasesTheConnectionAndSaysSo) {
    const struct {
        const char* name;
        TConnState connectEndsAs;
        bool reportsFromInside;
        std::function<void(TRig&)> after; // after the connect click
    } cases[] = {
        {"refused", TConnState::Connecting, false, [](TRig& r) { r.Report(TConnState::Closed); }},
        {"no outcome within the deadline", TConnState::Connecting, false,
         [](TRig& r) { r.page.ConnectDeadlineElapsed(); }},
        {"could not even start, nothing reported", TConnState::Closed, false, [](TRig&) {}},
        {"reported from inside its own Connect", TConnState::Closed, true, [](TRig&) {}},
    };
    for (const auto& c : cases) {
        TRig r;
        r.w.connectEndsAs = c.connectEndsAs;
        r.w.reportsFromInside = c.reportsFromInside;
        r.page.ConnectClick();
        c.after(r);
        // The release comes before the box. The box runs a message loop, and events arriving there
        // must find a page that is no longer joining.
        EXPECT_EQ(r.w.log, (TLog{"create #1 tokyo", "deadline start", "connect 10.0.0.5:4000 #1",
                                 "deadline stop", "disconnect #1", "release #1",
                                 "box 채팅 서비스가 점검중입니다.."}))
            << c.name;
        r.ExpectLook(TChatPageState::NotJoined, c.name);
        // Whatever comes late finds no join; the next press starts a fresh one.
        r.w.log.clear();
        r.page.ConnectDeadlineElapsed();
        r.page.ConnectionChanged();
        r.page.ConnectClick();
        // This first entry comes from the late deadline, and the late report adds none, so the new
        // connection is the second entry.
        EXPECT_EQ(r.w.log.at(0), "deadline stop") << c.name;
        EXPECT_EQ(r.w.log.at(1), "create #2 tokyo") << c.name;
    }
}

TEST(ChatPageLogicTest, AnOutcomeNotYetReportedAtTheDeadlineCounts) {
    TRig r;
    r.page.ConnectClick();
    // Only the record changes; ConnectionChanged is not called. The page must therefore ask for
    // the state when the deadline passes instead of treating it as a failure outright.
    r.Current().state = TConnState::Connected; // the report is still queued
    r.page.ConnectDeadlineElapsed();
    r.ExpectLook(TChatPageState::Joined, "connected just in time");
}

// The button and the shutdown leave in the same steps. The idle timer stops itself first and is
// stopped again with the controls, hence its two "idle stop" entries. A close by the server skips
// clearing the display and showing the panel, and adds a line instead.
TEST(ChatPageLogicTest, WaysOfLeaving) {
    const struct {
        const char* name;
        std::function<void(TRig&)> leave;
        TLog log;
        bool roomKept = false;
    } cases[] = {
        {"connect button", [](TRig& r) { r.page.ConnectClick(); },
         Concat({"disconnect #1", "release #1"}, kLeaveSteps)},
        {"idle timer", [](TRig& r) { r.page.IdleTimerElapsed(); },
         Concat({"idle stop", "disconnect #1", "release #1"}, kLeaveSteps)},
        {"shutdown", [](TRig& r) { r.page.Shutdown(); },
         Concat({"disconnect #1", "release #1"}, kLeaveSteps)},
        // The room's lines stay to be read, uncovered; the page says why it left.
        {"server closes",
         [](TRig& r) { r.Report(TConnState::Closed); },
         {"disconnect #1", "release #1", "caption 미니채팅 접속..", "nick on", "idle stop",
          "line ♥ 대화방 연결이 끊어졌습니다. 다시 접속해 주세요. ♥|$00FF4A4A"},
         true},
    };
    for (const auto& c : cases) {
        TRig r;
        r.JoinRoom();
        c.leave(r);
        EXPECT_EQ(r.w.log, c.log) << c.name;
        r.ExpectLook(TChatPageState::NotJoined, c.name, c.roomKept);
        // The next join is a new connection.
        r.w.log.clear();
        r.JoinRoom();
        r.ExpectLook(TChatPageState::Joined, c.name);
        // Exactly one connection per join: the old one is not used again.
        EXPECT_EQ(r.w.connections.size(), 2u) << c.name;
    }
}

// A close or hide of the window ends only a join that is still under way: a joined page keeps
// its room and its lines for the next showing.
TEST(ChatPageLogicTest, ClosingTheWindowEndsOnlyAJoinUnderWay) {
    TRig joined;
    joined.JoinRoom();
    joined.w.log.clear();
    joined.page.WindowClosing();
    EXPECT_EQ(joined.w.log, TLog{});
    joined.ExpectLook(TChatPageState::Joined, "joined, window closed");

    TRig joining;
    joining.page.ConnectClick();
    joining.w.log.clear();
    joining.page.WindowClosing();
    // No box and no control steps: while joining, the controls still have their look from before,
    // so only the deadline and the connection need ending.
    EXPECT_EQ(joining.w.log, (TLog{"deadline stop", "disconnect #1", "release #1"}));
    joining.ExpectLook(TChatPageState::NotJoined, "closed while joining");

    TRig idle;
    idle.page.WindowClosing();
    EXPECT_EQ(idle.w.log, TLog{});
}

TEST(ChatPageLogicTest, ShutdownWhileJoiningEndsTheAttemptQuietly) {
    TRig r;
    r.page.ConnectClick();
    r.w.log.clear();
    r.page.Shutdown();
    EXPECT_EQ(r.w.log, (TLog{"deadline stop", "disconnect #1", "release #1"}));
    r.ExpectLook(TChatPageState::NotJoined, "shut down while joining");
    r.w.log.clear();
    r.page.ConnectDeadlineElapsed();
    r.page.ConnectionChanged();
    r.page.Shutdown();
    // The only entry is from the late deadline; the late report and the second shutdown find
    // nothing left to do.
    EXPECT_EQ(r.w.log, TLog{"deadline stop"});
}

TEST(ChatPageLogicTest, IdleTimerAndSendWhileNotJoinedDoNothing) {
    TRig r;
    r.w.input = "안녕";
    r.page.SendClick();
    EXPECT_TRUE(r.page.InputKeyPress(kChatEnterKey));
    r.page.IdleTimerElapsed();
    r.page.ConnectClick(); // joining
    r.page.SendClick();
    // The leading "idle stop" is from the elapsed idle timer and the rest from the connect click.
    // Neither the sends nor the Enter key left an entry, and the input below is still there.
    EXPECT_EQ(r.w.log,
              (TLog{"idle stop", "create #1 tokyo", "deadline start", "connect 10.0.0.5:4000 #1"}));
    EXPECT_EQ(r.w.input, "안녕");
}

TEST(ChatPageLogicTest, SendsTheLineWithTheSelectorColour) {
    const struct {
        std::uint32_t colour;
        const char* input;
        const char* sent;
    } cases[] = {
        {0x0000FF, "안녕하세요", "send REQUEST_PUBLIC_MESSAGE|(나그네) 안녕하세요|255 #1"},
        {0xFFFFFF, " 흰 글씨 ", "send REQUEST_PUBLIC_MESSAGE|(나그네)  흰 글씨 |0 #1"},
        {0x0000FF, "###chatcount", "send REQUEST_CHAT_INFO #1"},
        {0x0000FF, " ###chatcount", "send REQUEST_PUBLIC_MESSAGE|(나그네)  ###chatcount|255 #1"},
    };
    for (const auto& c : cases) {
        TRig r;
        r.JoinRoom();
        r.w.colour = c.colour;
        r.SendLater(c.input);
        // A successful send clears the input and restarts the idle timer, in that order. The count
        // query counts as activity too.
        EXPECT_EQ(r.w.log, (TLog{c.sent, "clear input", "idle start"})) << c.input;
        r.ExpectLook(TChatPageState::Joined, c.input);
    }
}

TEST(ChatPageLogicTest, InputOfMoreThan70BytesIsKept) {
    TRig r;
    r.JoinRoom();
    r.SendLater(std::string(71, 'a'));
    EXPECT_EQ(r.w.log, TLog{"box 메세지 내용이 너무 큽니다.. 조금만 더 줄여 주세요.."});
    EXPECT_EQ(r.w.input, std::string(71, 'a'));
    // The refused line did not move the time: the next one goes at once.
    r.w.log.clear();
    r.w.input = std::string(70, 'a');
    // SendClick is called directly, because SendLater would move the clock by a second and hide a
    // refusal that had taken the time.
    r.page.SendClick();
    EXPECT_EQ(r.w.log.at(0),
              "send REQUEST_PUBLIC_MESSAGE|(나그네) " + std::string(70, 'a') + "|0 #1");
    EXPECT_EQ(r.w.input, "");
}

TEST(ChatPageLogicTest, SendsCloserThan300MsAreRefused) {
    TRig r;
    r.JoinRoom();
    const std::string tooFast = "line ♥ 너무 빨리 메세지를 입력할 수 없습니다. ♥|$00FF4A4A";
    // The gap is measured from the previous attempt, sent or refused, and its sign does not
    // matter. 10,699 is 299 ms after the refusal at 10,400 and fails; 10,999 is exactly 300 ms
    // later and passes. After the clock goes back to 10,500, the attempt at 10,300 is only 200 ms
    // away and is refused.
    const struct {
        std::int64_t at;
        bool sent;
    } attempts[] = {
        {10'000, true},                   // the first send always passes
        {10'200, false}, {10'400, false}, // the refused attempt moved the time
        {10'699, false}, {10'999, true},
        {10'500, true}, // a clock set back by 499 ms: far enough either way
        {10'300, false},
    };
    for (const auto& a : attempts) {
        r.w.log.clear();
        r.w.now = a.at;
        r.w.input = "하나";
        r.page.SendClick();
        if (a.sent) {
            EXPECT_EQ(r.w.log.at(0), "send REQUEST_PUBLIC_MESSAGE|(나그네) 하나|0 #1") << a.at;
        } else {
            EXPECT_EQ(r.w.log, TLog{tooFast}) << a.at;
            EXPECT_EQ(r.w.input, "하나") << a.at;
        }
    }
}

TEST(ChatPageLogicTest, EnterSendsANonBlankInput) {
    // Only a carriage return counts as Enter; a line feed does not. With a blank input the key is
    // passed on and nothing is sent, so the input stays as it was.
    const struct {
        char32_t key;
        const char* input;
        bool swallowed;
    } cases[] = {
        {U'\r', "안녕", true}, {U'\r', " \t ", false}, {U'\r', "", false},
        {U'a', "안녕", false}, {U'\n', "안녕", false},
    };
    for (const auto& c : cases) {
        TRig r;
        r.JoinRoom();
        r.w.now += 1000;
        r.w.input = c.input;
        EXPECT_EQ(r.page.InputKeyPress(c.key), c.swallowed) << c.input;
        if (c.swallowed) {
            EXPECT_EQ(r.w.log, (TLog{"send REQUEST_PUBLIC_MESSAGE|(나그네) 안녕|0 #1",
                                     "clear input", "idle start"}));
        } else {
            EXPECT_EQ(r.w.log, TLog{}) << c.input;
            EXPECT_EQ(r.w.input, c.input);
        }
    }
}

// The offending line itself never reaches the room: a notice in its place names the sender and the
// number of the warning. Three offences are warned about, and the fourth expels.
TEST(ChatPageLogicTest, BadWordsWarnThreeTimesThenExpel) {
    TRig r;
    r.JoinRoom();
    for (int offence = 1; offence <= 3; ++offence) {
        r.w.log.clear();
        r.SendLater("이 씨발놈");
        EXPECT_EQ(r.w.log, (TLog{"send REQUEST_PUBLIC_MESSAGE|▶ (나그네) 님께서 비속어 입력으로 " +
                                     std::to_string(offence) + " 회 경고를 받았습니다|$005353FF #1",
                                 "clear input", "idle start"}));
        EXPECT_EQ(r.page.BadWordCount(), offence);
    }
    r.w.log.clear();
    r.SendLater("자식");
    // The room is told first, while the connection still exists. Then comes the box, then the
    // usual leave, and the input is cleared last. The idle timer is not restarted, since the join
    // is over.
    EXPECT_EQ(r.w.log,
              Concat({"send REQUEST_PUBLIC_MESSAGE|▶ (나그네) 님께서 퇴장당하셨습니다|$005353FF #1",
                      "box ☞ 비속어 입력으로 인해 대화방에서 추방당하셨습니다~  -_-; ",
                      "disconnect #1", "release #1"},
                     Concat(kLeaveSteps, {"clear input"})));
    r.ExpectLook(TChatPageState::NotJoined, "expelled");
    EXPECT_EQ(r.page.BadWordCount(), 0);

    // A new join starts counting again.
    r.w.log.clear();
    r.JoinRoom();
    r.SendLater("미친");
    EXPECT_EQ(
        r.w.log.at(0),
        "send REQUEST_PUBLIC_MESSAGE|▶ (나그네) 님께서 비속어 입력으로 1 회 경고를 받았습니다|"
        "$005353FF #2");
}

TEST(ChatPageLogicTest, CountResetsWithEachJoin) {
    TRig r;
    r.JoinRoom();
    r.SendLater("병신");
    r.SendLater("병신");
    EXPECT_EQ(r.page.BadWordCount(), 2);
    // On a joined page this click leaves the room, so JoinRoom below starts a fresh join.
    r.page.ConnectClick(); // leave
    r.JoinRoom();
    EXPECT_EQ(r.page.BadWordCount(), 0);
}

// The search covers the line with its tag, so a nick containing a table word makes harmless text
// an offence. The count query carries no tag and passes, leaving the count at 1.
TEST(ChatPageLogicTest, ANickWithATableWordMakesEveryLineAnOffenceButTheCountQuery) {
    TRig r;
    r.w.nick = "미친개";
    r.JoinRoom();
    r.SendLater("안녕하세요");
    EXPECT_EQ(r.w.log.at(0), "send REQUEST_PUBLIC_MESSAGE|▶ (미친개) 님께서 비속어 입력으로 1 "
                             "회 경고를 받았습니다|$005353FF #1");
    r.w.log.clear();
    r.SendLater("###chatcount");
    EXPECT_EQ(r.w.log.at(0), "send REQUEST_CHAT_INFO #1");
    EXPECT_EQ(r.page.BadWordCount(), 1);
}

TEST(ChatPageLogicTest, ClearButtonClearsTheDisplay) {
    TRig r;
    r.JoinRoom();
    r.page.ClearClick();
    EXPECT_EQ(r.w.log, TLog{"clear display"});
    // Joining had put its two entry lines on the display, so an empty one shows that they were
    // removed.
    EXPECT_TRUE(r.w.display.empty());
    r.ExpectLook(TChatPageState::Joined, "cleared");
}

// The expulsion's box pumps messages: whatever ended the join meanwhile is the end of it.
TEST(ChatPageLogicTest, WhatHappensUnderTheExpulsionBoxIsNotUndone) {
    const struct {
        const char* name;
        std::function<void(TRig&)> meanwhile;
        TLog after; // after the box
        bool roomKept = false;
    } cases[] = {
        {"shutdown", [](TRig& r) { r.page.Shutdown(); },
         Concat({"disconnect #1", "release #1"}, kLeaveSteps)},
        {"server closes",
         [](TRig& r) { r.Report(TConnState::Closed); },
         {"disconnect #1", "release #1", "caption 미니채팅 접속..", "nick on", "idle stop",
          "line ♥ 대화방 연결이 끊어졌습니다. 다시 접속해 주세요. ♥|$00FF4A4A", "clear input"},
         true},
        {"idle timer", [](TRig& r) { r.page.IdleTimerElapsed(); },
         Concat(Concat({"idle stop", "disconnect #1", "release #1"}, kLeaveSteps),
                {"clear input"})},
    };
    for (const auto& c : cases) {
        TRig r;
        r.JoinRoom();
        // Three warnings first, so that the next offence is the one that opens the expulsion box.
        for (int i = 0; i < 3; ++i)
            r.SendLater("좆");
        r.w.log.clear();
        // The hook ends the join while the box is open. When the box returns, the page must notice
        // this and not leave a second time, so the expected logs hold one disconnect and one
        // release. After a shutdown even the clearing of the input is left out.
        r.w.duringMessage = [&r, &c] { c.meanwhile(r); };
        r.SendLater("좆");
        const TLog expected =
            Concat({"send REQUEST_PUBLIC_MESSAGE|▶ (나그네) 님께서 퇴장당하셨습니다|$005353FF #1",
                    "box ☞ 비속어 입력으로 인해 대화방에서 추방당하셨습니다~  -_-; "},
                   c.after);
        EXPECT_EQ(r.w.log, expected) << c.name;
        r.ExpectLook(TChatPageState::NotJoined, c.name, c.roomKept);
        EXPECT_EQ(r.w.connections.size(), 1u) << c.name; // no join started by the expulsion
    }
}

TEST(ChatPageLogicTest, ShutdownUnderOtherBoxesLeavesNothingToDo) {
    // The join's failure box: the page settled before it.
    {
        TRig r;
        r.page.ConnectClick();
        // Both calls come after the failed connection was released, so neither adds to the log and
        // the box stays its last entry.
        r.w.duringMessage = [&r] {
            r.page.Shutdown();
            r.page.ConnectionChanged();
        };
        r.Report(TConnState::Closed);
        EXPECT_EQ(r.w.log.back(), "box 채팅 서비스가 점검중입니다..");
        r.ExpectLook(TChatPageState::NotJoined, "failure box");
    }
    // The too-long box.
    {
        TRig r;
        r.JoinRoom();
        r.w.duringMessage = [&r] { r.page.Shutdown(); };
        r.SendLater(std::string(80, 'x'));
        // After the box returns the page does nothing more with the refused line; the entries that
        // follow it are the shutdown's own.
        EXPECT_EQ(r.w.log, Concat({"box 메세지 내용이 너무 큽니다.. 조금만 더 줄여 주세요..",
                                   "disconnect #1", "release #1"},
                                  kLeaveSteps));
        r.ExpectLook(TChatPageState::NotJoined, "too-long box");
    }
}

// A socket that fails while sending reports its close from inside the send.
TEST(ChatPageLogicTest, ConnectionClosingInsideASendIsReleasedAfterIt) {
    TRig r;
    r.JoinRoom();
    r.w.duringSend = [&r] {
        // The same two steps as Report, but run while SendCommand is still on the stack.
        r.Current().state = TConnState::Closed;
        r.page.ConnectionChanged();
    };
    r.SendLater("안녕");
    // The send is logged as soon as it begins, so the log alone would not reveal a release that
    // came too early; the fake's StillHeld check does. The input is still cleared, but the idle
    // timer is not started again.
    EXPECT_EQ(r.w.log, (TLog{"send REQUEST_PUBLIC_MESSAGE|(나그네) 안녕|0 #1", "disconnect #1",
                             "release #1", "caption 미니채팅 접속..", "nick on", "idle stop",
                             "line ♥ 대화방 연결이 끊어졌습니다. 다시 접속해 주세요. ♥|$00FF4A4A",
                             "clear input"}));
    r.ExpectLook(TChatPageState::NotJoined, "closed inside a send", true);
}

// A send that pumps messages (a window closing meanwhile) keeps its connection until it returns.
TEST(ChatPageLogicTest, ShutdownInsideASendReleasesTheConnectionAfterIt) {
    TRig r;
    r.JoinRoom();
    r.w.duringSend = [&r] { r.page.Shutdown(); };
    r.SendLater("안녕");
    // The shutdown disconnects and resets the controls at once, inside the send, and only the
    // release waits until the send has returned. In an ordinary leave the release comes before the
    // control steps.
    EXPECT_EQ(r.w.log, Concat({"send REQUEST_PUBLIC_MESSAGE|(나그네) 안녕|0 #1", "disconnect #1"},
                              Concat(kLeaveSteps, {"release #1"})));
    r.ExpectLook(TChatPageState::NotJoined, "shut down inside a send");
}

TEST(ChatPageLogicTest, ConnectionReportingInsideDisconnectIsHarmless) {
    TRig r;
    r.JoinRoom();
    // Switched on only after the join, so the report under test is the one from inside Disconnect.
    // The page must not take it for a close by the server: no second disconnect and no line about
    // a lost connection.
    r.w.reportsFromInside = true;
    r.page.ConnectClick();
    EXPECT_EQ(r.w.log, Concat({"disconnect #1", "release #1"}, kLeaveSteps));
    r.ExpectLook(TChatPageState::NotJoined, "reported inside disconnect");
}

// Every transition of the page, one after another, with the look after each.
TEST(ChatPageLogicTest, StateTableAfterEveryTransition) {
    // One rig serves all steps, so each starts from what the one before left behind, including the
    // panel.
    TRig r;
    const struct {
        const char* step;
        std::function<void(TRig&)> act;
        TChatPageState state;
        // Once the server has closed the room, the panel stays off through later attempts, even a
        // refused one, until a join succeeds. The next leave after that shows it again.
        bool roomKept = false;
    } steps[] = {
        {"connect", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::Joining},
        {"connected", [](TRig& t) { t.Report(TConnState::Connected); }, TChatPageState::Joined},
        {"send", [](TRig& t) { t.SendLater("안녕"); }, TChatPageState::Joined},
        {"leave", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::NotJoined},
        {"connect", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::Joining},
        {"refused", [](TRig& t) { t.Report(TConnState::Closed); }, TChatPageState::NotJoined},
        {"connect", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::Joining},
        {"deadline", [](TRig& t) { t.page.ConnectDeadlineElapsed(); }, TChatPageState::NotJoined},
        {"connect", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::Joining},
        {"connected", [](TRig& t) { t.Report(TConnState::Connected); }, TChatPageState::Joined},
        {"idle", [](TRig& t) { t.page.IdleTimerElapsed(); }, TChatPageState::NotJoined},
        {"connect", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::Joining},
        {"connected", [](TRig& t) { t.Report(TConnState::Connected); }, TChatPageState::Joined},
        {"server closes", [](TRig& t) { t.Report(TConnState::Closed); }, TChatPageState::NotJoined,
         true},
        {"connect", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::Joining, true},
        {"refused", [](TRig& t) { t.Report(TConnState::Closed); }, TChatPageState::NotJoined, true},
        {"connect", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::Joining, true},
        {"connected", [](TRig& t) { t.Report(TConnState::Connected); }, TChatPageState::Joined},
        {"expelled",
         [](TRig& t) {
             // Three warnings and then the expulsion; SendLater keeps the attempts far enough
             // apart for each to count.
             for (int i = 0; i < 4; ++i)
                 t.SendLater("지랄");
         },
         TChatPageState::NotJoined},
        {"connect", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::Joining},
        {"shutdown", [](TRig& t) { t.page.Shutdown(); }, TChatPageState::NotJoined},
        {"connect", [](TRig& t) { t.page.ConnectClick(); }, TChatPageState::Joining},
        {"connected", [](TRig& t) { t.Report(TConnState::Connected); }, TChatPageState::Joined},
        {"shutdown", [](TRig& t) { t.page.Shutdown(); }, TChatPageState::NotJoined},
    };
    r.ExpectLook(TChatPageState::NotJoined, "start");
    for (const auto& s : steps) {
        s.act(r);
        r.ExpectLook(s.state, s.step, s.roomKept);
    }
    // The table has nine "connect" steps, and each makes one connection, whether its join succeeds
    // or not.
    EXPECT_EQ(r.w.connections.size(), 9u);
}

} // namespace
} // namespace glimra
