#pragma once
// The settings window's "Glimra 채팅" page: the mini chat. The page binds its controls to the
// chat page's rules (TChatPageLogic) and forwards their events there; it reaches the options
// only through the nick it shows and edits, so the chat needs nothing of the settings.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "chat/ChatPageLogic.h"
#include "chat/ChatSettings.h"
#include "chat/win/ChatDisplay.h"
#include "platform/FormPage.h"

namespace glimra {

class TButton;
class TColorSelector;
class TEdit;
class TPanel;
class TTimer;

// The chat nick as the options keep it: read at the page's need, written back at every close.
struct TChatNickPort {
    std::function<std::string()> read;
    std::function<void(const std::string& nick)> write;
};

// What the program body decides for the page.
struct TChatPageSetup {
    // Fixed when the program is built; while closed the page never joins.
    bool serviceOpen = false;
    TChatSettings settings;
    // The caption of the chat's own notices (a payload the page cannot read).
    std::string applicationTitle;
    // Opens a web address of the room's lines that the web-link rule let through.
    TChatDisplay::TOpenWebPage openWebPage;
};

class TChatPage final : public TFormPage,
                        private TChatPageView,
                        private TChatConnectionFactory,
                        private TChatClock {
public:
    TChatPage(TChatPageSetup setup, TChatNickPort nick);
    ~TChatPage() override;

    std::string Caption() const override { return "Glimra 채팅"; }
    void Create(TWindow& host) override;
    // Writes the nick back and ends a join still under way; a joined page stays in the room,
    // which it leaves only by its own button, the idle timer or an expulsion.
    void Closing() override;

    // After the options load: the nick box shows the saved nick.
    void ShowOptions() override;

    // For tests: where the page's rules stand.
    const TChatPageLogic* Logic() const noexcept { return logic_.get(); }

private:
    class TNotices;
    class TConnection;

    void CreateIntroduction(TWindow& host);
    void CreateTalkControls(TWindow& host);
    void CreateTimers(TWindow& host);
    HWND Window() const;

    // TChatPageView
    void SetConnectCaption(const std::string& caption) override;
    void SetNickEnabled(bool enabled) override;
    std::string NickText() const override;
    void SetNickText(const std::string& nick) override;
    void SetPanelShown(bool shown) override;
    void FocusInput() override;
    std::string InputText() const override;
    void ClearInput() override;
    std::uint32_t SelectorColour() const override;
    void ClearDisplay() override;
    void ShowMessage(const std::string& text) override;
    void StartIdleTimer() override;
    void StopIdleTimer() override;
    void StartConnectDeadline() override;
    void StopConnectDeadline() override;
    // TChatConnectionFactory
    std::unique_ptr<TChatConnection> CreateConnection(const std::string& token) override;
    // TChatClock
    std::int64_t NowMs() const override;

    TChatPageSetup setup_;
    TChatNickPort nick_;
    TWindow* host_ = nullptr;
    std::unique_ptr<TNotices> notices_;

    // The controls; the host window owns them, these only name them.
    TEdit* txt_nick = nullptr;
    TButton* bntChatConnect = nullptr;
    TEdit* txt_mnchat_input = nullptr;
    TColorSelector* ColorSelector = nullptr;
    TButton* bntchatsend = nullptr;
    TButton* dxButton3 = nullptr;
    TPanel* minichat_panel_1 = nullptr;

    std::unique_ptr<TChatDisplay> txt_mnchat_display;
    std::unique_ptr<TTimer> MiniChatTimer;
    std::unique_ptr<TTimer> ConnectDeadlineTimer;
    // Last: it goes first, and with it any connection, while the rest is still there.
    std::unique_ptr<TChatPageLogic> logic_;
};

} // namespace glimra
