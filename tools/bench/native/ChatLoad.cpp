// Load for a chat server: many clients on one Asio loop, a few of them sending chat lines, and
// the count of lines delivered to all clients together per second. The senders keep a small
// window of lines on the way (sent by any sender, not yet back to the one about to send), so
// the measure is how fast the server relays, not how deep its queues are.
//   ChatLoad PORT [CLIENTS=200] [SENDERS=4] [SECONDS=3]    prints "lines/s N"
//   ChatLoad --idle PORT CLIENTS                            connects, prints "connected N",
//                                                           holds until standard input ends
#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "chat/ChatFrame.h"

namespace {

using asio::ip::tcp;
using TClock = std::chrono::steady_clock;

// Lines on the way per sender.
constexpr std::uint64_t kWindow = 16;

// About the longest line the mini chat sends: a nick, a colon, the text.
std::string LineFrame() {
    const std::string line = "benchmark : " + std::string(88, 'x');
    return glimra::BuildFrame(glimra::BuildCommandPayload(
        "127.0.0.1", "glimr", glimra::JoinFields({glimra::kRequestPublicMessage, line, "255"})));
}

class TClient {
public:
    TClient(asio::io_context& io, std::uint64_t& delivered, std::uint64_t& sent)
        : socket_(io), delivered_(delivered), sent_(sent) {}

    void Connect(const tcp::endpoint& server) {
        socket_.connect(server);
        socket_.set_option(tcp::no_delay(true));
    }
    void StartReading() { Read(); }
    void StartSending(const std::string* frame, std::uint64_t window) {
        frame_ = frame;
        window_ = window;
        SendMore();
    }

private:
    void Read() {
        socket_.async_read_some(asio::buffer(buffer_),
                                [this](asio::error_code error, std::size_t count) {
                                    if (error) {
                                        std::cerr << "client lost: " << error.message() << "\n";
                                        return;
                                    }
                                    Count(count);
                                    SendMore();
                                    Read();
                                });
    }

    // Counts whole frames by their length fields; the payload is not looked at.
    void Count(std::size_t count) {
        std::size_t at = 0;
        while (at < count) {
            if (remaining_ > 0) {
                const std::size_t take = std::min(remaining_, count - at);
                remaining_ -= take;
                at += take;
                if (remaining_ == 0) {
                    ++received_;
                    ++delivered_;
                }
                continue;
            }
            header_.push_back(buffer_[at++]);
            if (header_.size() == glimra::kFrameHeaderSize) {
                remaining_ = std::stoul(header_.substr(4, 8));
                header_.clear();
                if (remaining_ == 0) {
                    ++received_;
                    ++delivered_;
                }
            }
        }
    }

    void SendMore() {
        if (!frame_ || writing_)
            return;
        std::size_t lines = 0;
        while (sent_ + lines < received_ + window_)
            ++lines;
        if (lines == 0)
            return;
        batch_.clear();
        for (std::size_t i = 0; i < lines; ++i)
            batch_ += *frame_;
        sent_ += lines;
        writing_ = true;
        asio::async_write(socket_, asio::buffer(batch_),
                          [this](asio::error_code error, std::size_t) {
                              writing_ = false;
                              if (!error)
                                  SendMore();
                          });
    }

    tcp::socket socket_;
    std::uint64_t& delivered_;
    char buffer_[16384];
    std::string header_;
    std::size_t remaining_ = 0;
    const std::string* frame_ = nullptr;
    std::string batch_;
    // Lines sent by all senders together.
    std::uint64_t& sent_;
    std::uint64_t window_ = 0;
    std::uint64_t received_ = 0;
    bool writing_ = false;
};

int Idle(const tcp::endpoint& server, int count) {
    asio::io_context io;
    std::uint64_t delivered = 0;
    std::uint64_t sent = 0;
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<TClient>(io, delivered, sent));
        clients.back()->Connect(server);
    }
    std::cout << "connected " << count << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}

int Load(const tcp::endpoint& server, int count, int senders, double seconds) {
    asio::io_context io(1);
    std::uint64_t delivered = 0;
    std::uint64_t sent = 0;
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<TClient>(io, delivered, sent));
        clients.back()->Connect(server);
        clients.back()->StartReading();
    }
    // Every client is in the room before the first line.
    io.run_for(std::chrono::milliseconds(300));
    const std::string frame = LineFrame();
    for (int i = 0; i < senders; ++i)
        clients[i]->StartSending(&frame, kWindow * static_cast<std::uint64_t>(senders));
    io.run_for(std::chrono::milliseconds(500)); // warm-up
    const std::uint64_t before = delivered;
    const auto start = TClock::now();
    io.run_for(
        std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(seconds)));
    const std::chrono::duration<double> elapsed = TClock::now() - start;
    std::printf("lines/s %.0f\n", static_cast<double>(delivered - before) / elapsed.count());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        const bool idle = !args.empty() && args[0] == "--idle";
        const std::size_t first = idle ? 1 : 0;
        if (args.size() <= first) {
            std::cerr << "usage: ChatLoad PORT [CLIENTS SENDERS SECONDS] | --idle PORT CLIENTS\n";
            return 2;
        }
        const auto argument = [&](std::size_t i, const char* fallback) {
            return first + i < args.size() ? args[first + i] : std::string(fallback);
        };
        const tcp::endpoint server(asio::ip::make_address("127.0.0.1"),
                                   static_cast<unsigned short>(std::stoi(args[first])));
        if (idle)
            return Idle(server, std::stoi(argument(1, "1000")));
        return Load(server, std::stoi(argument(1, "200")), std::stoi(argument(2, "4")),
                    std::stod(argument(3, "3")));
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
