#pragma once
// A chat client for the server's tests: a blocking socket on 127.0.0.1 whose reads time out in
// short slices, so every wait has a deadline and no test sleeps.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimra::test {

using TDeadline = std::chrono::steady_clock::time_point;
inline TDeadline Within(std::chrono::milliseconds span) {
    return std::chrono::steady_clock::now() + span;
}

// A frame as the client would build it: the five header fields, the command, the arguments.
std::string ClientFrame(std::string_view command, const std::vector<std::string_view>& args);

class TChatTestClient {
public:
    // receiveBuffer > 0 shrinks the socket's receive buffer (before connecting), for a client
    // that is meant to fall behind; source is the local address to connect from (any of
    // 127.0.0.0/8), empty for the system's choice.
    explicit TChatTestClient(std::uint16_t port, int receiveBuffer = 0,
                             const std::string& source = {});
    ~TChatTestClient();
    TChatTestClient(const TChatTestClient&) = delete;
    TChatTestClient& operator=(const TChatTestClient&) = delete;

    // False when the server no longer takes bytes.
    bool Send(std::string_view bytes);
    bool SendLine(std::string_view line, std::string_view colour = "0");
    void Close();

    // The next payload's fields; nothing when the deadline passes or the connection ends.
    std::optional<std::vector<std::string>> NextPayload(TDeadline deadline);
    // The next chat lines (skipping other payloads): fewer when the deadline passes first.
    std::vector<std::string> Lines(std::size_t count, TDeadline deadline);
    // Asks for the room's count and returns the answer.
    std::optional<std::uint64_t> AskCount(TDeadline deadline);
    // Asks until the answer is the expected count; the last answer.
    std::optional<std::uint64_t> WaitForCount(std::uint64_t expected, TDeadline deadline);
    // True once the bytes received hold the text (for speaking to other servers than ours).
    bool WaitForText(std::string_view text, TDeadline deadline);
    // True once the server has closed the connection (whatever it sent before is dropped).
    bool WaitClosed(TDeadline deadline);

private:
    // One read; false on end of file or error (closed_ then set), true on data or time-out.
    bool ReadSome();

    int socket_ = -1;
    bool closed_ = false;
    std::string buffer_;
};

} // namespace glimra::test
