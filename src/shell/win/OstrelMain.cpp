// Ostrel's program body: one copy per desktop, the two permanent windows, the message loop.
#include <windows.h>

#include <ctime>

#include "common/BoundedLog.h"
#include "common/UpdateSettings.h"
#include "common/win/Handles.h"
#include "platform/Application.h"
#include "platform/DesktopWin.h"
#include "platform/ErrorGuard.h"
#include "settings/DataDirectory.h"
#include "settings/WebLinks.h"
#include "settings/win/FrmMain.h"
#include "shell/win/FrmTemp.h"

namespace glimra {
namespace {

// Lets the settings window reach the tray host without knowing its class.
class TTrayHostLink : public TTrayHost {
public:
    explicit TTrayHostLink(Tfrm_temp& form) : form_(form) {}
    void SetTrayIconActive(bool active) override { form_.SetTrayIconActive(active); }
    bool HotKeyEnabled() const override { return form_.HotKeyEnabled(); }
    void ShowTrayNotice(const std::string& title, const std::string& text) override {
        form_.ShowTrayNotice(title, text);
    }
    void ShowPostUpdateNotice() override { form_.ShowPostUpdateNotice(); }

private:
    Tfrm_temp& form_;
};

// Ostrel's error policy: an error that escapes an event handler is dropped and the program goes
// on with the next event; the user is not bothered, but the log keeps a line of it.
void DropAndNote(const std::exception* error, const std::string& where) {
    try {
        AppendToBoundedLog(
            DiagnosticLogFilePath(),
            DiagnosticLogLine(std::time(nullptr), where, error ? error->what() : "unknown error"));
    } catch (...) {
        // Nowhere left to note it.
    }
}

int RunOstrel() {
    SetApplicationErrorHandler(&DropAndNote);
    TApplication application;
    Tfrm_temp frm_temp(application.Handle());
    TTrayHostLink trayHost(frm_temp);
    const TWebLinks web = ReadWebLinks(ConfigFilePath());
    const TWebPageLink homePage{web.HomePage, WebLinkCaption(web.HomePage)};
    const TOpenWebPage openPage = [](const std::string& address) { OpenWebPage(address); };
    const TUpdateSettings update = ReadUpdateSettings(ConfigFilePath());
    frm_temp.SetPostUpdateNoticeLink(update.HomePage);
    Tfrm_main frm_main(application, trayHost, {homePage, web.VideoGuidePage, openPage}, update);
    frm_temp.OnOpenSettings = [&frm_main] { frm_main.OpenFromTray(); };
    frm_temp.HomePage = homePage;
    frm_temp.OnOpenWebPage = openPage;
    return application.Run();
}

} // namespace
} // namespace glimra

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The mutex is held, never released by hand, for the life of the process; a copy that finds
    // it already there ends at once without a word.
    HANDLE created = CreateMutexW(nullptr, TRUE, L"Ostrel");
    const DWORD lastError = GetLastError();
    glimra::TKernelHandle mutex(created);
    if (!mutex || lastError != ERROR_SUCCESS)
        return 0;
    glimra::RunOstrel();
    return 0;
}
