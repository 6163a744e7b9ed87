#include "updater/win/MainWindow.h"

#include "platform/ErrorGuard.h"
#include "platform/UiFont.h"
#include "updater/win/MainProgram.h"
#include "updater/win/ProgramFolderWin.h"
#include "updater/win/ReleaseServerWin.h"
#include "updater/win/RunGuardWin.h"
#include "updater/win/UpdaterPolicies.h"

namespace glimra {
namespace {

constexpr UINT kStartRun = WM_APP + 1;
// Panel1 at 6,6 (286 x 55); its controls are placed at their offsets inside it.
constexpr TRect96 kPanel{6, 6, 286, 55};
constexpr int kLabelFile = 101;
constexpr int kLabelTotal = 102;
constexpr int kProgressFile = 103;
constexpr int kProgressTotal = 104;
// How long a closed window waits for the transfer to stop before the run is given up.
constexpr auto kCloseGrace = std::chrono::seconds(2);

} // namespace

TMainForm::TMainForm(HWND applicationWindow, TMainFormSettings settings, TRunGuardWin& guard)
    : settings_(std::move(settings)), guard_(guard) {
    TCreateParams params;
    params.className = L"TMainForm";
    params.caption = "Glimra 업데이트..";
    params.style = WS_CAPTION | WS_SYSMENU | WS_BORDER | WS_CLIPCHILDREN;
    params.owner = applicationWindow;
    params.icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    params.fontFace = FixedUiFontFace();
    Create(params);
    labelFile_ = &Add<TLabel>(kLabelFile, Inside(kPanel, 10, 11, 42, 13), "파일 : ");
    labelTotal_ = &Add<TLabel>(kLabelTotal, Inside(kPanel, 10, 32, 42, 13), "전체 : ");
    progressFile_ = &Add<TProgressBar>(kProgressFile, Inside(kPanel, 53, 9, 223, 16));
    progressTotal_ = &Add<TProgressBar>(kProgressTotal, Inside(kPanel, 53, 30, 223, 16));
    SetClientSizeCentred(298, 67);
}

TMainForm::~TMainForm() = default;

void TMainForm::Show() {
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            FormActivate();
        break;
    case kStartRun:
        RunDownload();
        return 0;
    case WM_PAINT:
        PaintPanelEdge();
        return 0;
    default:
        break;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

// The run begins once, after the activation has been handled: it processes messages itself,
// so a later activation must find it started.
void TMainForm::FormActivate() {
    if (RunStarted)
        return;
    RunStarted = true;
    PostMessageW(Handle(), kStartRun, 0, 0);
}

void TMainForm::RunDownload() {
    UseUpdaterErrorPolicy();
    DisableGhosting();
    // Composited painting keeps the bars from flickering while they move.
    SetWindowLongPtrW(Handle(), GWL_EXSTYLE,
                      GetWindowLongPtrW(Handle(), GWL_EXSTYLE) | WS_EX_COMPOSITED);
    TotalDone = 0;

    TProgramFolderWin folder(settings_.programDirectory);
    TReleaseServerWin server(settings_.baseUrl, settings_.programDirectory, settings_.timeouts,
                             settings_.timeout);
    TSignatureCheckWin signature(settings_.publicKey);
    server_ = &server;
    const TRunOutcome outcome =
        RunUpdate({folder, server, signature, *this, guard_}, settings_.serverVersion);
    server_ = nullptr;
    if (outcome == TRunOutcome::kStopped)
        return; // the guard's deadline still ends the run if the window is left open
    guard_.Finish();
    StartMainProgram();
    PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

// Closing the window while files arrive cancels the run, which then leaves the installed
// program as it was and starts it; the window closes when the run has ended. A transfer that
// does not stop soon is left behind: the guard gives the run up.
bool TMainForm::CloseQuery() {
    if (!server_)
        return true;
    server_->Cancel();
    guard_.GiveUpWithin(kCloseGrace);
    return false;
}

void TMainForm::FileProgress(int64_t received) {
    const auto bytes = static_cast<int>(static_cast<uint32_t>(received));
    progressFile_->SetPosition(bytes);
    progressTotal_->SetPosition(static_cast<int>(static_cast<uint32_t>(TotalDone)) + bytes);
}

void TMainForm::SetTotalMaximum(int32_t maximum) {
    progressTotal_->SetMaximum(maximum);
}

void TMainForm::BeginFile(int number, int count, const std::string& name, int32_t size) {
    progressFile_->SetPosition(0);
    progressFile_->SetMaximum(size);
    labelFile_->SetText("파일 : " + name);
    labelTotal_->SetText("전체 : " + std::to_string(number) + " / " + std::to_string(count));
    UpdateWindow(Handle());
}

void TMainForm::SetTotalDone(int64_t totalDone) {
    TotalDone = totalDone;
    progressTotal_->SetPosition(static_cast<int>(static_cast<uint32_t>(TotalDone)));
}

// Panel1's bevel: raised inside, lowered outside.
void TMainForm::PaintPanelEdge() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    RECT edge{Scale(kPanel.left), Scale(kPanel.top), Scale(kPanel.left + kPanel.width),
              Scale(kPanel.top + kPanel.height)};
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
    EndPaint(Handle(), &paint);
}

} // namespace glimra
