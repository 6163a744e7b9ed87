/*
 * Wraps standard Win32 child controls in objects, so the rest of the program works with UTF-8
 * text, 96-DPI coordinates and callbacks. Creating a control ends in Attach, which stores the
 * object as a property of its window; FromHandle uses that to get from a window back to its
 * object. Windows are created with no size, so nothing can be seen until Layout turns bounds_, the
 * font and the parent's DPI into a place in pixels. User actions come in through Command, Notify,
 * Scroll and DrawItem, which call handlers such as OnClick if they are set. Panels and tab pages
 * differ: their window is a TWindow that hosts further controls.
 */
#include "platform/Controls.h"

#include <algorithm>
#include <commctrl.h>

#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "platform/ErrorGuard.h"

namespace glimra {

namespace {

// Attach, FromHandle and the destructor must use the same property name, or a window no longer
// leads to its object.
const wchar_t kControlProperty[] = L"Glimra.Control";
constexpr COLORREF kLinkColor = RGB(0, 0, 255);

// The static's initializer runs once per process, before the first control is created.
// CreateWindowExW finds the list view, tab, progress and track bar classes by name, so they must
// be registered by then.
void EnsureCommonControls() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                                    ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                    ICC_BAR_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)done;
}

// Position and size are scaled separately and then added, so controls of equal width stay equally
// wide in pixels wherever they stand. Left 10 and width 80 at 144 DPI give left 15 and right 15 +
// 120 = 135.
RECT ToPixels(const TRect96& bounds, int dpi) {
    const int left = ScaleForDpi(bounds.left, dpi);
    const int top = ScaleForDpi(bounds.top, dpi);
    return {left, top, left + ScaleForDpi(bounds.width, dpi),
            top + ScaleForDpi(bounds.height, dpi)};
}

// Set while CreateHandle is inside CreateWindowExW, null otherwise. Per thread, because a window's
// messages run on the thread that creates it.
thread_local TControl* beingCreated = nullptr;

} // namespace

// ---- TControl ----------------------------------------------------------------------------------

TControl::TControl(TWindow& parent, int id, const TRect96& bounds)
    : parent_(parent), id_(id), bounds_(bounds) {}

// While this constructor runs, the derived part does not exist yet, so a message sent during the
// creation reaches TControl's own virtual methods. A class that must answer such a message itself
// uses the constructor above and calls CreateHandle from its own body.
TControl::TControl(TWindow& parent, int id, const TRect96& bounds, const TCreate& create)
    : TControl(parent, id, bounds) {
    CreateHandle(create);
}

// Some controls send their parent questions from inside CreateWindowEx (an owner-drawn combo
// box its item height), when the parent cannot yet tell them by their window.
void TControl::CreateHandle(const TCreate& create) {
    EnsureCommonControls();
    const std::wstring text = Utf8ToWide(create.text);
    // Creating one control can lead to the creation of another on the same thread. The outer one
    // is kept here and put back afterwards, by a destructor, so that an exception restores it too.
    TControl* const outer = beingCreated;
    beingCreated = this;
    struct TRestore {
        TControl* outer;
        ~TRestore() { beingCreated = outer; }
    } restore{outer};
    // For a child window the menu parameter carries the control's id, which comes back in
    // WM_COMMAND. Place and size stay 0 until Layout runs.
    Attach(CreateWindowExW(create.exStyle, create.className, text.c_str(),
                           WS_CHILD | WS_VISIBLE | create.style, 0, 0, 0, 0, parent_.Handle(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                           GetModuleHandleW(nullptr), nullptr));
}

// Gives the object whose window is just being made, since FromHandle finds nothing before Attach
// has run. Null when no creation is under way.
TControl* TControl::BeingCreated() noexcept {
    return beingCreated;
}

TControl::~TControl() {
    // The window may already have gone with its parent, hence IsWindow. The property is removed
    // first, so messages sent during DestroyWindow no longer lead to an object that is being
    // destroyed.
    if (handle_ && IsWindow(handle_)) {
        RemovePropW(handle_, kControlProperty);
        DestroyWindow(handle_);
    }
}

void TControl::Attach(HWND handle) {
    handle_ = handle;
    if (handle_)
        SetPropW(handle_, kControlProperty, this);
}

// Null for a null handle and for a window that was not attached to a TControl.
TControl* TControl::FromHandle(HWND handle) {
    return handle ? static_cast<TControl*>(GetPropW(handle, kControlProperty)) : nullptr;
}

void TControl::SetEnabled(bool enabled) {
    EnableWindow(handle_, enabled ? TRUE : FALSE);
}

bool TControl::Enabled() const {
    return IsWindowEnabled(handle_) != FALSE;
}

void TControl::SetVisible(bool visible) {
    // SW_SHOWNA shows the control without activating it.
    ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetText(const std::string& utf8) {
    SetWindowTextW(handle_, Utf8ToWide(utf8).c_str());
    // A width or height of 0 means "as large as the text needs", so new text calls for a new size.
    if (bounds_.width == 0 || bounds_.height == 0)
        Layout();
}

std::string TControl::Text() const {
    const int length = GetWindowTextLengthW(handle_);
    // One character more than the length, for the terminator. GetWindowTextLengthW may report more
    // than there is, so the count really copied decides the final size: "OK" gives a buffer of 3
    // and a result of 2.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(handle_, text.data(), length + 1)));
    return WideToUtf8(text);
}

void TControl::SetFontStyle(TFontStyle style) {
    fontStyle_ = style;
    Layout();
}

void TControl::SetTextColor(COLORREF color) {
    textColor_ = color;
    // The colour takes effect in the next painting, through ControlColor, so a repaint is asked
    // for here.
    InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::SetBounds(const TRect96& bounds) {
    bounds_ = bounds;
    Layout();
}

void TControl::Focus() {
    SetFocus(handle_);
}

// Size of the text in pixels, measured as a single line. A fresh device context holds the system's
// default font, so the control's own has to be selected first.
SIZE TControl::TextExtent() const {
    HDC dc = GetDC(handle_);
    HGDIOBJ old = SelectObject(dc, parent_.Font(fontStyle_));
    const std::wstring text = Utf8ToWide(Text());
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // Empty text has no height of its own; the font's line height stands in, so an automatically
    // sized control without text does not collapse.
    if (size.cy == 0) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        size.cy = metrics.tmHeight;
    }
    // The former font goes back before the context is released.
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
    return size;
}

// In pixels, unlike bounds_. One pixel is added to the width beyond the measured text.
SIZE TControl::AutoSize() const {
    SIZE text = TextExtent();
    text.cx += 1;
    return text;
}

void TControl::ApplyFont() {
    // FALSE asks for no repaint, because Layout invalidates the whole control at its end.
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(parent_.Font(fontStyle_)), FALSE);
}

void TControl::Layout() {
    if (!handle_)
        return;
    ApplyFont();
    RECT place = ToPixels(bounds_, parent_.Dpi());
    // Width and height are automatic independently of each other, and the natural size is already
    // in pixels, so it is not scaled again. With left 10, top 20 and both sizes 0 at 96 DPI, a
    // natural size of 53 by 16 gives right 63 and bottom 36.
    if (bounds_.width == 0 || bounds_.height == 0) {
        const SIZE natural = AutoSize();
        if (bounds_.width == 0)
            place.right = place.left + natural.cx;
        if (bounds_.height == 0)
            place.bottom = place.top + natural.cy;
    }
    SetWindowPos(handle_, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(handle_, nullptr, TRUE);
}

HBRUSH TControl::ControlColor(HDC dc) {
    // CLR_INVALID marks a control without a colour of its own; the device context is then left as
    // it is. Otherwise the text is drawn transparently, so the returned brush shows between the
    // letters.
    if (textColor_ == CLR_INVALID)
        return nullptr;
    ::SetTextColor(dc, textColor_);
    SetBkMode(dc, TRANSPARENT);
    return GetSysColorBrush(COLOR_BTNFACE);
}

// ---- labels and buttons ------------------------------------------------------------------------

TLabel::TLabel(TWindow& parent, int id, const TRect96& bounds, const std::string& text)
    : TControl(parent, id, bounds, {L"STATIC", text, SS_LEFT | SS_NOPREFIX, 0}) {}

TLinkLabel::TLinkLabel(TWindow& parent, int id, const TRect96& bounds, const std::string& text)
    : TControl(parent, id, bounds, {L"STATIC", text, SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0}) {
    // A static control reports clicks only because of SS_NOTIFY above. Font and colour are set as
    // plain fields here; the next Layout applies them.
    fontStyle_ = TFontStyle::kLink;
    textColor_ = kLinkColor;
}

void TLinkLabel::Command(WORD code) {
    if (code == STN_CLICKED && OnClick)
        OnClick();
}

bool TLinkLabel::SetCursorOver() {
    // A system cursor is shared, so it is not destroyed after use.
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649))); // IDC_HAND
    return true;
}

TButton::TButton(TWindow& parent, int id, const TRect96& bounds, const std::string& text)
    : TControl(parent, id, bounds, {L"BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0}) {}

void TButton::Command(WORD code) {
    if (code == BN_CLICKED)
        Click();
}

void TButton::Click() {
    if (OnClick)
        OnClick();
}

TCheckBox::TCheckBox(TWindow& parent, int id, const TRect96& bounds, const std::string& text)
    : TCheckBox(parent, id, bounds, text, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP) {}

TCheckBox::TCheckBox(TWindow& parent, int id, const TRect96& bounds, const std::string& text,
                     DWORD buttonStyle)
    : TControl(parent, id, bounds, {L"BUTTON", text, buttonStyle, 0}) {}

bool TCheckBox::Checked() const {
    // The check state is kept by the window itself: the automatic button styles change it on a
    // click before BN_CLICKED is sent.
    return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
    // BM_SETCHECK sends no BN_CLICKED, so OnClick does not run. Sent to a radio button, it does
    // not clear the others of its group as a click does.
    SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The icon is a child of the check box, so a click on it is a click on the box.
void TCheckBox::SetLeadingIcon(HICON icon, int offsetAt96) {
    // The icon window is made on the first call; later calls just exchange the icon.
    // WS_CLIPCHILDREN keeps the box from painting over it, and SS_REALSIZECONTROL fits the icon to
    // the size that Layout gives the window.
    if (!icon_) {
        SetWindowLongPtrW(handle_, GWL_STYLE,
                          GetWindowLongPtrW(handle_, GWL_STYLE) | WS_CLIPCHILDREN);
        icon_ =
            CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL,
                            0, 0, 0, 0, handle_, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Nothing here destroys the icon, so its handle remains the caller's to release.
    SendMessageW(icon_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    iconOffset_ = offsetAt96;
    Layout();
}

void TCheckBox::Layout() {
    TControl::Layout();
    if (!icon_)
        return;
    // Read after the base has placed the box, since the icon is centred in the new height: in a
    // client area 24 high, a 16 pixel icon starts at (24 - 16) / 2 = 4.
    RECT client{};
    GetClientRect(handle_, &client);
    const int size = ScaleForDpi(16, parent_.Dpi());
    SetWindowPos(icon_, nullptr, ScaleForDpi(iconOffset_, parent_.Dpi()),
                 (client.bottom - size) / 2, size, size, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCheckBox::Command(WORD code) {
    if (code == BN_CLICKED && OnClick)
        OnClick();
}

// The box and the gap before the text, then the text.
SIZE TCheckBox::AutoSize() const {
    SIZE text = TextExtent();
    text.cx += ScaleForDpi(18, parent_.Dpi());
    // The height is at least 16 units, whatever the font. At 96 DPI a text of 40 by 13 gives 58 by
    // 16.
    text.cy = std::max<LONG>(text.cy, ScaleForDpi(16, parent_.Dpi()));
    return text;
}

// WS_GROUP opens a group that lasts until the next control with that style, and the automatic
// style clears the other buttons of the group on a click. The tab stop goes to the first button
// alone; the arrow keys move within the group.
TRadioButton::TRadioButton(TWindow& parent, int id, const TRect96& bounds, const std::string& text,
                           bool firstOfGroup)
    : TCheckBox(parent, id, bounds, text,
                BS_AUTORADIOBUTTON | (firstOfGroup ? WS_GROUP | WS_TABSTOP : 0)) {}

// ---- edits and lists ---------------------------------------------------------------------------

namespace {
// Together with KeyProc this number identifies the subclass, so adding and removing must use the
// same pair.
constexpr UINT_PTR kEditKeySubclass = 1;
} // namespace

// The two single-line kinds differ in the sunken client edge. The memo has no ES_AUTOHSCROLL, so
// its lines wrap at the control's width.
TControl::TCreate TEdit::CreateOf(TKind kind) {
    switch (kind) {
    case TKind::kSingleLine:
        break;
    case TKind::kReadOnlyMemo:
        return {L"EDIT", "",
                ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
                WS_EX_STATICEDGE};
    case TKind::kSingleLineBare:
        return {L"EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 0};
    }
    return {L"EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE};
}

TEdit::TEdit(TWindow& parent, int id, const TRect96& bounds, TKind kind)
    : TControl(parent, id, bounds, CreateOf(kind)) {
    // The base constructor has already created the window, and the object travels along as
    // reference data for KeyProc.
    SetWindowSubclass(handle_, &TEdit::KeyProc, kEditKeySubclass,
                      reinterpret_cast<DWORD_PTR>(this));
}

TEdit::~TEdit() {
    // Must happen before the base destructor destroys the window: the messages sent then would
    // otherwise reach KeyProc with a TEdit that is gone.
    if (handle_)
        RemoveWindowSubclass(handle_, &TEdit::KeyProc, kEditKeySubclass);
}

void TEdit::Command(WORD code) {
    // A single-line edit sends EN_CHANGE for text set by the program too, so OnChange can run from
    // inside SetText.
    if (code == EN_CHANGE && OnChange)
        OnChange();
    else if (code == EN_KILLFOCUS && OnExit)
        OnExit();
}

LRESULT CALLBACK TEdit::KeyProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR /*id*/, DWORD_PTR self) {
    LRESULT result = 0;
    // Handlers run inside a window procedure, so the call goes through RunGuarded. When that
    // returns false, the message gets the edit's default treatment instead of an unfinished
    // result.
    const bool handled = RunGuarded(
        [&] { result = reinterpret_cast<TEdit*>(self)->HandleKeyMessage(message, wParam, lParam); },
        [] { return std::string("TEdit key press"); });
    return handled ? result : DefSubclassProc(handle, message, wParam, lParam);
}

// The dialog keys would turn Enter into the default button's click before the edit saw it; a
// handler that listens for keys gets it as a character like any other.
LRESULT TEdit::HandleKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE && OnKeyPress) {
        LRESULT code = DefSubclassProc(handle_, message, wParam, lParam);
        // The pointer is null when the question is not about a particular message. Just Enter is
        // claimed, so Tab and Escape keep their meaning in the dialog.
        const auto* keyMessage = reinterpret_cast<const MSG*>(lParam);
        if (keyMessage && keyMessage->message == WM_KEYDOWN && keyMessage->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    // True from the handler swallows the character; false lets the edit insert it as usual.
    if (message == WM_CHAR && OnKeyPress && OnKeyPress(static_cast<wchar_t>(wParam)))
        return 0;
    return DefSubclassProc(handle_, message, wParam, lParam);
}

TComboBox::TComboBox(TWindow& parent, int id, const TRect96& bounds, int visibleItems)
    : TControl(parent, id, bounds,
               {WC_COMBOBOXW, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0}),
      visibleItems_(visibleItems) {}

void TComboBox::AddItem(const std::string& text) {
    // The temporary wide string lives until SendMessageW has returned, by which time the combo box
    // has its own copy.
    SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(text).c_str()));
}

int TComboBox::ItemIndex() const {
    // -1 (CB_ERR) when nothing is chosen.
    return static_cast<int>(SendMessageW(handle_, CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) {
    // An index of -1 clears the choice. CB_SETCURSEL sends no CBN_SELCHANGE, so OnChange does not
    // run.
    SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TComboBox::Command(WORD code) {
    if (code == CBN_SELCHANGE && OnChange)
        OnChange();
}

// The height given is the closed box's; the window's height also holds the dropped list.
void TComboBox::Layout() {
    const TRect96 closed = bounds_;
    // The list gets 14 units per visible item: a box 21 high with 8 items makes a window 21 + 112
    // = 133 units high.
    bounds_.height = closed.height + visibleItems_ * 14;
    TControl::Layout();
    // Without this the next Layout would add the list's height a second time.
    bounds_ = closed;
}

TReportListView::TReportListView(TWindow& parent, int id, const TRect96& bounds,
                                 const TCreate& create)
    : TControl(parent, id, bounds, create) {}

void TReportListView::SetSmallImages(HIMAGELIST images) {
    // A list view without LVS_SHAREIMAGELISTS destroys its image list together with itself.
    // TListView does not set that style, so images given to it must not be destroyed elsewhere as
    // well.
    ListView_SetImageList(handle_, images, LVSIL_SMALL);
}

void TReportListView::AddColumn(const std::string& caption, int widthAt96) {
    std::wstring text = Utf8ToWide(caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text.data();
    column.cx = ScaleForDpi(widthAt96, parent_.Dpi());
    // The count of columns so far is the new column's index, which puts it last; the width must
    // therefore be recorded after the insertion.
    SendMessageW(handle_, LVM_INSERTCOLUMNW, columnWidths_.size(),
                 reinterpret_cast<LPARAM>(&column));
    // Kept unscaled, so that Layout can work out the pixels afresh at another DPI.
    columnWidths_.push_back(widthAt96);
}

int TReportListView::Count() const {
    return ListView_GetItemCount(handle_);
}

void TReportListView::Layout() {
    TControl::Layout();
    // Puts back the widths given to AddColumn, so a column the user has dragged returns to its
    // original width.
    for (size_t i = 0; i < columnWidths_.size(); ++i)
        ListView_SetColumnWidth(handle_, static_cast<int>(i),
                                ScaleForDpi(columnWidths_[i], parent_.Dpi()));
}

TListView::TListView(TWindow& parent, int id, const TRect96& bounds)
    : TReportListView(parent, id, bounds,
                      {WC_LISTVIEWW, "",
                       static_cast<DWORD>(LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_GROUP),
                       0}) {
    ListView_SetExtendedListViewStyle(handle_, LVS_EX_FLATSB | LVS_EX_FULLROWSELECT);
    // The area behind the items and the background of their text are separate colours, so both are
    // set.
    ListView_SetBkColor(handle_, RGB(255, 255, 255));
    ListView_SetTextBkColor(handle_, RGB(255, 255, 255));
}

void TListView::AddItem(const std::string& caption, int imageIndex) {
    std::wstring text = Utf8ToWide(caption);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // The present count as index appends the item at the end.
    item.iItem = Count();
    item.pszText = text.data();
    item.iImage = imageIndex;
    SendMessageW(handle_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TListView::DeleteItem(int index) {
    // Later items move down by one. To delete several, go from the highest index to the lowest:
    // with 1 and 3 selected, deleting 1 first would turn 3 into 2.
    ListView_DeleteItem(handle_, index);
}

void TListView::Clear() {
    ListView_DeleteAllItems(handle_);
}

std::vector<int> TListView::SelectedIndexes() const {
    std::vector<int> selected;
    int index = -1;
    // The search starts after the given index, so -1 begins with the first item and the result
    // comes out in ascending order.
    while ((index = ListView_GetNextItem(handle_, index, LVNI_SELECTED)) != -1)
        selected.push_back(index);
    return selected;
}

TGroupBox::TGroupBox(TWindow& parent, int id, const TRect96& bounds, const std::string& text)
    : TControl(parent, id, bounds, {L"BUTTON", text, BS_GROUPBOX | WS_CLIPSIBLINGS, 0}) {}

TProgressBar::TProgressBar(TWindow& parent, int id, const TRect96& bounds)
    : TControl(parent, id, bounds, {PROGRESS_CLASSW, "", 0, 0}) {
    SetMaximum(100);
}

void TProgressBar::SetMaximum(int maximum) {
    SendMessageW(handle_, PBM_SETRANGE32, 0, maximum);
}

void TProgressBar::SetPosition(int position) {
    // The bar limits the position to its range: 130 with a maximum of 100 becomes 100.
    SendMessageW(handle_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

int TProgressBar::Position() const {
    return static_cast<int>(SendMessageW(handle_, PBM_GETPOS, 0, 0));
}

TTrackBar::TTrackBar(TWindow& parent, int id, const TRect96& bounds, TOrientation orientation)
    : TControl(parent, id, bounds,
               {TRACKBAR_CLASSW, "",
                static_cast<DWORD>(WS_TABSTOP | WS_GROUP | TBS_AUTOTICKS |
                                   (orientation == TOrientation::kVertical ? TBS_VERT : TBS_HORZ)),
                0}) {}

void TTrackBar::SetRange(int minimum, int maximum) {
    // The first message asks for no redraw and the second does, so the bar is repainted once, with
    // both limits in place.
    SendMessageW(handle_, TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageW(handle_, TBM_SETRANGEMAX, TRUE, maximum);
    lastPosition_ = Position();
}

void TTrackBar::SetPosition(int position) {
    SendMessageW(handle_, TBM_SETPOS, TRUE, position);
    // Read back rather than copied, because the bar limits the value: 12 in a range of 0 to 10
    // becomes 10. With lastPosition_ in step, Scroll does not take the program's own move for one
    // by the user.
    lastPosition_ = Position();
}

int TTrackBar::Position() const {
    return static_cast<int>(SendMessageW(handle_, TBM_GETPOS, 0, 0));
}

// A drag reports every step and its end, a key its step and the key's release: only the steps
// that moved the slider are changes.
void TTrackBar::Scroll(WORD /*code*/, bool /*vertical*/) {
    const int position = Position();
    if (position == lastPosition_)
        return;
    // Stored before the handler runs, so a SetPosition from inside OnChange leaves its own value
    // in place. Reports at 4, 5 and 5 after a last position of 4 cause a single call, for 5.
    lastPosition_ = position;
    if (OnChange)
        OnChange();
}

TPicture::TPicture(TWindow& parent, int id, const TRect96& bounds, TPainter painter)
    : TControl(parent, id, bounds, {L"STATIC", "", SS_OWNERDRAW, 0}), painter_(std::move(painter)) {
}

void TPicture::DrawItem(const DRAWITEMSTRUCT& item) {
    // The painter works in device pixels and gets the DPI to scale by; without a painter nothing
    // is drawn.
    if (painter_)
        painter_(item.hDC, item.rcItem, parent_.Dpi());
}

// ---- panels, pages and tabs --------------------------------------------------------------------

class TPanel::THostWindow : public TWindow {
public:
    THostWindow(TWindow& parent, HWND parentHandle) {
        CreateChild(L"TGlimraPanel", parent, parentHandle);
    }
};

TPanel::TPanel(TWindow& parent, int id, const TRect96& bounds)
    : TPanel(parent, id, bounds, parent.Handle()) {}

// The logical parent supplies the DPI, while parentHandle is the window the panel really lies in;
// for a tab page that is the tab control. The host window exists already when it is attached, so
// CreateHandle is not used.
TPanel::TPanel(TWindow& parent, int id, const TRect96& bounds, HWND parentHandle)
    : TControl(parent, id, bounds) {
    host_ = std::make_unique<THostWindow>(parent, parentHandle);
    Attach(host_->Handle());
}

// The host window goes with its controls; the base must not destroy it a second time.
TPanel::~TPanel() {
    host_.reset();
    handle_ = nullptr;
}

TWindow& TPanel::Host() noexcept {
    return *host_;
}

void TPanel::Layout() {
    // The base Layout is not called: a panel has no font to set, and a size of 0 is taken
    // literally instead of measuring text.
    PlaceAt(ToPixels(bounds_, parent_.Dpi()));
}

void TPanel::PlaceAt(const RECT& pixels) {
    SetWindowPos(handle_, nullptr, pixels.left, pixels.top, pixels.right - pixels.left,
                 pixels.bottom - pixels.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The hosted controls are laid out again after each placement, so they follow a change of DPI.
    host_->LayoutControls();
}

TTabPage::TTabPage(TWindow& parent, TTabControl& tabs, int id)
    : TPanel(parent, id, {}, tabs.Handle()), tabs_(tabs) {}

void TTabPage::Layout() {
    // A page ignores its own bounds, which are empty, and fills the area the tab control leaves
    // free.
    PlaceAt(tabs_.PageArea());
}

TTabControl::TTabControl(TWindow& parent, int id, const TRect96& bounds, int tabHeightAt96)
    : TControl(parent, id, bounds,
               {WC_TABCONTROLW, "", WS_TABSTOP | WS_GROUP | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT}),
      tabHeight_(tabHeightAt96) {}

TTabPage& TTabControl::AddPage(const std::string& caption) {
    std::wstring text = Utf8ToWide(caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    // The new tab and its entry in pages_ get the same index, which ShowActivePageOnly relies on.
    const auto index = static_cast<int>(pages_.size());
    SendMessageW(handle_, TCM_INSERTITEMW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
    // Page ids follow from the control's id: the third page of control 5 gets 5 * 100 + 2 = 502.
    // They stay apart from those of control 6 up to 100 pages.
    TTabPage& page = parent_.Add<TTabPage>(*this, id_ * 100 + index);
    // A plain pointer, so the page has to live as long as the tab control uses it.
    pages_.push_back(&page);
    ShowActivePageOnly();
    return page;
}

int TTabControl::ActivePage() const {
    return TabCtrl_GetCurSel(handle_);
}

void TTabControl::SetActivePage(int index) {
    TabCtrl_SetCurSel(handle_, index);
    // TabCtrl_SetCurSel sends no TCN_SELCHANGE, so the pages are switched here and OnChange does
    // not run.
    ShowActivePageOnly();
}

void TTabControl::ShowActivePageOnly() {
    // -1 when no tab is chosen, which hides all pages.
    const int active = ActivePage();
    for (size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->SetVisible(static_cast<int>(i) == active);
}

RECT TTabControl::PageArea() const {
    RECT area{};
    GetClientRect(handle_, &area);
    // FALSE turns the whole client area into the part below the tabs. The result is in the tab
    // control's client coordinates, which suit the pages because they are its children.
    TabCtrl_AdjustRect(handle_, FALSE, &area);
    return area;
}

bool TTabControl::Notify(const NMHDR& header, LRESULT& result) {
    if (header.code != TCN_SELCHANGE)
        return false;
    // The notification comes after the choice has changed, so ActivePage already names the new
    // tab. The pages are switched first, and OnChange finds the new one showing.
    ShowActivePageOnly();
    if (OnChange)
        OnChange();
    result = 0;
    return true;
}

void TTabControl::Layout() {
    TControl::Layout();
    // The tabs keep their height at every DPI; their width follows the captions.
    TabCtrl_SetItemSize(handle_, 0, ScaleForDpi(tabHeight_, parent_.Dpi()));
    // Comes after the tab height is set, since PageArea depends on it. Hidden pages are placed
    // too, so switching tabs needs no layout.
    for (TTabPage* page : pages_)
        page->Layout();
}

} // namespace glimra
