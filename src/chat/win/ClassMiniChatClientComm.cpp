#include "chat/win/ClassMiniChatClientComm.h"

#include <utility>

#include "chat/ChatFrame.h"
#include "platform/ErrorGuard.h"
#include "platform/Window.h"

namespace glimra {

namespace {
constexpr UINT_PTR kPacingTimerId = 1;
// As fast as the system's timer goes; the real rate is its granularity (10 ms or so).
constexpr UINT kPacingIntervalMs = 1;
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

    void Drive(TCommRegulation& regulation) noexcept { regulation_ = &regulation; }

    void SetRunning(bool on) override {
        if (on == running_ || !Handle())
            return;
        running_ = on;
        if (on)
            SetTimer(Handle(), kPacingTimerId, kPacingIntervalMs, nullptr);
        else
            KillTimer(Handle(), kPacingTimerId);
    }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_TIMER || wParam != kPacingTimerId)
            return TWindow::HandleMessage(message, wParam, lParam);
        // A tick already queued when the timer went off is no tick.
        if (running_ && regulation_) {
            TCommRegulation* regulation = regulation_;
            regulation->Tick();
        }
        return 0;
    }

    TCommRegulation* regulation_ = nullptr;
    bool running_ = false;
};

TMiniChatClientComm::TMiniChatClientComm(std::string token, TChatDisplayPort& display,
                                         TChatNoticePort& notices)
    : token_(std::move(token)), timer_(std::make_unique<TPacingWindowTimer>()) {
    // The delivery holds the ports, not this object: it may outlive this object by the rest of
    // a modal notice.
    regulation_ =
        std::make_unique<TCommRegulation>(*timer_, [&display, &notices](std::string_view payload) {
            // The pacing must go on whatever one payload does; the error policy notes it.
            RunGuarded([&] { HandleChatPacket(payload, display, notices); },
                       [] { return std::string("chat payload handler"); });
        });
    timer_->Drive(*regulation_);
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
    }
}

void TMiniChatClientComm::Disconnect() noexcept {
    socket_->Close();
    state_ = TConnState::Closed;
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
}

// A refused or broken connection and a peer that closed end alike, and nobody is told.
void TMiniChatClientComm::SocketClosed() {
    socket_->Close();
    state_ = TConnState::Closed;
}

void TMiniChatClientComm::SocketRead() {
    std::string chunk = socket_->ReceiveAvailable();
    if (!chunk.empty())
        regulation_->Enqueue(std::move(chunk), socket_->RemoteAddress());
}

} // namespace glimra
