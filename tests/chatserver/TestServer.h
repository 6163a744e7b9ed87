#pragma once
// The chat server in the test's own process, on its own thread with its own event loop, as the
// program runs it; its log lines are kept for the test to wait on.
#include <asio.hpp>
#include <gtest/gtest.h>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ChatTestClient.h"
#include "chatserver/ChatServer.h"
#include "chatserver/RoomBridge.h"
#include "chatserver/ServerOptions.h"

namespace glimra::test {

// Options for tests: any free port, and limits that let a test send as fast as it likes.
TServerOptions FastOptions();

// Every client saw the same lines in the same order, and that order holds every sender's lines,
// each sender's in the order it sent them, and nothing else.
testing::AssertionResult OneOrder(const std::vector<std::vector<std::string>>& seen,
                                  const std::vector<std::vector<std::string>>& sentBySender);

class TTestServer {
public:
    using TMakeBridge = std::function<std::unique_ptr<TRoomBridge>(asio::io_context&, TLogSink)>;

    explicit TTestServer(TServerOptions options, TMakeBridge makeBridge = {});
    // Stops the server as Ctrl-C does and waits for its loop to end.
    ~TTestServer();

    std::uint16_t Port() const noexcept { return port_; }
    // Ends the loop without a goodbye to anyone, as if the process had died.
    void Abandon();
    // Runs the function on the server's loop and returns its result.
    template <class TFunction> auto OnLoop(TFunction function) {
        std::packaged_task<decltype(function())()> task(std::move(function));
        auto result = task.get_future();
        asio::post(io_, [&task] { task(); });
        return result.get();
    }
    // True once the given number of log lines holding the text have been written.
    bool WaitForLog(std::string_view text, TDeadline deadline, std::size_t times = 1);
    std::vector<std::string> LogLines() const;

private:
    void Log(const std::string& line);

    asio::io_context io_;
    mutable std::mutex mutex_;
    std::condition_variable logged_;
    std::vector<std::string> log_;
    std::unique_ptr<TRoomBridge> bridge_;
    std::unique_ptr<TChatServer> server_;
    std::uint16_t port_ = 0;
    std::thread loop_;
};

} // namespace glimra::test
