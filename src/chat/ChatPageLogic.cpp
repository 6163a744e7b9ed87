#include "chat/ChatPageLogic.h"

#include <utility>

#include "chat/ChatFrame.h"
#include "common/Cp949.h"
#include "common/Text.h"

namespace glimra {

namespace {

constexpr const char* kCaptionJoin = "미니채팅 접속..";
constexpr const char* kCaptionLeave = "연결 해제";
// Blue marks the page's own notices, red the warnings and expulsions.
constexpr const char* kNoticeColour = "$00FF4A4A";
constexpr const char* kWarningColour = "$005353FF";

constexpr const char* kServiceClosedMessage = "Glimra 채팅 서비스가 점검중입니다..  -_-;;";
constexpr const char* kNickTooLongMessage = "대화명이 너무 깁니다. 짧게..^^ 해주세요";
constexpr const char* kNoNickMessage = "대화명을 입력해 주세요";
constexpr const char* kJoinFailedMessage = "채팅 서비스가 점검중입니다..";
constexpr const char* kInputTooLongMessage = "메세지 내용이 너무 큽니다.. 조금만 더 줄여 주세요..";
constexpr const char* kExpelledMessage =
    "☞ 비속어 입력으로 인해 대화방에서 추방당하셨습니다~  -_-; ";

constexpr const char* kJoinedLine = "♥ Glimra 대화방에 입장하셨습니다 ♥";
constexpr const char* kTooFastLine = "♥ 너무 빨리 메세지를 입력할 수 없습니다. ♥";
constexpr const char* kDroppedLine = "♥ 대화방 연결이 끊어졌습니다. 다시 접속해 주세요. ♥";

constexpr std::string_view kChatCountInput = "###chatcount";
constexpr int kWarningsBeforeExpulsion = 3;
// Just the parentheses: the nick was blank.
constexpr std::size_t kEmptyNickTagBytes = 2;

// Colours on which a line would hardly show against the white display.
constexpr std::uint32_t kLightColours[] = {0xFFFFFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xF0FBFF};

std::string WarningLine(const std::string& nickTag, int offence) {
    return "▶ " + nickTag + " 님께서 비속어 입력으로 " + std::to_string(offence) +
           " 회 경고를 받았습니다";
}

std::string ExpulsionLine(const std::string& nickTag) {
    return "▶ " + nickTag + " 님께서 퇴장당하셨습니다";
}

// The text checked for bad words: what the room would see.
std::string CheckedLine(const std::string& nickTag, const std::string& input) {
    return input == kChatCountInput ? input : nickTag + " " + input;
}

} // namespace

std::string MakeNickTag(std::string_view nick) {
    return "(" + TrimControl(nick) + ")";
}

TNickCheck CheckNickTag(std::string_view nickTag) {
    const std::size_t bytes = Cp949Length(nickTag);
    if (bytes > kChatMaxNickTagBytes)
        return TNickCheck::TooLong;
    if (bytes <= kEmptyNickTagBytes)
        return TNickCheck::Empty;
    return TNickCheck::Accepted;
}

bool IsInputTooLong(std::string_view input) {
    return Cp949Length(input) > kChatMaxInputBytes;
}

std::string SelectorColourText(std::uint32_t colour) {
    colour &= 0xFFFFFF; // the display reads no more than 0x00BBGGRR
    for (const std::uint32_t light : kLightColours) {
        if (colour == light)
            return "0";
    }
    return std::to_string(colour);
}

std::string BuildPublicMessage(std::string_view line, std::string_view colourText) {
    const std::string wireLine = Utf8ToCp949(line);
    return JoinFields({kRequestPublicMessage, wireLine, colourText});
}

std::string BuildSendData(std::string_view nickTag, std::string_view input,
                          std::string_view colourText) {
    if (input == kChatCountInput)
        return std::string(kRequestChatInfo);
    std::string line(nickTag);
    line += ' ';
    line += input;
    return BuildPublicMessage(line, colourText);
}

// Counts the calls into the connection that are running, so that nothing frees the connection
// under one of them: a connection may report its state from inside a call.
class TChatPageLogic::TConnectionCall {
public:
    explicit TConnectionCall(TChatPageLogic& page) : page_(page) { ++page_.connectionCalls_; }
    ~TConnectionCall() {
        if (--page_.connectionCalls_ == 0)
            page_.retired_.clear();
    }
    TConnectionCall(const TConnectionCall&) = delete;
    TConnectionCall& operator=(const TConnectionCall&) = delete;

private:
    TChatPageLogic& page_;
};

TChatPageLogic::TChatPageLogic(bool serviceOpen, TChatSettings settings, TChatPageView& view,
                               TChatDisplayPort& display, TChatConnectionFactory& connections,
                               const TChatClock& clock)
    : serviceOpen_(serviceOpen), settings_(std::move(settings)), view_(view), display_(display),
      connections_(connections), clock_(clock) {}

TChatPageLogic::~TChatPageLogic() {
    try {
        ReleaseConnection();
    } catch (...) {
        // The connection goes with us whatever it says.
    }
}

void TChatPageLogic::ShowStart(const std::string& savedNick) {
    Shutdown();
    view_.SetNickText(savedNick);
    ShowNotJoinedControls();
}

std::string TChatPageLogic::NickToSave() const {
    return view_.NickText();
}

void TChatPageLogic::ConnectClick() {
    if (!serviceOpen_) {
        view_.ShowMessage(kServiceClosedMessage);
        return;
    }
    switch (state_) {
    case TChatPageState::NotJoined:
        Join();
        break;
    case TChatPageState::Joining:
        // One join at a time: the one under way ends by itself, by its deadline at the latest.
        break;
    case TChatPageState::Joined:
        Leave();
        break;
    }
}

void TChatPageLogic::SendClick() {
    if (state_ != TChatPageState::Joined)
        return;
    const std::string input = view_.InputText();
    if (TrimControl(input).empty())
        return;
    if (IsInputTooLong(input)) {
        view_.ShowMessage(kInputTooLongMessage);
        return;
    }
    if (TooFast()) {
        display_.AppendChatLine(kTooFastLine, kNoticeColour);
        return;
    }
    const std::uint64_t shutdowns = shutdowns_;
    SendLine(input);
    // A page shut down under the expulsion's message box is left as the shutdown left it.
    if (shutdowns_ != shutdowns)
        return;
    view_.ClearInput();
    if (state_ == TChatPageState::Joined)
        view_.StartIdleTimer();
}

bool TChatPageLogic::InputKeyPress(char32_t key) {
    if (key != kChatEnterKey || TrimControl(view_.InputText()).empty())
        return false;
    SendClick();
    return true;
}

void TChatPageLogic::ClearClick() {
    view_.ClearDisplay();
}

void TChatPageLogic::IdleTimerElapsed() {
    view_.StopIdleTimer();
    if (state_ == TChatPageState::Joined)
        Leave();
}

void TChatPageLogic::ConnectDeadlineElapsed() {
    if (state_ != TChatPageState::Joining) {
        view_.StopConnectDeadline();
        return;
    }
    // An outcome that came just before the deadline but is not yet reported still counts.
    ReactToConnection();
    if (state_ == TChatPageState::Joining)
        FailJoin();
}

void TChatPageLogic::ConnectionChanged() {
    ReactToConnection();
}

void TChatPageLogic::WindowClosing() {
    if (state_ == TChatPageState::Joining)
        Shutdown();
}

void TChatPageLogic::Shutdown() {
    ++shutdowns_;
    switch (state_) {
    case TChatPageState::NotJoined:
        ++epoch_;
        break;
    case TChatPageState::Joining:
        view_.StopConnectDeadline();
        ReleaseConnection();
        Enter(TChatPageState::NotJoined);
        break;
    case TChatPageState::Joined:
        Leave();
        break;
    }
}

void TChatPageLogic::Join() {
    std::string nickTag = MakeNickTag(view_.NickText());
    switch (CheckNickTag(nickTag)) {
    case TNickCheck::TooLong:
        view_.ShowMessage(kNickTooLongMessage);
        return;
    case TNickCheck::Empty:
        view_.ShowMessage(kNoNickMessage);
        return;
    case TNickCheck::Accepted:
        break;
    }
    nickTag_ = std::move(nickTag);
    connection_ = connections_.CreateConnection(settings_.Token);
    Enter(TChatPageState::Joining);
    badWordCount_ = 0;
    view_.StartConnectDeadline();
    if (!connection_) {
        FailJoin();
        return;
    }
    {
        TConnectionCall call(*this);
        connection_->Connect(settings_.Server, settings_.Port);
    }
    // An attempt that could not even start is over already.
    ReactToConnection();
}

void TChatPageLogic::Leave() {
    ReleaseConnection();
    Enter(TChatPageState::NotJoined);
    view_.ClearDisplay();
    ShowNotJoinedControls();
}

void TChatPageLogic::FinishJoin() {
    view_.StopConnectDeadline();
    Enter(TChatPageState::Joined);
    view_.SetConnectCaption(kCaptionLeave);
    view_.SetNickEnabled(false);
    view_.SetPanelShown(false);
    display_.AppendChatLine(kJoinedLine, kNoticeColour);
    display_.AppendChatLine("", kNoticeColour);
    view_.FocusInput();
    view_.StartIdleTimer();
}

void TChatPageLogic::FailJoin() {
    view_.StopConnectDeadline();
    ReleaseConnection();
    // The page is settled before the box: whatever runs while it is open finds no join.
    Enter(TChatPageState::NotJoined);
    view_.ShowMessage(kJoinFailedMessage);
}

// The lines stay, and the panel stays off them, so that the user can read what was said before
// the room went away and why it ended. The send controls it would cover do nothing until the
// next join; the next leave covers them again.
void TChatPageLogic::ConnectionDropped() {
    ReleaseConnection();
    Enter(TChatPageState::NotJoined);
    view_.SetConnectCaption(kCaptionJoin);
    view_.SetNickEnabled(true);
    view_.StopIdleTimer();
    display_.AppendChatLine(kDroppedLine, kNoticeColour);
}

void TChatPageLogic::ShowNotJoinedControls() {
    view_.SetPanelShown(true);
    view_.SetConnectCaption(kCaptionJoin);
    view_.SetNickEnabled(true);
    view_.StopIdleTimer();
}

void TChatPageLogic::ReleaseConnection() {
    // Taken out first: a state report from inside Disconnect then finds no connection.
    std::unique_ptr<TChatConnection> connection = std::move(connection_);
    if (!connection)
        return;
    {
        TConnectionCall call(*this);
        connection->Disconnect();
        if (connectionCalls_ > 1)
            retired_.push_back(std::move(connection));
    }
}

void TChatPageLogic::ReactToConnection() {
    // A call into the connection reports on its way out.
    if (!connection_ || connectionCalls_ > 0)
        return;
    const TConnState connectionState = connection_->State();
    if (state_ == TChatPageState::Joining) {
        if (connectionState == TConnState::Connected)
            FinishJoin();
        else if (connectionState == TConnState::Closed)
            FailJoin();
    } else if (state_ == TChatPageState::Joined && connectionState == TConnState::Closed) {
        ConnectionDropped();
    }
}

void TChatPageLogic::SendLine(const std::string& input) {
    if (!ContainsBadWord(CheckedLine(nickTag_, input))) {
        Send(BuildSendData(nickTag_, input, SelectorColourText(view_.SelectorColour())));
        return;
    }
    if (badWordCount_ < kWarningsBeforeExpulsion) {
        ++badWordCount_;
        Send(BuildPublicMessage(WarningLine(nickTag_, badWordCount_), kWarningColour));
        return;
    }
    Expel();
}

void TChatPageLogic::Expel() {
    badWordCount_ = 0;
    Send(BuildPublicMessage(ExpulsionLine(nickTag_), kWarningColour));
    const std::uint64_t epoch = epoch_;
    view_.ShowMessage(kExpelledMessage);
    // Only the join that earned it ends: the box may have outlived it (an idle leave, the
    // server going away, a shutdown).
    if (epoch_ == epoch && state_ == TChatPageState::Joined)
        Leave();
}

void TChatPageLogic::Send(std::string_view data) {
    if (!connection_)
        return;
    {
        TConnectionCall call(*this);
        connection_->SendCommand(data);
    }
    ReactToConnection();
}

// Every attempt that gets this far moves the time, so that a burst keeps being refused.
bool TChatPageLogic::TooFast() {
    const std::int64_t now = clock_.NowMs();
    const std::optional<std::int64_t> last = std::exchange(lastSendMs_, now);
    if (!last)
        return false;
    // Either way round: a wall clock set back must not lock the user out.
    const std::int64_t gap = now >= *last ? now - *last : *last - now;
    return gap < kChatMinSendGapMs;
}

void TChatPageLogic::Enter(TChatPageState state) {
    state_ = state;
    ++epoch_;
}

} // namespace glimra
