#pragma once
// The chat page's connection to the chat server: one client socket, the connection state that
// the page's join waits on, the local address every payload we send carries, and the receive
// pacing. What is read from the socket is queued, and only as much as the pacing's bound lets
// in: the rest waits in the system. A timer hands the queued bytes to the frame reassembly in
// slices of a few milliseconds, which end early when the user's input or the hotkey waits; the
// reassembly runs the payload handler with the page's display and notices. The display hears
// where the lines of one slice begin and end, so that it paints them once.
//
// When the server ends the connection, the lines it sent before are shown first: the state
// becomes Closed once the last of them has been handed on.
//
// One object serves one join: its state only moves forward, and the page creates a new one for
// the next join. Errors never come out of it: a connection that cannot be made or that breaks
// ends as Closed, without a word, and sends on a closed connection are dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "chat/ChatCommands.h"
#include "chat/ChatConnState.h"
#include "chat/CommRegulation.h"
#include "platform/ClientSocket.h"

namespace glimra {

class TMiniChatClientComm {
public:
    // token: field 4 of every payload we send. The ports stay the caller's and must outlive
    // this object.
    TMiniChatClientComm(std::string token, TChatDisplayPort& display, TChatNoticePort& notices);
    // Closes the socket; queued chunks and pending frame bytes are dropped. Safe to run from
    // inside a delivery (a leave while the payload handler's modal notice pumps messages).
    virtual ~TMiniChatClientComm();
    TMiniChatClientComm(const TMiniChatClientComm&) = delete;
    TMiniChatClientComm& operator=(const TMiniChatClientComm&) = delete;

    TConnState ConnState() const noexcept { return state_; }
    // Told after every move of ConnState, as the last thing the call that moved it does: the
    // handler may destroy this object (the page letting go of a connection the server closed).
    std::function<void()> OnStateChanged;
    // The local end of the connection as dotted text; empty until connected.
    const std::string& LocalAddress() const noexcept { return localAddress_; }

    // Starts connecting to address:port and returns at once; closes any earlier attempt. An
    // attempt that cannot even start (an address that is not dotted IPv4) ends as Closed.
    // Ignored once the state has moved on from Connecting.
    void Connect(const std::string& address, std::uint16_t port) noexcept;
    void Disconnect() noexcept;

    // One frame around the payload (code page 949 bytes); nothing unless connected.
    void SendFrame(std::string_view payload);
    // The payload of our header fields and data (the command name and its arguments joined by
    // the field separator), sent as one frame.
    void SendCommand(std::string_view data);

    // The receive pacing, to look at.
    const TCommRegulation& Regulation() const noexcept { return *regulation_; }

private:
    class TPacingWindowTimer;

    void SocketConnected();
    void SocketClosed();
    void SocketRead();
    void RoomForBytes();
    void Close();
    void TellStateChanged();

    std::string token_;
    TConnState state_ = TConnState::Connecting;
    std::string localAddress_;
    // A read skipped while the pacing had no room for more.
    bool readWaiting_ = false;
    // The socket is closed, and what it read before is still being shown.
    bool socketEnded_ = false;
    // Declared in this order so that they go in the opposite one: the socket first (no more
    // reads), then the regulation (which stops its timer), then the timer's window.
    std::unique_ptr<TPacingWindowTimer> timer_;
    std::unique_ptr<TCommRegulation> regulation_;
    std::unique_ptr<TClientSocket> socket_;
};

} // namespace glimra
