#pragma once
// The settings window's page of today's programs: a box for each row of their table, grouped as
// the table groups them, each with the program's own icon when the program is on this machine.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/win/Handles.h"
#include "platform/Controls.h"
#include "platform/FormPage.h"
#include "settings/Options.h"

namespace glimra {

class TTodaysProgramsPage final : public TFormPage {
public:
    explicit TTodaysProgramsPage(TOptionsModel& options);

    std::string Caption() const override { return "요즘 프로그램"; }
    void Create(TWindow& host) override;
    void ShowOptions() override;
    void DpiChanged() override;

private:
    void CreateGroup(TWindow& host, size_t group, int top);
    void StartReadingIcons();
    void ReadNextIcon();
    std::wstring IconFileOf(size_t row);

    TOptionsModel& options_;
    TWindow* host_ = nullptr;
    std::vector<TCheckBox*> boxes_; // one per row of the table
    std::vector<TIconHolder> icons_;
    // The icons are read one program per tick, so that a key pressed meanwhile comes first.
    std::unique_ptr<TTimer> iconTimer_;
    size_t nextIcon_ = 0;
    std::optional<std::map<std::string, std::wstring>> running_;
};

} // namespace glimra
