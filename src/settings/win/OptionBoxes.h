#pragma once
// The check boxes that stand for options of the model: a click sets the option (and so runs its
// reaction), and after a load every box shows the model again.
#include <string>
#include <utility>
#include <vector>

#include "platform/Controls.h"
#include "settings/Options.h"

namespace glimra {

class TOptionBoxes {
public:
    explicit TOptionBoxes(TOptionsModel& options) : options_(options) {}

    TCheckBox& Add(TWindow& host, int id, const TRect96& place, const std::string& text,
                   TCheckBoxId box) {
        auto& check = host.Add<TCheckBox>(id, place, text);
        check.OnClick = [this, &check, box] { options_.SetChecked(box, check.Checked()); };
        boxes_.emplace_back(&check, box);
        return check;
    }

    // Setting a box from the program fires nothing, so nothing goes back into the model.
    void Show() const {
        for (const auto& [check, box] : boxes_)
            check->SetChecked(options_.Checked(box));
    }

private:
    TOptionsModel& options_;
    std::vector<std::pair<TCheckBox*, TCheckBoxId>> boxes_;
};

} // namespace glimra
