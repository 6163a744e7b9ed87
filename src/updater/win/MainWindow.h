#pragma once
// The download window: two labels and two bars over the staged update run, which starts at the
// window's first activation. When the run ends it starts Ostrel and closes itself, unless the
// server's list itself was unusable; then it stays open until the user closes it.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/Controls.h"
#include "platform/HttpClient.h"
#include "platform/Window.h"
#include "updater/UpdateRun.h"

namespace glimra {

class TReleaseServerWin;
class TRunGuardWin;

struct TMainFormSettings {
    std::string serverVersion; // the server's version text, trimmed
    std::string programDirectory;
    std::string baseUrl;
    std::string publicKey;
    THttpTimeouts timeouts;
    std::chrono::milliseconds timeout; // TimeoutSeconds of the settings
};

class TMainForm : public TForm, private TDownloadView {
public:
    // The guard watches the run's deadline and takes its log.
    TMainForm(HWND applicationWindow, TMainFormSettings settings, TRunGuardWin& guard);
    ~TMainForm() override;
    void Show();

protected:
    bool IsMainForm() const override { return true; }
    bool CloseQuery() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FormActivate();
    void RunDownload();
    void PaintPanelEdge();

    void SetTotalMaximum(int32_t maximum) override;
    void BeginFile(int number, int count, const std::string& name, int32_t size) override;
    void SetTotalDone(int64_t totalDone) override;
    void FileProgress(int64_t received) override;

    TMainFormSettings settings_;
    TRunGuardWin& guard_;
    TLabel* labelFile_;
    TLabel* labelTotal_;
    TProgressBar* progressFile_;
    TProgressBar* progressTotal_;
    int64_t TotalDone = 0;
    bool RunStarted = false;
    TReleaseServerWin* server_ = nullptr; // while the run is under way
};

} // namespace glimra
