#pragma once
// Where the lines of the room come from and how many users it has. One server alone is the
// whole room (TLocalRoom); with Redis several servers share one (RedisBridge.h). The server
// hands every accepted line to the bridge and sends its clients only what the bridge delivers,
// so that every server of a shared room sends the lines in one order.
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace glimra {

class TRoomBridge {
public:
    // A line of the room, to be sent to every local client.
    using TDeliver = std::function<void(std::string_view line, std::string_view colour)>;
    // The number of users in the whole room.
    using TCountAnswer = std::function<void(std::uint64_t users)>;

    virtual ~TRoomBridge() = default;

    // Called once before anything else, on the server's event loop.
    virtual void Start(TDeliver deliver) = 0;
    // A line accepted from a local client. It reaches the deliver function, now or later.
    virtual void Publish(std::string_view line, std::string_view colour) = 0;
    // The number of this server's clients, after every change.
    virtual void SetLocalUsers(std::uint64_t users) = 0;
    // Answers once, now or later, on the event loop.
    virtual void QueryUsers(TCountAnswer answer) = 0;
    // Delivers and answers nothing more; releases what keeps the event loop running.
    virtual void Stop() = 0;
};

// The room of one server: every line is delivered at once, the count is the server's own.
class TLocalRoom : public TRoomBridge {
public:
    void Start(TDeliver deliver) override { deliver_ = std::move(deliver); }
    void Publish(std::string_view line, std::string_view colour) override {
        if (deliver_)
            deliver_(line, colour);
    }
    void SetLocalUsers(std::uint64_t users) override { users_ = users; }
    void QueryUsers(TCountAnswer answer) override { answer(users_); }
    void Stop() override { deliver_ = nullptr; }

private:
    TDeliver deliver_;
    std::uint64_t users_ = 0;
};

} // namespace glimra
