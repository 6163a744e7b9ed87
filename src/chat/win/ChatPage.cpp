#include "chat/win/ChatPage.h"

#include <utility>

#include "chat/win/ClassMiniChatClientComm.h"
#include "platform/ColorSelector.h"
#include "platform/Controls.h"
#include "platform/OwnWindows.h"

namespace glimra {

namespace {

enum TControlId : int {
    kGroupBox4 = 1043,
    kLabel6 = 1100,
    kLabel23,
    kLabel25,
    kLabel24,
    kTxtNick,
    kBntChatConnect,
    kTxtMnchatDisplay,
    kTxtMnchatInput,
    kColorSelector,
    kBntChatSend,
    kDxButton3,
    kMinichatPanel1,
};

// The group and, inside it, the room's area: the display, the input line and the row of the
// selector and the two buttons, all of which the panel covers while the page has not joined.
constexpr TRect96 kGroup{7, 6, 357, 640};
constexpr int kAreaLeft = 14;
constexpr int kAreaWidth = 329;
constexpr int kAreaTop = 152;
constexpr int kDisplayHeight = 408;
constexpr int kInputTop = kAreaTop + kDisplayHeight + 6;
constexpr int kInputHeight = 20;
constexpr int kButtonRowTop = kInputTop + kInputHeight + 6;
constexpr int kButtonHeight = 24;
constexpr int kButtonWidth = 68;
constexpr int kAreaHeight = kButtonRowTop + kButtonHeight - kAreaTop;

// A control that lies under the panel must not paint over it when it repaints itself.
void ClipSiblings(const TControl& control) {
    const HWND handle = control.Handle();
    SetWindowLongPtrW(handle, GWL_STYLE, GetWindowLongPtrW(handle, GWL_STYLE) | WS_CLIPSIBLINGS);
}

} // namespace

// The chat's own notices (a payload the page cannot read): the program's caption and OK.
class TChatPage::TNotices final : public TChatNoticePort {
public:
    explicit TNotices(TChatPage& page) : page_(page) {}
    void ShowMessage(const std::string& text) override {
        UserMessage(page_.Window(), text, page_.setup_.applicationTitle, MB_OK);
    }

private:
    TChatPage& page_;
};

// One join's Winsock connection, which tells the page's rules of every move of its state.
class TChatPage::TConnection final : public TChatConnection {
public:
    TConnection(const std::string& token, TChatDisplayPort& display, TChatNoticePort& notices,
                std::function<void()> stateChanged)
        : comm_(token, display, notices) {
        comm_.OnStateChanged = std::move(stateChanged);
    }
    void Connect(const std::string& address, std::uint16_t port) override {
        comm_.Connect(address, port);
    }
    void Disconnect() override { comm_.Disconnect(); }
    TConnState State() const override { return comm_.ConnState(); }
    void SendCommand(std::string_view data) override { comm_.SendCommand(data); }

private:
    TMiniChatClientComm comm_;
};

TChatPage::TChatPage(TChatPageSetup setup, TChatNickPort nick)
    : setup_(std::move(setup)), nick_(std::move(nick)),
      notices_(std::make_unique<TNotices>(*this)) {}

// The rules go first, and the connection with them, while the display and the timers that a
// last word of the connection might reach are still there.
TChatPage::~TChatPage() {
    logic_.reset(); // empties logic_ before the rules go, so a last word finds no page rules
}

void TChatPage::Create(TWindow& host) {
    host_ = &host;
    host.Add<TGroupBox>(kGroupBox4, kGroup, "미니 채팅");
    CreateIntroduction(host);
    CreateTalkControls(host);
    CreateTimers(host);
    logic_ = std::make_unique<TChatPageLogic>(
        setup_.serviceOpen, setup_.settings, static_cast<TChatPageView&>(*this),
        *txt_mnchat_display, static_cast<TChatConnectionFactory&>(*this),
        static_cast<const TChatClock&>(*this));
    // The options are not loaded yet: ShowOptions fills the nick box once they are.
    logic_->ShowStart(nick_.read ? nick_.read() : std::string());
}

void TChatPage::CreateIntroduction(TWindow& host) {
    host.Add<TLabel>(kLabel6, Inside(kGroup, 14, 24),
                     "Glimra 사용자끼리 정다운(?) 채팅을 시작합니다. ^^");
    host.Add<TLabel>(kLabel23, Inside(kGroup, 14, 44),
                     "채팅시 비속어나 상대방의 얼굴을 찌푸리게 하는 언어는");
    host.Add<TLabel>(kLabel25, Inside(kGroup, 14, 62), "삼가해주세요.. ^^");
    host.Add<TLabel>(kLabel24, Inside(kGroup, 14, 93), "대화명 :");
    txt_nick = &host.Add<TEdit>(kTxtNick, Inside(kGroup, 68, 90, 140, 20));
    bntChatConnect =
        &host.Add<TButton>(kBntChatConnect, Inside(kGroup, 14, 118, 140, 25), "미니채팅 접속..");
    bntChatConnect->OnClick = [this] { logic_->ConnectClick(); };
}

void TChatPage::CreateTalkControls(TWindow& host) {
    txt_mnchat_display = std::make_unique<TChatDisplay>(
        host, kTxtMnchatDisplay, Inside(kGroup, kAreaLeft, kAreaTop, kAreaWidth, kDisplayHeight),
        setup_.openWebPage);
    txt_mnchat_input = &host.Add<TEdit>(
        kTxtMnchatInput, Inside(kGroup, kAreaLeft, kInputTop, kAreaWidth, kInputHeight),
        TEdit::TKind::kSingleLineBare);
    txt_mnchat_input->OnKeyPress = [this](wchar_t key) {
        return logic_->InputKeyPress(static_cast<char32_t>(key));
    };
    ColorSelector = &host.Add<TColorSelector>(kColorSelector,
                                              Inside(kGroup, kAreaLeft, kButtonRowTop, 110, 22));
    const int sendLeft = kAreaLeft + kAreaWidth - 2 * kButtonWidth - 4;
    bntchatsend = &host.Add<TButton>(
        kBntChatSend, Inside(kGroup, sendLeft, kButtonRowTop, kButtonWidth, kButtonHeight),
        "보내기");
    bntchatsend->OnClick = [this] { logic_->SendClick(); };
    dxButton3 = &host.Add<TButton>(kDxButton3,
                                   Inside(kGroup, kAreaLeft + kAreaWidth - kButtonWidth,
                                          kButtonRowTop, kButtonWidth, kButtonHeight),
                                   "방청소");
    dxButton3->OnClick = [this] { logic_->ClearClick(); };
    for (const TControl* covered :
         {static_cast<const TControl*>(&txt_mnchat_display->Control()),
          static_cast<const TControl*>(txt_mnchat_input),
          static_cast<const TControl*>(ColorSelector), static_cast<const TControl*>(bntchatsend),
          static_cast<const TControl*>(dxButton3)})
        ClipSiblings(*covered);
    minichat_panel_1 = &host.Add<TPanel>(
        kMinichatPanel1, Inside(kGroup, kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight));
}

void TChatPage::CreateTimers(TWindow& host) {
    MiniChatTimer =
        std::make_unique<TTimer>(host, kChatIdleMs, [this] { logic_->IdleTimerElapsed(); });
    ConnectDeadlineTimer = std::make_unique<TTimer>(host, kChatConnectDeadlineMs, [this] {
        ConnectDeadlineTimer->SetEnabled(false);
        logic_->ConnectDeadlineElapsed();
    });
}

void TChatPage::Closing() {
    if (!logic_)
        return;
    if (nick_.write)
        nick_.write(logic_->NickToSave());
    logic_->WindowClosing();
}

void TChatPage::ShowOptions() {
    if (txt_nick && nick_.read)
        txt_nick->SetText(nick_.read());
}

HWND TChatPage::Window() const {
    return host_ ? GetAncestor(host_->Handle(), GA_ROOT) : nullptr;
}

// ---- TChatPageView ------------------------------------------------------------------------------

void TChatPage::SetConnectCaption(const std::string& caption) {
    bntChatConnect->SetText(caption);
}

void TChatPage::SetNickEnabled(bool enabled) {
    txt_nick->SetEnabled(enabled);
}

std::string TChatPage::NickText() const {
    return txt_nick->Text();
}

void TChatPage::SetNickText(const std::string& nick) {
    txt_nick->SetText(nick);
}

// Controls made later lie under the earlier ones: the panel is raised whenever it shows. What
// it covers is out of the Tab key's way meanwhile, and gives up the keyboard focus (an idle
// leave finds it in the input line), so that no key goes to a control nobody sees.
void TChatPage::SetPanelShown(bool shown) {
    minichat_panel_1->SetVisible(shown);
    for (const TControl* control :
         {static_cast<const TControl*>(txt_mnchat_input),
          static_cast<const TControl*>(ColorSelector), static_cast<const TControl*>(bntchatsend),
          static_cast<const TControl*>(dxButton3)}) {
        const HWND handle = control->Handle();
        const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
        SetWindowLongPtrW(handle, GWL_STYLE, shown ? style & ~WS_TABSTOP : style | WS_TABSTOP);
        if (shown && GetFocus() == handle)
            bntChatConnect->Focus();
    }
    if (shown)
        SetWindowPos(minichat_panel_1->Handle(), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TChatPage::FocusInput() {
    txt_mnchat_input->Focus();
}

std::string TChatPage::InputText() const {
    return txt_mnchat_input->Text();
}

void TChatPage::ClearInput() {
    txt_mnchat_input->SetText("");
}

std::uint32_t TChatPage::SelectorColour() const {
    return ColorSelector->Colour();
}

void TChatPage::ClearDisplay() {
    txt_mnchat_display->Clear();
}

void TChatPage::ShowMessage(const std::string& text) {
    UserMessage(Window(), text, "알림말", MB_ICONWARNING | MB_OK);
}

// Off and on again: a running countdown starts afresh.
void TChatPage::StartIdleTimer() {
    MiniChatTimer->SetEnabled(false);
    MiniChatTimer->SetEnabled(true);
}

void TChatPage::StopIdleTimer() {
    MiniChatTimer->SetEnabled(false);
}

void TChatPage::StartConnectDeadline() {
    ConnectDeadlineTimer->SetEnabled(false);
    ConnectDeadlineTimer->SetEnabled(true);
}

void TChatPage::StopConnectDeadline() {
    ConnectDeadlineTimer->SetEnabled(false);
}

// ---- the connection and the clock ---------------------------------------------------------------

std::unique_ptr<TChatConnection> TChatPage::CreateConnection(const std::string& token) {
    return std::make_unique<TConnection>(token, *txt_mnchat_display, *notices_, [this] {
        if (logic_)
            logic_->ConnectionChanged();
    });
}

std::int64_t TChatPage::NowMs() const {
    return static_cast<std::int64_t>(GetTickCount64());
}

} // namespace glimra
