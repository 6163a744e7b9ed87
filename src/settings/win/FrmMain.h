#pragma once
// The settings window: a frame with a tab for each page it is given, the rule that every close
// saves the options, and the start step's marks. It is created hidden at start and lives for the
// whole run; its controls are built when it is first shown, whatever shows it. The pages own their
// controls, the program around it owns the rest.
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/Controls.h"
#include "platform/FormPage.h"
#include "platform/Window.h"
#include "settings/Options.h"
#include "settings/win/WebPageLink.h"

namespace glimra {

class TApplication;
class TFileError;

// The settings start step, in its two parts; the window marks how far it has come.
class TSettingsStartStep {
public:
    virtual ~TSettingsStartStep() = default;
    // The options loaded and shown, the windows a killed run left hidden back, the trigger key
    // bound (or refused), the watchers following the options.
    virtual void PrepareTrigger() = 0;
    // The usage ping and the post-update notice.
    virtual void Finish() = 0;
};

// What the frame itself shows besides the pages.
struct TSettingsFrame {
    std::string versionText; // of "version.ini", for the caption
    TWebPageLink homePage;   // the link under the pages
    TOpenWebPage openPage;
};

class Tfrm_main : public TForm {
public:
    // One tab per page, in the order given. The window saves options at every close.
    Tfrm_main(TApplication& application, TOptionsModel& options, TSettingsFrame frame,
              std::vector<std::unique_ptr<TFormPage>> pages, TSettingsStartStep& startStep);
    ~Tfrm_main() override;

    // Opens the window from the tray, or brings it to the front when it is already open.
    void OpenFromTray();
    // The options are loaded: the pages built so far show them.
    void ShowOptions();
    // Whether the window has been shown and so holds its tabs, pages and controls.
    bool ControlsBuilt() const noexcept { return PageControl1 != nullptr; }
    // The save of a hide, which has taken the program's windows down already: a save that
    // fails is told once they are back.
    void SaveOnHiding();
    // The save of a quit that another program asked for: nobody is asked or told anything.
    void SaveQuietly();
    // The tray menu's exit: saves as a close does, and when that fails asks whether to end
    // without saving. True when the program may end.
    bool ExitQuery();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool CloseQuery() override;
    bool EndSessionQuery() override;
    void DpiChanged() override;

private:
    void BuildControls();
    const std::vector<std::unique_ptr<TFormPage>>& BuiltPages() const;
    void StartTimerTimer();
    void SaveOptions();
    // Saves; when that fails, asks the question and returns the user's answer.
    bool SavedOrLeftUnsaved(const std::string& question);
    bool AskWithoutSaving(const TFileError& error, const std::string& question);

    TOptionsModel& options_;
    TSettingsFrame frame_;
    TSettingsStartStep& startStep_;
    TTabControl* PageControl1 = nullptr;
    TTimer StartTimer;
    // Destroyed before the window's controls, which their handlers name.
    std::vector<std::unique_ptr<TFormPage>> pages_;
};

} // namespace glimra
