#include "chat/win/ClassMiniChatClientComm.h"

#include <chrono>
#include <utility>

#include "chat/ChatFrame.h"
#include "platform/ErrorGuard.h"
#include "platform/Window.h"

namespace glimra {

namespace {
constexpr UINT_PTR kPacingTimerId = 1;
// As fast as the system's timer goes; the real rate is its granularity (10 ms or so).
constexpr UINT kPacingIntervalMs = 1;
// The next tick, asked for at once when nothing waits for the thread: a burst that arrives in
// a hundred small reads would otherwise wait a timer period for each of them. It is posted as
// a timer message of its own id, so that whatever holds back timer messages holds it back too.
constexpr UINT_PTR kTickNowId = 2;
// After such ticks for this long the timer takes the next one, so that the display paints and
// the program's other timers (the mouse corner's among them) run now and then during a flood:
// paints and timers are due only when no posted message waits.
constexpr auto kTicksNowBeforePaint = std::chrono::milliseconds(40);
// One tick's slice of chat work; the user's input and the hotkey end it sooner.
constexpr auto kSliceLength = std::chrono::milliseconds(4);
// What ends a slice at once, and what keeps the next tick from being asked for at once: the
// keyboard, the mouse and the hotkey go before any chat work.
constexpr UINT kUserWaiting = QS_INPUT | QS_HOTKEY;

bool UserWaiting() {
    return HIWORD(GetQueueStatus(kUserWaiting)) != 0;
}

// The notices of a payload handled inside a chunk's batch of lines. While a modal notice is up
// the display paints again (it would keep the picture of whatever covered it), and the rest of
// the chunk is batched anew once the notice has closed.
class TNoticesBetweenBatches final : public TChatNoticePort {
public:
    TNoticesBetweenBatches(TChatDisplayPort& display, TChatNoticePort& notices)
        : display_(display), notices_(notices) {}

    void ShowMessage(const std::string& text) override {
        display_.EndLines();
        const TResume resume{display_};
        notices_.ShowMessage(text);
    }

private:
    struct TResume {
        TChatDisplayPort& display;
        ~TResume() { display.BeginLines(); }
    };
    TChatDisplayPort& display_;
    TChatNoticePort& notices_;
};
} // namespace

// The regulation's timer: a window timer on a message-only window of its own. The tick may
// destroy the connection object, this timer and its window with it (a leave from inside a modal
// notice of the payload handler), so nothing of this object is touched after the tick.
class TMiniChatClientComm::TPacingWindowTimer : public TPacingTimer, private TWindow {
public:
    TPacingWindowTimer() {
        TCreateParams params;
        params.className = L"TGlimraChatPacing";
        params.style = 0;
        params.owner = HWND_MESSAGE; // the parent argument: a message-only window
        Create(params);
    }
    ~TPacingWindowTimer() override { SetRunning(false); }

    void Drive(TCommRegulation& regulation, TChatDisplayPort& display) noexcept {
        regulation_ = &regulation;
        display_ = &display;
    }

    bool SliceOver() override {
        return std::chrono::steady_clock::now() - sliceStart_ >= kSliceLength || UserWaiting();
    }

    void SetRunning(bool on) override {
        if (on == running_ || !Handle())
            return;
        running_ = on;
        if (on) {
            SetTimer(Handle(), kPacingTimerId, kPacingIntervalMs, nullptr);
            AskForTickNow();
        } else {
            KillTimer(Handle(), kPacingTimerId);
        }
    }

private:
    // Still one slice per tick, in order: only the wait between ticks is shorter. Typed keys,
    // clicks and the hotkey go first (the timer's tick comes after them), and so does a paint
    // now and then.
    void AskForTickNow() {
        if (tickNowPosted_ || UserWaiting())
            return;
        if (std::chrono::steady_clock::now() - lastTimerTick_ >= kTicksNowBeforePaint)
            return;
        tickNowPosted_ = PostMessageW(Handle(), WM_TIMER, kTickNowId, 0) != FALSE;
    }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_TIMER || (wParam != kPacingTimerId && wParam != kTickNowId))
            return TWindow::HandleMessage(message, wParam, lParam);
        if (wParam == kTickNowId)
            tickNowPosted_ = false;
        else
            lastTimerTick_ = std::chrono::steady_clock::now();
        // A tick already queued when the timer went off is no tick.
        if (running_ && regulation_) {
            TCommRegulation* regulation = regulation_;
            sliceStart_ = std::chrono::steady_clock::now();
            // The display is the page's and outlives the tick, whatever the tick does to us.
            const TLineBatch batch(*display_);
            regulation->Tick();
        }
        return 0;
    }

    // The lines of one chunk are painted together; the end comes however the tick ends.
    class TLineBatch {
    public:
        explicit TLineBatch(TChatDisplayPort& display) : display_(display) {
            display_.BeginLines();
        }
        ~TLineBatch() { display_.EndLines(); }
        TLineBatch(const TLineBatch&) = delete;
        TLineBatch& operator=(const TLineBatch&) = delete;

    private:
        TChatDisplayPort& display_;
    };

    TCommRegulation* regulation_ = nullptr;
    TChatDisplayPort* display_ = nullptr;
    bool running_ = false;
    bool tickNowPosted_ = false;
    // The timer's own last tick: ticks asked for at once follow it for a while.
    std::chrono::steady_clock::time_point lastTimerTick_;
    std::chrono::steady_clock::time_point sliceStart_;
};

TMiniChatClientComm::TMiniChatClientComm(std::string token, TChatDisplayPort& display,
                                         TChatNoticePort& notices)
    : token_(std::move(token)), timer_(std::make_unique<TPacingWindowTimer>()) {
    // The delivery holds the ports, not this object: it may outlive this object by the rest of
    // a modal notice.
    regulation_ =
        std::make_unique<TCommRegulation>(*timer_, [&display, &notices](std::string_view payload) {
            // The pacing must go on whatever one payload does; the error policy notes it.
            RunGuarded(
                [&] {
                    TNoticesBetweenBatches batchedNotices(display, notices);
                    HandleChatPacket(payload, display, batchedNotices);
                },
                [] { return std::string("chat payload handler"); });
        });
    timer_->Drive(*regulation_, display);
    regulation_->OnRoom = [this] { RoomForBytes(); };
    socket_ = std::make_unique<TClientSocket>();
    socket_->OnConnect = [this] { SocketConnected(); };
    socket_->OnDisconnect = [this] { SocketClosed(); };
    socket_->OnError = [this](int) { SocketClosed(); };
    socket_->OnRead = [this] { SocketRead(); };
}

TMiniChatClientComm::~TMiniChatClientComm() {
    // No more reads first; then the regulation, which may be inside a tick further up the stack
    // and switches its timer off while that still exists; the timer's window last.
    socket_.reset();
    regulation_.reset();
    timer_.reset();
}

void TMiniChatClientComm::Connect(const std::string& address, std::uint16_t port) noexcept {
    if (state_ != TConnState::Connecting)
        return;
    try {
        socket_->Open(address, port);
    } catch (...) {
        // The join waiting on us sees a failed attempt; it says so itself.
        socket_->Close();
        state_ = TConnState::Closed;
        TellStateChanged();
    }
}

void TMiniChatClientComm::Disconnect() noexcept {
    const bool moved = state_ != TConnState::Closed;
    socket_->Close();
    state_ = TConnState::Closed;
    if (moved)
        TellStateChanged();
}

void TMiniChatClientComm::SendFrame(std::string_view payload) {
    if (state_ != TConnState::Connected)
        return;
    socket_->SendBytes(BuildFrame(payload));
}

void TMiniChatClientComm::SendCommand(std::string_view data) {
    if (state_ != TConnState::Connected)
        return;
    SendFrame(BuildCommandPayload(localAddress_, token_, data));
}

void TMiniChatClientComm::SocketConnected() {
    if (state_ != TConnState::Connecting)
        return;
    state_ = TConnState::Connected;
    localAddress_ = socket_->LocalAddress();
    TellStateChanged();
}

// A refused or broken connection and a peer that closed end alike, once every line that
// arrived before the end has been shown.
void TMiniChatClientComm::SocketClosed() {
    socket_->Close();
    socketEnded_ = true;
    if (regulation_->QueuedBytes() == 0)
        Close();
}

void TMiniChatClientComm::Close() {
    const bool moved = state_ != TConnState::Closed;
    state_ = TConnState::Closed;
    if (moved)
        TellStateChanged();
}

// Reads only as much as the pacing takes: the rest waits in the system, and the room, which
// cannot send more than that holds, sees a slow reader.
void TMiniChatClientComm::SocketRead() {
    const std::size_t room = regulation_->RoomForBytes();
    readWaiting_ = room == 0;
    if (readWaiting_)
        return;
    std::string chunk = socket_->ReceiveAvailable(room);
    if (!chunk.empty())
        regulation_->Enqueue(std::move(chunk), socket_->RemoteAddress());
}

// The pacing has handled enough to take more: a read left waiting goes on, and once everything
// has been shown a connection that ended is Closed.
void TMiniChatClientComm::RoomForBytes() {
    if (socketEnded_) {
        if (regulation_->QueuedBytes() == 0)
            Close();
        return;
    }
    if (readWaiting_)
        SocketRead();
}

void TMiniChatClientComm::TellStateChanged() {
    if (!OnStateChanged)
        return;
    // The handler may destroy this object, and itself with it. Its errors stop here: Connect
    // and Disconnect promise to throw nothing.
    const std::function<void()> tell = OnStateChanged;
    RunGuarded(tell, [] { return std::string("chat connection state handler"); });
}

} // namespace glimra
