/*
 * Wraps two Win32 controls, a combo box that also takes typed text and a list view with check
 * boxes. The list view keeps a flag for each added row in locked_, whose indices must match the
 * control's rows. SetChecked skips a locked row, Notify refuses to change its tick and PaintsRow
 * greys its text. AddRow ticks such a row itself and raises settingLocked_ to get past Notify.
 */
#include "platform/ChoiceControls.h"

#include <commctrl.h>

#include "common/win/WideText.h"

namespace glimra {

namespace {

// The check box's state image: 1 unticked, 2 ticked.
constexpr UINT kUnticked = INDEXTOSTATEIMAGEMASK(1);
// The state image index sits in bits 12 to 15 of the item state, so ticked is 0x2000 and unticked
// 0x1000.
constexpr UINT kTicked = INDEXTOSTATEIMAGEMASK(2);

} // namespace

TEditComboBox::TEditComboBox(TWindow& parent, int id, const TRect96& bounds, int visibleItems)
    : TControl(parent, id, bounds,
               {WC_COMBOBOXW, "",
                CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0}),
      visibleItems_(visibleItems) {}

void TEditComboBox::AddItem(const std::string& text) {
    SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(text).c_str()));
}

int TEditComboBox::Count() const {
    return static_cast<int>(SendMessageW(handle_, CB_GETCOUNT, 0, 0));
}

HWND TEditComboBox::EditHandle() const {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    // Falls back to the combo box itself when the system gives no details.
    return GetComboBoxInfo(handle_, &info) ? info.hwndItem : handle_;
}

// The height given is the closed box's; the window's height also holds the dropped list.
void TEditComboBox::Layout() {
    // The larger height is lent to the base Layout and then taken back; otherwise each layout
    // would add the list again. With 12 items, a closed height of 21 becomes 21 + 12 * 14 = 189
    // for the call.
    const TRect96 closed = bounds_;
    bounds_.height = closed.height + visibleItems_ * 14;
    TControl::Layout();
    bounds_ = closed;
}

TCheckListView::TCheckListView(TWindow& parent, int id, const TRect96& bounds)
    : TReportListView(parent, id, bounds,
                      {WC_LISTVIEWW, "",
                       static_cast<DWORD>(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                          WS_TABSTOP | WS_GROUP),
                       WS_EX_CLIENTEDGE}) {
    // These styles belong to the list view and not to the window, so they can't be passed at
    // creation and are set afterwards.
    ListView_SetExtendedListViewStyle(handle_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
}

int TCheckListView::AddRow(const std::vector<std::string>& texts, int imageIndex, bool locked) {
    std::wstring first = Utf8ToWide(texts.empty() ? std::string() : texts.front());
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = Count();
    item.pszText = first.data();
    item.iImage = imageIndex;
    const int row = static_cast<int>(
        SendMessageW(handle_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // A refused insert leaves locked_ untouched, so the flags still match the rows.
    if (row < 0)
        return row;
    // Inserted at the index the control reported and not just appended, so later flags move along
    // with their rows.
    locked_.insert(locked_.begin() + row, locked);
    // Column 0 is the item's own text, given at the insert.
    for (size_t column = 1; column < texts.size(); ++column) {
        std::wstring text = Utf8ToWide(texts[column]);
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(column);
        sub.pszText = text.data();
        SendMessageW(handle_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&sub));
    }
    if (locked) {
        // The control sends LVN_ITEMCHANGING while the state is being set, and Notify would refuse
        // the tick because the row is already marked as locked.
        settingLocked_ = true;
        ListView_SetItemState(handle_, row, kTicked, LVIS_STATEIMAGEMASK);
        settingLocked_ = false;
    }
    return row;
}

bool TCheckListView::Checked(int row) const {
    return ListView_GetCheckState(handle_, static_cast<UINT>(row)) != FALSE;
}

void TCheckListView::SetChecked(int row, bool checked) {
    if (!Locked(row))
        ListView_SetItemState(handle_, row, checked ? kTicked : kUnticked, LVIS_STATEIMAGEMASK);
}

void TCheckListView::SetRowImage(int row, int imageIndex) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = imageIndex;
    SendMessageW(handle_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TCheckListView::FocusRow(int row) {
    ListView_SetItemState(handle_, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    ListView_EnsureVisible(handle_, row, FALSE);
}

bool TCheckListView::Locked(int row) const {
    // A row without a flag yet, as during its own insert, counts as unlocked, and so does -1.
    return row >= 0 && static_cast<size_t>(row) < locked_.size() && locked_[row];
}

bool TCheckListView::Notify(const NMHDR& header, LRESULT& result) {
    if (header.code == LVN_ITEMCHANGING) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Only the tick is guarded. Going from 0x1000 to 0x2000 differs by 0x3000, inside the
        // mask; a change of selection or focus leaves zero there and passes, so locked rows can
        // still be selected.
        const bool stateImageChanges =
            (change.uChanged & LVIF_STATE) != 0 &&
            ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK);
        // TRUE refuses the change.
        result = stateImageChanges && Locked(change.iItem) && !settingLocked_ ? TRUE : FALSE;
        return true;
    }
    if (header.code == NM_CUSTOMDRAW)
        return PaintsRow(reinterpret_cast<const NMLVCUSTOMDRAW&>(header), result);
    return false;
}

// Locked rows in the system's grey text.
bool TCheckListView::PaintsRow(const NMLVCUSTOMDRAW& draw, LRESULT& result) const {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Asks for a call per row; without it the item stage below would not be reached.
        result = CDRF_NOTIFYITEMDRAW;
        return true;
    case CDDS_ITEMPREPAINT:
        // The structure is the system's, which reads the colour back from it.
        if (Locked(static_cast<int>(draw.nmcd.dwItemSpec)))
            const_cast<NMLVCUSTOMDRAW&>(draw).clrText = GetSysColor(COLOR_GRAYTEXT);
        result = CDRF_DODEFAULT;
        return true;
    default:
        return false;
    }
}

} // namespace glimra
