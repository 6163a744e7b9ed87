#pragma once
// The settings window's "환경설정" page: the autostart box and the tips.
#include <string>

#include "platform/FormPage.h"
#include "settings/Options.h"
#include "settings/win/AutostartWin.h"
#include "settings/win/OptionBoxes.h"

namespace glimra {

class TApplication;

class TEnvironmentPage final : public TFormPage {
public:
    TEnvironmentPage(TApplication& application, TOptionsModel& options);

    std::string Caption() const override { return "환경설정"; }
    void Create(TWindow& host) override;

    // After a load: the box shows the model.
    void ShowOptions() override { boxes_.Show(); }
    // The autostart option changed (a click, or the load): the Run keys follow. Returns whether
    // autostart is on afterwards.
    bool AutostartChanged(bool registered);

private:
    void Warn(const std::string& text);

    TApplication& application_;
    TOptionsModel& options_;
    TOptionBoxes boxes_{options_};
    TWindow* host_ = nullptr;
    TCheckBox* CheckAuto = nullptr;
    TWinRunKey runKey_;
};

} // namespace glimra
