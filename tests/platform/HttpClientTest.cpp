#include "LoopbackHttpServer.h"

#include "platform/HttpClient.h"
#include "common/win/Handles.h"
#include "support/win/MessageWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace glimra {
namespace {

using test::TLoopbackHttpServer;
using namespace std::chrono_literals;

// Short enough that a stalled server costs the test a second, long enough for loopback.
const THttpTimeouts QuickTimeouts{5000ms, 1000ms};

std::optional<THttpError> GetError(const std::string& url, THttpWait wait = THttpWait::kBlock) {
    try {
        HttpGet(url, QuickTimeouts, wait);
    } catch (const THttpError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(HttpGetTest, ReturnsTheBody) {
    // Larger than one read, with every byte value, so a lost or reordered piece shows.
    std::string body;
    for (int i = 0; i < 300000; ++i)
        body += static_cast<char>((i * 7 + i / 256) & 0xFF);
    TLoopbackHttpServer server(body);
    for (THttpWait wait : {THttpWait::kBlock, THttpWait::kPumpMessages})
        EXPECT_EQ(HttpGet(server.Url("/ok/version.ini"), QuickTimeouts, wait), body);
}

TEST(HttpGetTest, EmptyBodyIsAnAnswer) {
    TLoopbackHttpServer server("");
    EXPECT_EQ(HttpGet(server.Url("/ok/empty"), QuickTimeouts), "");
}

TEST(HttpGetTest, FailuresThrowWithTheStatus) {
    TLoopbackHttpServer server("body");
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::RefusingPort()) + "/ok/x";
    struct TCase {
        std::string url;
        unsigned status;
    };
    const TCase cases[] = {
        {server.Url("/missing/version.ini"), 404},
        {server.Url("/error/version.ini"), 500},
        {refused, 0},
        // Announced more than it sent: an answer came, so its status stays known.
        {server.Url("/truncated/version.ini"), 200},
        {"http://127.0.0.1:0/", 0},
    };
    for (const TCase& c : cases) {
        const std::optional<THttpError> error = GetError(c.url);
        ASSERT_TRUE(error) << c.url;
        EXPECT_EQ(error->Status(), c.status) << c.url << ": " << error->what();
    }
}

// Headers and part of the body, then nothing: the stall time-out ends the wait, where a
// synchronous read would wait for the server to close.
TEST(HttpGetTest, StalledAnswerTimesOut) {
    TLoopbackHttpServer server("");
    for (THttpWait wait : {THttpWait::kBlock, THttpWait::kPumpMessages}) {
        const std::optional<THttpError> error = GetError(server.Url("/stalled/x"), wait);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Status(), 200u) << error->what();
    }
}

// Connected, request taken, no answer at all.
TEST(HttpGetTest, SilentServerTimesOut) {
    TLoopbackHttpServer server("");
    const std::optional<THttpError> error = GetError(server.Url("/silent/x"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Status(), 0u) << error->what();
}

std::optional<THttpError> BoundedGetError(const std::string& url, const THttpLimits& limits) {
    try {
        HttpGet(url, QuickTimeouts, THttpWait::kBlock, limits);
    } catch (const THttpError& error) {
        return error;
    }
    return std::nullopt;
}

// Whatever the server does, the request ends, having kept no more than its cap: a body without
// end, an announced length beyond the cap, a byte at a time for ever (each one a sign of life
// that resets the stall time-out, but not the whole request's deadline), a redirect to itself,
// one to another scheme.
TEST(HttpGetTest, HostileAnswersEndTheRequestWithTheirReason) {
    TLoopbackHttpServer server("fine");
    THttpLimits limits;
    limits.maxBytes = 100000;
    limits.whole = 1500ms;
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/endless/version.ini", "the body goes on past the 100000 bytes allowed"},
        {"/huge/version.ini", "announces 1000000000000000 bytes, more than the 100000"},
        {"/drip/version.ini", "not done within the 1500 ms the whole request may take"},
        {"/loop/version.ini", "more than 5 redirects"},
        {"/hop/5/version.ini", "more than 5 redirects"}, // six: one too many
        {"/scheme/version.ini", "not an http or https address"},
    };
    for (const auto& c : cases) {
        const int before = server.Requests();
        const std::optional<THttpError> error = BoundedGetError(server.Url(c.path), limits);
        ASSERT_TRUE(error) << c.path;
        EXPECT_NE(std::string(error->what()).find(c.reason), std::string::npos)
            << c.path << ": " << error->what();
        EXPECT_LE(server.Requests() - before, 6) << c.path;
    }
}

// Five redirects, and a body of exactly the cap.
TEST(HttpGetTest, AFewRedirectsAndABodyUpToTheCapAreFine) {
    TLoopbackHttpServer server(std::string(1000, 'b'));
    THttpLimits limits;
    limits.maxBytes = 1000;
    EXPECT_EQ(HttpGet(server.Url("/hop/4/x"), QuickTimeouts, THttpWait::kBlock, limits),
              server.Body());
    limits.maxBytes = 999;
    EXPECT_TRUE(BoundedGetError(server.Url("/ok/x"), limits));
}

// The download window's close reaches a request that waits with the messages turning.
TEST(HttpGetTest, ACancelEndsAPumpingWait) {
    TLoopbackHttpServer server("");
    bool cancel = false;
    test::TMessageWindow window{L"GlimraHttpCancelWindow"};
    window.OnMessage = [&](UINT message, WPARAM) { cancel = cancel || message == WM_TIMER; };
    SetTimer(window.Handle(), 1, 100, nullptr);
    THttpStream stream;
    stream.sink = [](std::string_view) {};
    stream.cancelled = [&] { return cancel; };
    try {
        HttpGetInto(server.Url("/stalled/x"), {5000ms, 30000ms}, THttpWait::kPumpMessages, {},
                    stream);
        ADD_FAILURE() << "no error";
    } catch (const THttpError& error) {
        EXPECT_NE(std::string(error.what()).find("cancelled"), std::string::npos) << error.what();
    }
    KillTimer(window.Handle(), 1);
}

// A window that counts what reaches it.
class TCountingWindow {
public:
    static constexpr UINT Ping = WM_APP + 7;

    TCountingWindow() {
        window_.OnMessage = [this](UINT message, WPARAM) {
            pings += message == Ping;
            ticks += message == WM_TIMER;
        };
    }
    HWND Handle() const noexcept { return window_.Handle(); }
    int pings = 0;
    int ticks = 0;

private:
    test::TMessageWindow window_{L"GlimraHttpTestWindow"};
};

void DropMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// The usage ping waits for a silent server with the program's windows still working.
TEST(HttpGetTest, PumpingWaitProcessesMessagesAndTimers) {
    TLoopbackHttpServer server("");
    TCountingWindow window;
    PostMessageW(window.Handle(), TCountingWindow::Ping, 0, 0);
    SetTimer(window.Handle(), 1, 50, nullptr);
    EXPECT_TRUE(GetError(server.Url("/silent/x"), THttpWait::kPumpMessages));
    KillTimer(window.Handle(), 1);
    EXPECT_EQ(window.pings, 1);
    EXPECT_GT(window.ticks, 0);
    DropMessages();
}

TEST(HttpGetTest, BlockingWaitLeavesMessagesQueued) {
    TLoopbackHttpServer server("");
    TCountingWindow window;
    PostMessageW(window.Handle(), TCountingWindow::Ping, 0, 0);
    EXPECT_TRUE(GetError(server.Url("/silent/x"), THttpWait::kBlock));
    EXPECT_EQ(window.pings, 0);
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, window.Handle(), TCountingWindow::Ping,
                             TCountingWindow::Ping, PM_REMOVE));
}

// A quit message met while pumping belongs to the program's own loop: it is there afterwards.
TEST(HttpGetTest, QuitMessageSurvivesThePumpingWait) {
    TLoopbackHttpServer server("abc");
    PostQuitMessage(3);
    EXPECT_EQ(HttpGet(server.Url("/slow/x"), QuickTimeouts, THttpWait::kPumpMessages), "abc");
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

// A request walked away from stays with WinINet until its server lets go; only then may the
// process take its usual exit, which would otherwise kill a thread inside WinINet and wait for
// ever on a lock it held.
TEST(HttpGetTest, AnAbandonedRequestIsLetGoWhenItsServerLetsGo) {
    {
        TLoopbackHttpServer server("");
        EXPECT_TRUE(GetError(server.Url("/stalled/x")));
        EXPECT_FALSE(AwaitAbandonedRequests(0ms));
    }
    EXPECT_TRUE(AwaitAbandonedRequests(60000ms));
}

// The child of the test below, run before any test when the variable is set: a process that
// ends while its server still holds a request.
constexpr const wchar_t* kEndChildVariable = L"GLIMRA_HTTP_END_CHILD";
[[maybe_unused]] const bool kIsEndChild = [] {
    if (GetEnvironmentVariableW(kEndChildVariable, nullptr, 0) == 0)
        return false;
    TLoopbackHttpServer server("");
    GetError(server.Url("/stalled/x"));
    EndProcessAfterRequests(7, 500ms);
}();

TEST(HttpGetTest, AProgramEndsWithItsCodeWhileAServerStillHoldsARequest) {
    wchar_t exe[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=None";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableW(kEndChildVariable, L"1");
    const BOOL created = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kEndChildVariable, nullptr);
    ASSERT_TRUE(created);
    TKernelHandle thread(process.hThread), handle(process.hProcess);
    // Generous: a child that hangs at its end never ends at all.
    const DWORD waited = WaitForSingleObject(handle.get(), 60000);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(handle.get(), 1);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(handle.get(), &code));
    EXPECT_EQ(code, 7u);
}

} // namespace
} // namespace glimra
