/*
 * Runs a chat server on a thread of the test's process and checks the order of the lines its
 * clients saw. Log lines pass from the server to the waiting test through a mutex and a condition
 * variable. The loop's thread starts last and is joined before the server and its bridge are
 * destroyed.
 */
#include "TestServer.h"

namespace glimra::test {

TServerOptions FastOptions() {
    TServerOptions options;
    // Port 0 lets the system choose; the constructor reads back the port it got.
    options.listen = {"127.0.0.1", 0};
    options.limits.linesPerSecond = 1e6;
    options.limits.lineBurst = 1e6;
    return options;
}

testing::AssertionResult OneOrder(const std::vector<std::vector<std::string>>& seen,
                                  const std::vector<std::vector<std::string>>& sentBySender) {
    for (std::size_t i = 1; i < seen.size(); ++i) {
        if (seen[i] != seen[0])
            return testing::AssertionFailure()
                   << "client " << i << " saw " << testing::PrintToString(seen[i])
                   << " but client 0 saw " << testing::PrintToString(seen[0]);
    }
    // The index of each sender's next expected line. With {a, b} and {c} sent, a c b passes, while
    // b a c fails at once because the first sender's next line is still a.
    std::vector<std::size_t> next(sentBySender.size(), 0);
    for (const std::string& line : seen.at(0)) {
        bool found = false;
        for (std::size_t sender = 0; sender < sentBySender.size() && !found; ++sender) {
            const auto& lines = sentBySender[sender];
            if (next[sender] < lines.size() && lines[next[sender]] == line) {
                ++next[sender];
                found = true;
            }
        }
        if (!found)
            return testing::AssertionFailure() << "\"" << line << "\" is out of order or unknown";
    }
    // Lines lost for every client alike pass the checks above; they show here as an index short of
    // the end.
    for (std::size_t sender = 0; sender < sentBySender.size(); ++sender) {
        if (next[sender] != sentBySender[sender].size())
            return testing::AssertionFailure() << "lines of sender " << sender << " missing";
    }
    return testing::AssertionSuccess();
}

TTestServer::TTestServer(TServerOptions options, TMakeBridge makeBridge) {
    TLogSink log = [this](const std::string& line) { Log(line); };
    // The bridge comes before the server, which is given a reference to it.
    bridge_ = makeBridge ? makeBridge(io_, log) : std::make_unique<TLocalRoom>();
    server_ = std::make_unique<TChatServer>(io_, std::move(options), *bridge_, log);
    server_->Start();
    port_ = server_->LocalEndpoint().port();
    loop_ = std::thread([this] { io_.run(); });
}

TTestServer::~TTestServer() {
    if (loop_.joinable()) {
        // Posted so that Stop runs on the loop's thread, not beside its handlers. After Abandon
        // the thread is no longer joinable and this is skipped.
        asio::post(io_, [this] { server_->Stop(); });
        loop_.join();
    }
}

void TTestServer::Abandon() {
    io_.stop();
    // No handler may still be running when the server goes, and the server goes before the bridge
    // it refers to.
    loop_.join();
    server_.reset();
    bridge_.reset();
}

void TTestServer::Log(const std::string& line) {
    const std::lock_guard lock(mutex_);
    log_.push_back(line);
    logged_.notify_all();
}

bool TTestServer::WaitForLog(std::string_view text, TDeadline deadline, std::size_t times) {
    std::unique_lock lock(mutex_);
    // Counts over the whole log each time, so lines written before the call count too, and a
    // second occurrence needs times = 2.
    return logged_.wait_until(lock, deadline, [&] {
        std::size_t found = 0;
        for (const std::string& line : log_) {
            if (line.find(text) != std::string::npos)
                ++found;
        }
        return found >= times;
    });
}

std::vector<std::string> TTestServer::LogLines() const {
    const std::lock_guard lock(mutex_);
    return log_;
}

} // namespace glimra::test
