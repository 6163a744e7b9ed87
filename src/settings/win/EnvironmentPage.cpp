#include "settings/win/EnvironmentPage.h"

#include "common/win/ExecutablePath.h"
#include "platform/Application.h"
#include "platform/ErrorGuard.h"
#include "platform/OwnWindows.h"
#include "settings/Autostart.h"
#include "settings/win/Pictures.h"

namespace glimra {

namespace {

enum TControlId : int {
    kCheckAuto = 1044,
    kGroupBox3,
    kTipLabel,
    kTipPicture,
    kTipLine1,
    kTipLine2,
    kTipLine3,
};

} // namespace

TEnvironmentPage::TEnvironmentPage(TApplication& application, TOptionsModel& options)
    : application_(application), options_(options) {}

void TEnvironmentPage::Create(TWindow& host) {
    host_ = &host;
    CheckAuto = &boxes_.Add(host, kCheckAuto, TRect96{11, 10}, "윈도우 시작시 자동 실행(&A)",
                            TCheckBoxId::CheckAuto);
    const TRect96 group{7, 40, 357, 168};
    host.Add<TGroupBox>(kGroupBox3, group, "Glimra 팁!");
    host.Add<TLabel>(kTipLabel, Inside(group, 14, 24), "Glimra 시작시 트레이 아이콘에서 감추기..");
    host.Add<TPicture>(kTipPicture, Inside(group, 14, 46, 271, 38), &PaintTrayArea);
    host.Add<TLabel>(kTipLine1, Inside(group, 14, 98),
                     "C:\\Program Files\\Glimra\\Config.ini  를 메모장으로");
    host.Add<TLabel>(kTipLine2, Inside(group, 14, 116),
                     "열어서 TrayAutoHideN 값을 0 에서 1 로 바꾸어 주면");
    host.Add<TLabel>(kTipLine3, Inside(group, 14, 134), "Glimra 시작시, 아이콘이 뜨지 않습니다.");
}

// Guarded here, not only by the caller: an entry the registry refuses must not cut short the
// options load that set the box, nor the start step after it. A box the user unchecked while an
// entry stays would tell something that is not so: it is checked again, and the user told why.
// A box the user checked while another folder's entry stands in the way is told likewise; the
// load, which checks the box at every start, tells nobody.
bool TEnvironmentPage::AutostartChanged(bool registered) {
    TAutoRunOutcome outcome{registered, {}, {}};
    RunGuarded([&] { outcome = CheckAutoClick(runKey_, ExecutableDirectory(), registered); },
               [] { return std::string("Tfrm_main autostart entry"); });
    if (!outcome.kept.empty()) {
        if (CheckAuto)
            CheckAuto->SetChecked(true);
        Warn(KeptRunEntriesMessage(outcome.kept));
    } else if (!outcome.inTheWay.empty() && options_.Loaded()) {
        Warn(EntriesInTheWayMessage(outcome.inTheWay));
    }
    return outcome.on;
}

void TEnvironmentPage::Warn(const std::string& text) {
    const HWND window = host_ ? GetAncestor(host_->Handle(), GA_ROOT) : nullptr;
    UserMessage(window, text, application_.Title(), MB_OK | MB_ICONWARNING);
}

} // namespace glimra
