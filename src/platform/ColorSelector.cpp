#include "platform/ColorSelector.h"

#include <algorithm>
#include <array>

namespace glimra {

namespace {

constexpr std::array<COLORREF, 16> kColours{
    RGB(0, 0, 0),       // black
    RGB(255, 0, 0),     // red
    RGB(0, 0, 255),     // blue
    RGB(0, 128, 0),     // green
    RGB(128, 0, 0),     // maroon
    RGB(0, 0, 128),     // navy
    RGB(128, 0, 128),   // purple
    RGB(0, 128, 128),   // teal
    RGB(128, 128, 0),   // olive
    RGB(128, 128, 128), // grey
    RGB(255, 0, 255),   // fuchsia
    RGB(255, 255, 255), // white
    RGB(255, 255, 0),   // yellow
    RGB(0, 255, 0),     // lime
    RGB(0, 255, 255),   // aqua
    RGB(255, 251, 240), // cream
};

// An item's height at 96 DPI: a swatch a little taller than the window's text.
constexpr int kItemHeight = 16;
constexpr int kDroppedItems = static_cast<int>(kColours.size());

} // namespace

// No strings: each item's data is its colour, which is all that is drawn.
TColorSelector::TColorSelector(TWindow& parent, int id, const TRect96& bounds)
    : TControl(parent, id, bounds) {
    CreateHandle({WC_COMBOBOXW, "",
                  CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0});
    for (const COLORREF colour : kColours)
        SendMessageW(handle_, CB_ADDSTRING, 0, static_cast<LPARAM>(colour));
    SendMessageW(handle_, CB_SETCURSEL, 0, 0);
}

std::span<const COLORREF> TColorSelector::Colours() {
    return kColours;
}

COLORREF TColorSelector::Colour() const {
    const LRESULT index = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return kColours.front();
    return static_cast<COLORREF>(
        SendMessageW(handle_, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

bool TColorSelector::SetColour(COLORREF colour) {
    const auto found = std::find(kColours.begin(), kColours.end(), colour);
    if (found == kColours.end())
        return false;
    SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(found - kColours.begin()), 0);
    return true;
}

void TColorSelector::Command(WORD code) {
    if (code == CBN_SELCHANGE && OnChange)
        OnChange();
}

int TColorSelector::ItemHeight() const {
    return parent_.Scale(kItemHeight);
}

// The first question comes from inside the creation, for the closed box (item -1) and the
// items alike.
void TColorSelector::MeasureItem(MEASUREITEMSTRUCT& item) {
    item.itemHeight = static_cast<UINT>(ItemHeight());
}

void TColorSelector::DrawItem(const DRAWITEMSTRUCT& item) {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID != static_cast<UINT>(-1)) {
        RECT swatch = item.rcItem;
        const int inset = parent_.Scale(2);
        InflateRect(&swatch, -inset, -inset);
        const auto colour = static_cast<COLORREF>(item.itemData);
        HBRUSH fill = CreateSolidBrush(colour);
        FillRect(item.hDC, &swatch, fill);
        DeleteObject(fill);
        // The frame shows white and cream against the white list.
        FrameRect(item.hDC, &swatch, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0)
        DrawFocusRect(item.hDC, &item.rcItem);
}

// The items were measured at the DPI of the creation: at another they are told again. The
// window's height holds the dropped list as well.
void TColorSelector::Layout() {
    if (!handle_)
        return;
    const int itemHeight = ItemHeight();
    SendMessageW(handle_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight);
    SendMessageW(handle_, CB_SETITEMHEIGHT, 0, itemHeight);
    const TRect96 closed = bounds_;
    bounds_.height = closed.height + kDroppedItems * kItemHeight;
    TControl::Layout();
    bounds_ = closed;
}

} // namespace glimra
