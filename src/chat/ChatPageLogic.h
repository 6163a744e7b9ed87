#pragma once
// The chat page's rules: joining the room and leaving it, sending lines, the guards against
// fast typing and bad words, and the idle leave. The page's controls, the connection, the
// display and the clock are ports, so that all of it runs natively against fakes; the Win32
// page implements the ports and forwards its events here.
//
// A join does not wait in a loop of its own: it starts the connection and a deadline and
// returns, and the connection's outcome (or the deadline) finishes it. Every message box the
// page shows pumps messages, so any event may arrive while one is open, a Shutdown among them;
// what comes after a box looks again at where the page stands.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/ChatCommands.h"
#include "chat/ChatConnState.h"
#include "chat/ChatSettings.h"

namespace glimra {

// One join's connection to the chat server (on Windows the Winsock client; a fake in tests).
class TChatConnection {
public:
    virtual ~TChatConnection() = default;
    // Starts connecting and returns at once; may end as Closed at once when the attempt cannot
    // even start.
    virtual void Connect(const std::string& address, std::uint16_t port) = 0;
    virtual void Disconnect() = 0;
    virtual TConnState State() const = 0;
    // The command name, then its arguments, joined by the field separator: code page 949
    // bytes, as they go on the wire. Dropped unless connected.
    virtual void SendCommand(std::string_view data) = 0;
};

// Makes the connection of one join. The Win32 side hands the connection the display and
// notices for what the server sends, and calls TChatPageLogic::ConnectionChanged whenever the
// connection's state moves.
class TChatConnectionFactory {
public:
    virtual ~TChatConnectionFactory() = default;
    // token: field 4 of every payload the connection sends.
    virtual std::unique_ptr<TChatConnection> CreateConnection(const std::string& token) = 0;
};

// What the page's controls do. Texts are UTF-8.
class TChatPageView {
public:
    virtual ~TChatPageView() = default;
    virtual void SetConnectCaption(const std::string& caption) = 0;
    virtual void SetNickEnabled(bool enabled) = 0;
    virtual std::string NickText() const = 0;
    virtual void SetNickText(const std::string& nick) = 0;
    // The panel that covers the display and the send controls while not joined.
    virtual void SetPanelShown(bool shown) = 0;
    virtual void FocusInput() = 0;
    virtual std::string InputText() const = 0;
    virtual void ClearInput() = 0;
    // The colour selector's colour, 0x00BBGGRR.
    virtual std::uint32_t SelectorColour() const = 0;
    virtual void ClearDisplay() = 0;
    // Title "알림말", the warning icon and OK; waits (pumping messages) until it is closed.
    virtual void ShowMessage(const std::string& text) = 0;
    // The idle timer (kChatIdleMs); starting a running one starts its countdown afresh.
    virtual void StartIdleTimer() = 0;
    virtual void StopIdleTimer() = 0;
    // The join's deadline (kChatConnectDeadlineMs), one shot.
    virtual void StartConnectDeadline() = 0;
    virtual void StopConnectDeadline() = 0;
};

// Milliseconds on any clock; only differences are used.
class TChatClock {
public:
    virtual ~TChatClock() = default;
    virtual std::int64_t NowMs() const = 0;
};

inline constexpr std::uint32_t kChatIdleMs = 30 * 60 * 1000;
inline constexpr std::uint32_t kChatConnectDeadlineMs = 10 * 1000;
// Sends closer together than this are refused.
inline constexpr std::int64_t kChatMinSendGapMs = 300;
inline constexpr std::size_t kChatMaxNickTagBytes = 12;
inline constexpr std::size_t kChatMaxInputBytes = 70;
inline constexpr char32_t kChatEnterKey = U'\r';

// "(" + the nick trimmed of blanks and control characters at both ends + ")".
std::string MakeNickTag(std::string_view nick);
enum class TNickCheck { Accepted, TooLong, Empty };
// Counted in code page 949 bytes: more than 12 is too long, 2 (nothing between the
// parentheses) is empty.
TNickCheck CheckNickTag(std::string_view nickTag);
// More than 70 code page 949 bytes.
bool IsInputTooLong(std::string_view input);
// The colour text a line is sent with: "0" (black) for the five light colours that would not
// show on the white display, else the colour in decimal.
std::string SelectorColourText(std::uint32_t colour);
// The data of one send (code page 949): "###chatcount" exactly asks for the user count,
// anything else is the public line with its colour text.
std::string BuildPublicMessage(std::string_view line, std::string_view colourText);
std::string BuildSendData(std::string_view nickTag, std::string_view input,
                          std::string_view colourText);

enum class TChatPageState { NotJoined, Joining, Joined };

class TChatPageLogic {
public:
    // serviceOpen: fixed when the program is built; while closed the page never joins. The
    // ports must outlive this object.
    TChatPageLogic(bool serviceOpen, TChatSettings settings, TChatPageView& view,
                   TChatDisplayPort& display, TChatConnectionFactory& connections,
                   const TChatClock& clock);
    ~TChatPageLogic();
    TChatPageLogic(const TChatPageLogic&) = delete;
    TChatPageLogic& operator=(const TChatPageLogic&) = delete;

    // The look of a page that has not joined, with the nick box filled from the saved option.
    void ShowStart(const std::string& savedNick);
    // The nick box's text, for the option ChatNick when the page closes.
    std::string NickToSave() const;

    void ConnectClick();
    void SendClick();
    // True when the key is swallowed: Enter (kChatEnterKey) on an input that is not blank,
    // which sends it.
    bool InputKeyPress(char32_t key);
    void ClearClick();
    void IdleTimerElapsed();
    void ConnectDeadlineElapsed();
    // The connection's state moved (connected, closed). Safe from anywhere, also from inside
    // a call this object makes to the connection.
    void ConnectionChanged();
    // The window closes or hides: a join still under way ends, without any message box; a
    // joined page stays in the room with its lines, for the window's next showing.
    void WindowClosing();
    // The program ends: ends the connection and returns a joining or joined page to its start
    // look, without any message box.
    void Shutdown();

    TChatPageState State() const noexcept { return state_; }
    int BadWordCount() const noexcept { return badWordCount_; }

private:
    class TConnectionCall;

    void Join();
    void Leave();
    void FinishJoin();
    void FailJoin();
    void ConnectionDropped();
    void ShowNotJoinedControls();
    void ReleaseConnection();
    void ReactToConnection();
    void SendLine(const std::string& input);
    void Send(std::string_view data);
    bool TooFast();
    void Expel();
    void Enter(TChatPageState state);

    const bool serviceOpen_;
    const TChatSettings settings_;
    TChatPageView& view_;
    TChatDisplayPort& display_;
    TChatConnectionFactory& connections_;
    const TChatClock& clock_;

    TChatPageState state_ = TChatPageState::NotJoined;
    std::unique_ptr<TChatConnection> connection_;
    // A connection released while a call into it is still running goes when the call ends.
    std::vector<std::unique_ptr<TChatConnection>> retired_;
    int connectionCalls_ = 0;
    // Moves with every change of state_ (and every shutdown), so that the rest of an action
    // after a message box can tell whether the page moved meanwhile.
    std::uint64_t epoch_ = 0;
    std::uint64_t shutdowns_ = 0;
    std::string nickTag_;
    int badWordCount_ = 0;
    // None before the first send, which therefore always passes.
    std::optional<std::int64_t> lastSendMs_;
};

} // namespace glimra
