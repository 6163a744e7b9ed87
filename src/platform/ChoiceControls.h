#pragma once
// Two controls that offer choices: a combo box whose text can also be typed, and a report view
// whose rows carry check boxes and icons of their own, some rows locked in their state.
#include <string>
#include <vector>
#include <windows.h>

#include "platform/Controls.h"

namespace glimra {

// A text box with a drop-down list of suggestions: picking one puts it in the box, typing works
// as in an edit. Text() is what the box holds.
class TEditComboBox : public TControl {
public:
    TEditComboBox(TWindow& parent, int id, const TRect96& bounds, int visibleItems = 12);
    void AddItem(const std::string& text);
    int Count() const;
    // The edit inside, which has the keyboard focus while the user types.
    HWND EditHandle() const;
    void Layout() override;

private:
    int visibleItems_;
};

// A report view with a check box on every row; space ticks the focused row. A locked row shows
// ticked and greyed, and neither the mouse nor the keys change it.
class TCheckListView : public TReportListView {
public:
    TCheckListView(TWindow& parent, int id, const TRect96& bounds);
    // Returns the row's index; texts go to the columns in order.
    int AddRow(const std::vector<std::string>& texts, int imageIndex, bool locked);
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    void SetRowImage(int row, int imageIndex);
    // Puts the keyboard's row (focused and selected) on row, scrolled into view.
    void FocusRow(int row);
    bool Notify(const NMHDR& header, LRESULT& result) override;

private:
    bool Locked(int row) const;
    bool PaintsRow(const NMLVCUSTOMDRAW& draw, LRESULT& result) const;

    std::vector<bool> locked_;
    bool settingLocked_ = false;
};

} // namespace glimra
