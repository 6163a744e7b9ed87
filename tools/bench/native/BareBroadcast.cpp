// The floor under the chat server's relay: accept, read, send every complete frame that arrives
// to every client, on one Asio loop, with one write in flight per client. No checks, no
// limits, no reply built: what any relay of this shape costs.
//   BareBroadcast [PORT=0]    writes "listening on 127.0.0.1:PORT" to standard error
#include <asio.hpp>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "chat/ChatFrame.h"

namespace {

using asio::ip::tcp;
using TFrame = std::shared_ptr<const std::string>;

class TRoom;

class TPeer : public std::enable_shared_from_this<TPeer> {
public:
    TPeer(TRoom& room, tcp::socket socket) : room_(room), socket_(std::move(socket)) {}
    void Start() { Read(); }
    void Queue(const TFrame& frame) {
        pending_.push_back(frame);
        Write();
    }

private:
    void Read();
    void Write() {
        if (writing_ || pending_.empty())
            return;
        writing_ = true;
        inFlight_.swap(pending_);
        buffers_.clear();
        for (const TFrame& frame : inFlight_)
            buffers_.push_back(asio::buffer(*frame));
        asio::async_write(socket_, buffers_,
                          [self = shared_from_this()](asio::error_code error, std::size_t) {
                              self->writing_ = false;
                              self->inFlight_.clear();
                              if (!error)
                                  self->Write();
                          });
    }

    TRoom& room_;
    tcp::socket socket_;
    char buffer_[16384];
    std::string input_;
    std::vector<TFrame> pending_;
    std::vector<TFrame> inFlight_;
    std::vector<asio::const_buffer> buffers_;
    bool writing_ = false;
};

class TRoom {
public:
    void Join(const std::shared_ptr<TPeer>& peer) { peers_.push_back(peer); }
    void Leave(TPeer* peer) {
        for (auto& each : peers_) {
            if (each.get() == peer) {
                each = peers_.back();
                peers_.pop_back();
                return;
            }
        }
    }
    void Broadcast(const TFrame& frame) {
        for (const auto& peer : peers_)
            peer->Queue(frame);
    }

private:
    std::vector<std::shared_ptr<TPeer>> peers_;
};

void TPeer::Read() {
    socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](
                                                       asio::error_code error, std::size_t count) {
        if (error) {
            self->room_.Leave(self.get());
            return;
        }
        std::string& input = self->input_;
        input.append(self->buffer_, count);
        std::size_t used = 0;
        while (input.size() - used >= glimra::kFrameHeaderSize) {
            const std::size_t size =
                glimra::kFrameHeaderSize + std::stoul(input.substr(used + 4, 8));
            if (input.size() - used < size)
                break;
            self->room_.Broadcast(std::make_shared<const std::string>(input.substr(used, size)));
            used += size;
        }
        input.erase(0, used);
        self->Read();
    });
}

void Accept(tcp::acceptor& acceptor, TRoom& room) {
    acceptor.async_accept([&acceptor, &room](asio::error_code error, tcp::socket socket) {
        if (error)
            return;
        socket.set_option(tcp::no_delay(true));
        auto peer = std::make_shared<TPeer>(room, std::move(socket));
        room.Join(peer);
        peer->Start();
        Accept(acceptor, room);
    });
}

} // namespace

int main(int argc, char** argv) {
    asio::io_context io(1);
    const unsigned short port = argc > 1 ? static_cast<unsigned short>(std::stoi(argv[1])) : 0;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    std::cerr << "listening on 127.0.0.1:" << acceptor.local_endpoint().port() << std::endl;
    TRoom room;
    Accept(acceptor, room);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&io](asio::error_code, int) { io.stop(); });
    io.run();
    return 0;
}
