// A burst of chat lines from the server against the same lines appended in one batch. A server
// thread of this process, on 127.0.0.1, sends 500 REPLY_PUBLIC_MESSAGE frames back to back to the
// chat connection, whose display is the real chat display in a window; a burst is timed from the
// server's first send until the last line is painted. Two bursts: one send per frame, as fast as
// the socket takes them, and all frames in one send. The floor: the same 500 lines appended to
// the same display inside one redraw pair, then painted. The three take turns, the one going
// first changing every round.
//   ChatBurstBench [rounds]     (default 5)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "chat/ChatCommands.h"
#include "chat/ChatFrame.h"
#include "chat/ChatSettings.h"
#include "chat/win/ChatDisplay.h"
#include "chat/win/ClassMiniChatClientComm.h"
#include "common/Cp949.h"
#include "common/win/Handles.h"
#include "support/win/TestForm.h"
#include "ChatBenchLines.h"

namespace glimra {
namespace {

constexpr int kLines = 500;
constexpr double kGoal = 3.0;
constexpr auto kDeadline = std::chrono::seconds(120);

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The display as the connection sees it, noting how far a burst has come: the lines shown, the
// batches they came in, and the moment the last one was painted.
class TWatchedDisplay : public TChatDisplayPort {
public:
    explicit TWatchedDisplay(TChatDisplay& display) : display_(display) {}

    void Reset() {
        lines_ = batches_ = depth_ = 0;
        done_.reset();
    }
    // Batches ended, each the pacing's tick over one received chunk.
    int Chunks() const { return batches_; }
    const std::optional<TClock::time_point>& Done() const { return done_; }

    void AppendChatLine(const std::string& line, const std::string& colourText) override {
        display_.AppendChatLine(line, colourText);
        ++lines_;
    }
    void BeginLines() override {
        ++depth_;
        display_.BeginLines();
    }
    void EndLines() override {
        display_.EndLines();
        if (--depth_ > 0)
            return;
        ++batches_;
        // The last line counts once it is on the screen; earlier batches paint when the message
        // loop comes to it, as in the program.
        if (lines_ == kLines && !done_) {
            UpdateWindow(display_.Control().Handle());
            done_ = TClock::now();
        }
    }

private:
    TChatDisplay& display_;
    int lines_ = 0;
    int batches_ = 0;
    int depth_ = 0;
    std::optional<TClock::time_point> done_;
};

class TUnexpectedNotices : public TChatNoticePort {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "unexpected notice: %s\n", text.c_str());
    }
};

// Each frame as the chat server relays a line: our header fields, the reply, the line and its
// colour, in code page 949.
std::vector<std::string> BurstFrames(const std::vector<TBenchChatLine>& lines) {
    std::vector<std::string> frames;
    for (const TBenchChatLine& line : lines) {
        const std::string text = Utf8ToCp949(line.text);
        const std::string data = JoinFields({kReplyPublicMessage, text, line.colourText});
        frames.push_back(BuildFrame(BuildCommandPayload("127.0.0.1", kDefaultChatToken, data)));
    }
    return frames;
}

// How the server hands the burst to its socket.
enum class TSending {
    kFramePerSend, // a server that writes each line as it comes: the client reads small chunks
    kOneSend,      // a server that gathers what is queued into one write, as the chat server does
};

// A one-client server on a thread of its own: each Burst() sends every frame.
class TBurstServer {
public:
    explicit TBurstServer(std::vector<std::string> frames)
        : frames_(std::move(frames)), whole_(Joined(frames_)),
          go_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          listener_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        if (!go_ || !listener_ ||
            bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(listener_.get(), 1) != 0 ||
            getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TBurstServer() {
        stop_ = true;
        SetEvent(go_.get());
        // Ends an accept still waiting, when the client never came.
        listener_.reset();
        thread_.join();
    }
    TBurstServer(const TBurstServer&) = delete;
    TBurstServer& operator=(const TBurstServer&) = delete;

    std::uint16_t Port() const { return port_; }
    void Burst(TSending sending) {
        sending_ = sending;
        firstSend_ = lastSent_ = 0;
        SetEvent(go_.get());
    }
    // The moment of the last burst's first send; nothing until it happened.
    std::optional<TClock::time_point> FirstSend() const { return Moment(firstSend_); }
    // The moment its last byte was handed to the socket.
    std::optional<TClock::time_point> LastSent() const { return Moment(lastSent_); }

private:
    static std::optional<TClock::time_point> Moment(const std::atomic<TClock::rep>& at) {
        const TClock::rep ticks = at.load();
        if (ticks == 0)
            return std::nullopt;
        return TClock::time_point(TClock::duration(ticks));
    }

    void Serve() {
        const TSocketHolder client(accept(listener_.get(), nullptr, nullptr));
        if (!client)
            return;
        while (WaitForSingleObject(go_.get(), INFINITE) == WAIT_OBJECT_0 && !stop_) {
            firstSend_ = TClock::now().time_since_epoch().count();
            if (sending_ == TSending::kOneSend) {
                SendAll(client.get(), whole_);
            } else {
                for (const std::string& frame : frames_)
                    if (!SendAll(client.get(), frame))
                        break;
            }
            lastSent_ = TClock::now().time_since_epoch().count();
        }
    }
    static std::string Joined(const std::vector<std::string>& frames) {
        std::string whole;
        for (const std::string& frame : frames)
            whole += frame;
        return whole;
    }
    static bool SendAll(SOCKET to, const std::string& bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            const int n = send(to, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    TWinsockStartup winsock_;
    std::vector<std::string> frames_;
    std::string whole_;
    std::atomic<TSending> sending_{TSending::kFramePerSend};
    TKernelHandle go_;
    TSocketHolder listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<TClock::rep> firstSend_{0};
    std::atomic<TClock::rep> lastSent_{0};
    std::thread thread_;
};

// Runs the message loop until done() or the deadline; false at the deadline.
template <class Done> bool PumpUntil(Done done) {
    const auto deadline = TClock::now() + kDeadline;
    std::optional<int> quitCode;
    while (!done()) {
        if (TClock::now() >= deadline)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (!ProcessPendingMessages(quitCode))
            return false;
    }
    return true;
}

// Paints what is due, as the message loop would once the handler has returned.
void PaintAll(HWND window) {
    UpdateWindow(window);
    std::optional<int> quitCode;
    ProcessPendingMessages(quitCode);
}

struct TBurstResult {
    double ms;
    double sendingMs; // from the first send until the last byte was handed over
    int chunks;
};

std::optional<TBurstResult> TimeBurst(TBurstServer& server, TWatchedDisplay& watched,
                                      TSending sending) {
    watched.Reset();
    server.Burst(sending);
    // The server thread notes its last send just after the client may have shown the last line.
    if (!PumpUntil([&] { return watched.Done() && server.LastSent(); }))
        return std::nullopt;
    const TClock::time_point first = *server.FirstSend();
    return TBurstResult{Ms(*watched.Done() - first), Ms(*server.LastSent() - first),
                        watched.Chunks()};
}

double TimeOneBatch(TChatDisplay& display, const std::vector<TBenchChatLine>& lines) {
    const auto start = TClock::now();
    display.BeginLines();
    for (const TBenchChatLine& line : lines)
        display.AppendChatLine(line.text, line.colourText);
    display.EndLines();
    UpdateWindow(display.Control().Handle());
    return Ms(TClock::now() - start);
}

// One way of getting the lines on the display, with its times and chunk counts over the rounds.
struct TArm {
    const char* label;
    std::optional<TSending> sending; // none: the floor, appended directly
    std::vector<double> ms;
    std::vector<double> sendingMs;
    std::vector<int> chunks;
};

void PrintArm(const TArm& arm, double floorMs) {
    const double ms = Median(arm.ms);
    std::printf("  %-44s %8.1f ms", arm.label, ms);
    if (!arm.sending) {
        std::printf("\n");
        return;
    }
    const auto [fewest, most] = std::minmax_element(arm.chunks.begin(), arm.chunks.end());
    std::printf("  %5.2f x  (%d to %d received chunks; the sends took %.1f ms)\n", ms / floorMs,
                *fewest, *most, Median(arm.sendingMs));
}

int Run(int rounds) {
    const std::vector<TBenchChatLine> lines = BenchChatLines(kLines);
    test::TTestForm host{L"TGlimraChatBurstBench", "chat burst bench", 376, 280};
    TChatDisplay display(host, 1, TRect96{8, 8, 360, 260}, nullptr);
    TWatchedDisplay watched(display);
    TUnexpectedNotices notices;
    TBurstServer server(BurstFrames(lines));
    TMiniChatClientComm comm(std::string(kDefaultChatToken), watched, notices);
    comm.Connect("127.0.0.1", server.Port());
    if (!PumpUntil([&] { return comm.ConnState() != TConnState::Connecting; }) ||
        comm.ConnState() != TConnState::Connected) {
        std::fputs("the connection to the bench's own server failed\n", stderr);
        return 1;
    }

    std::vector<TArm> arms{
        {"(a) burst, one send per frame", TSending::kFramePerSend, {}, {}, {}},
        {"(b) burst, all frames in one send", TSending::kOneSend, {}, {}, {}},
        {"(c) floor: appended directly in one redraw", std::nullopt, {}, {}, {}},
    };
    // The arm going first changes every round, so that the machine's load falls on all alike.
    for (int round = 0; round < rounds; ++round) {
        for (size_t step = 0; step < arms.size(); ++step) {
            TArm& arm = arms[(step + static_cast<size_t>(round)) % arms.size()];
            display.Clear();
            PaintAll(host.Handle());
            if (!arm.sending) {
                arm.ms.push_back(TimeOneBatch(display, lines));
                continue;
            }
            const std::optional<TBurstResult> burst = TimeBurst(server, watched, *arm.sending);
            if (!burst) {
                std::fputs("the burst did not arrive\n", stderr);
                return 1;
            }
            arm.ms.push_back(burst->ms);
            arm.sendingMs.push_back(burst->sendingMs);
            arm.chunks.push_back(burst->chunks);
        }
    }
    const double floorMs = Median(arms.back().ms);
    std::printf("%d chat lines, 300-row clear, scroll to the bottom; a burst from the server's "
                "first send until the last line is painted (median of %d rounds; ratio to "
                "(c))\n",
                kLines, rounds);
    for (const TArm& arm : arms)
        PrintArm(arm, floorMs);
    const double ratio = Median(arms.front().ms) / floorMs;
    std::printf("goal (a) <= %.1f x (c): %s (%.2f x)\n", kGoal, ratio <= kGoal ? "met" : "NOT met",
                ratio);
    return 0;
}

} // namespace
} // namespace glimra

int wmain(int argc, wchar_t** argv) {
    const int rounds =
        argc > 1 ? std::max(1, static_cast<int>(std::wcstol(argv[1], nullptr, 10))) : 5;
    try {
        return glimra::Run(rounds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
