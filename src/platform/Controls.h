#pragma once
// Child controls as objects. A control is created on a window with an id and a rectangle at
// 96 DPI; the window places it at its own DPI, gives it its font, and hands the notifications
// the control sends (WM_COMMAND, WM_NOTIFY, colours, owner drawing, the cursor) back to it,
// which fires its own handler. Pages and panels are control parents of their own, so Tab, the
// arrow keys and the & accelerators move between the controls on them.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>
#include <commctrl.h>

#include "platform/Window.h"

namespace glimra {

// A place and size at 96 DPI, relative to the parent's client area. A width or height of 0 is
// taken from the text (labels, check boxes, radio buttons).
struct TRect96 {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A place inside a group box or a frame: the parent's coordinates of a point given in the
// frame's own.
inline TRect96 Inside(const TRect96& frame, int left, int top, int width = 0, int height = 0) {
    return {frame.left + left, frame.top + top, width, height};
}

class TControl {
public:
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl();

    HWND Handle() const noexcept { return handle_; }
    int Id() const noexcept { return id_; }
    const TRect96& Bounds() const noexcept { return bounds_; }
    TWindow& Parent() const noexcept { return parent_; }

    void SetEnabled(bool enabled);
    bool Enabled() const;
    void SetVisible(bool visible);
    void SetText(const std::string& utf8);
    std::string Text() const;
    void SetFontStyle(TFontStyle style);
    // Text colour (0x00BBGGRR); CLR_INVALID for the system's.
    void SetTextColor(COLORREF color);
    void SetBounds(const TRect96& bounds);
    void Focus();

    // Called by the parent window; not for other callers.
    virtual void Layout();
    virtual void Command(WORD /*code*/) {}
    virtual bool Notify(const NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
    virtual HBRUSH ControlColor(HDC dc);
    virtual void DrawItem(const DRAWITEMSTRUCT& /*item*/) {}
    // An owner-drawn control asks for its items' size. The first question comes while its window
    // is being created, before Handle() is set: a control that answers it creates its window from
    // its own constructor (CreateHandle), so that the system reaches its override.
    virtual void MeasureItem(MEASUREITEMSTRUCT& /*item*/) {}
    // WM_HSCROLL or WM_VSCROLL from the control (a slider, a scroll bar): code is the request
    // (TB_LINEDOWN, SB_THUMBTRACK ...).
    virtual void Scroll(WORD /*code*/, bool /*vertical*/) {}
    virtual bool SetCursorOver() { return false; }
    // A frame that other controls lie on must stay under them, or it paints over them.
    virtual bool StaysAtBottom() const { return false; }

    static TControl* FromHandle(HWND handle);
    // The control whose window is being created on this thread, for the messages that its parent
    // gets before the window is attached; nullptr outside a creation.
    static TControl* BeingCreated() noexcept;

protected:
    struct TCreate {
        const wchar_t* className = L"STATIC";
        std::string text;
        DWORD style = 0;
        DWORD exStyle = 0;
    };
    TControl(TWindow& parent, int id, const TRect96& bounds, const TCreate& create);
    // For controls that create their window themselves (CreateHandle) or attach one.
    TControl(TWindow& parent, int id, const TRect96& bounds);
    void CreateHandle(const TCreate& create);
    void Attach(HWND handle);
    // Gives the control the parent's font of its style (Layout, at every DPI).
    virtual void ApplyFont();
    // The size that a width or height of 0 stands for, at the current DPI.
    virtual SIZE AutoSize() const;
    SIZE TextExtent() const;

    TWindow& parent_;
    int id_;
    TRect96 bounds_;
    HWND handle_ = nullptr;
    TFontStyle fontStyle_ = TFontStyle::kNormal;
    COLORREF textColor_ = CLR_INVALID;
};

class TLabel : public TControl {
public:
    TLabel(TWindow& parent, int id, const TRect96& bounds, const std::string& text);
};

// Blue, underlined, with the hand cursor; a click fires OnClick.
class TLinkLabel : public TControl {
public:
    TLinkLabel(TWindow& parent, int id, const TRect96& bounds, const std::string& text);
    std::function<void()> OnClick;
    void Command(WORD code) override;
    bool SetCursorOver() override;
};

class TButton : public TControl {
public:
    TButton(TWindow& parent, int id, const TRect96& bounds, const std::string& text);
    std::function<void()> OnClick;
    void Command(WORD code) override;
    void Click();
};

// Setting the state from the program fires nothing; a click by the user fires OnClick after the
// state has changed.
class TCheckBox : public TControl {
public:
    TCheckBox(TWindow& parent, int id, const TRect96& bounds, const std::string& text);
    bool Checked() const;
    void SetChecked(bool checked);
    // A small icon drawn over the start of the caption (which leaves blanks for it), offsetAt96
    // from the control's left edge; the control does not own the icon.
    void SetLeadingIcon(HICON icon, int offsetAt96);
    std::function<void()> OnClick;
    void Command(WORD code) override;
    void Layout() override;

protected:
    TCheckBox(TWindow& parent, int id, const TRect96& bounds, const std::string& text,
              DWORD buttonStyle);
    SIZE AutoSize() const override;

private:
    HWND icon_ = nullptr;
    int iconOffset_ = 0;
};

// The first button of each group starts a group; the buttons of one group follow it directly.
class TRadioButton : public TCheckBox {
public:
    TRadioButton(TWindow& parent, int id, const TRect96& bounds, const std::string& text,
                 bool firstOfGroup);
};

class TEdit : public TControl {
public:
    enum class TKind { kSingleLine, kReadOnlyMemo, kSingleLineBare };
    // kSingleLineBare: one line without a border (on the window colour, white).
    TEdit(TWindow& parent, int id, const TRect96& bounds, TKind kind = TKind::kSingleLine);
    ~TEdit() override;
    std::function<void()> OnChange;
    std::function<void()> OnExit; // the edit lost the keyboard focus
    // A character typed into the edit, before the edit sees it; true swallows it (no beep, no
    // new text). While it is set, Enter reaches the edit instead of the dialog's default button.
    std::function<bool(wchar_t key)> OnKeyPress;
    void Command(WORD code) override;

private:
    static TCreate CreateOf(TKind kind);
    static LRESULT CALLBACK KeyProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR self);
    LRESULT HandleKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);
};

// A drop-down list: the user picks one of the items, nothing else can be typed.
class TComboBox : public TControl {
public:
    TComboBox(TWindow& parent, int id, const TRect96& bounds, int visibleItems = 16);
    void AddItem(const std::string& text);
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::function<void()> OnChange;
    void Command(WORD code) override;
    void Layout() override;

private:
    int visibleItems_;
};

// A report view: columns, several items selectable, whole-row selection kept visible.
// A list view in columns whose widths follow the window's DPI.
class TReportListView : public TControl {
public:
    TReportListView(TWindow& parent, int id, const TRect96& bounds, const TCreate& create);
    // Small images; the control does not own the list.
    void SetSmallImages(HIMAGELIST images);
    void AddColumn(const std::string& caption, int widthAt96);
    int Count() const;
    void Layout() override;

private:
    std::vector<int> columnWidths_;
};

class TListView : public TReportListView {
public:
    TListView(TWindow& parent, int id, const TRect96& bounds);
    void AddItem(const std::string& caption, int imageIndex);
    void DeleteItem(int index);
    void Clear();
    std::vector<int> SelectedIndexes() const;
};

class TGroupBox : public TControl {
public:
    TGroupBox(TWindow& parent, int id, const TRect96& bounds, const std::string& text);
    bool StaysAtBottom() const override { return true; }
};

// A bar that shows how far something has got, from 0 to its maximum; a position beyond the
// maximum shows a full bar.
class TProgressBar : public TControl {
public:
    TProgressBar(TWindow& parent, int id, const TRect96& bounds);
    void SetMaximum(int maximum);
    void SetPosition(int position);
    int Position() const;
};

// A slider between a minimum and a maximum; a move by the user (mouse, keys) fires OnChange once
// the position has changed, a position set by the program fires nothing.
class TTrackBar : public TControl {
public:
    enum class TOrientation { kHorizontal, kVertical };
    TTrackBar(TWindow& parent, int id, const TRect96& bounds,
              TOrientation orientation = TOrientation::kHorizontal);
    void SetRange(int minimum, int maximum);
    void SetPosition(int position);
    int Position() const;
    std::function<void()> OnChange;
    void Scroll(WORD code, bool vertical) override;

private:
    int lastPosition_ = 0;
};

// Draws itself through a painter: (device context, client rectangle, DPI).
class TPicture : public TControl {
public:
    using TPainter = std::function<void(HDC, const RECT&, int dpi)>;
    TPicture(TWindow& parent, int id, const TRect96& bounds, TPainter painter);
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    TPainter painter_;
};

// A window of its own inside its parent that holds controls: the borderless panel of a radio
// group, a white frame, a page of a tab control.
class TPanel : public TControl {
public:
    TPanel(TWindow& parent, int id, const TRect96& bounds);
    ~TPanel() override;
    TWindow& Host() noexcept;
    void Layout() override;

protected:
    TPanel(TWindow& parent, int id, const TRect96& bounds, HWND parentHandle);
    void PlaceAt(const RECT& pixels);

private:
    class THostWindow;
    std::unique_ptr<THostWindow> host_;
};

class TTabControl;

class TTabPage : public TPanel {
public:
    TTabPage(TWindow& parent, TTabControl& tabs, int id);
    void Layout() override;

private:
    TTabControl& tabs_;
};

// A tab control with its pages in order; the active page is the only one shown.
class TTabControl : public TControl {
public:
    TTabControl(TWindow& parent, int id, const TRect96& bounds, int tabHeightAt96);
    TTabPage& AddPage(const std::string& caption);
    int ActivePage() const;
    void SetActivePage(int index);
    TTabPage& Page(int index) { return *pages_.at(static_cast<size_t>(index)); }
    // The pages' rectangle in the tab control's client pixels.
    RECT PageArea() const;
    std::function<void()> OnChange;
    bool Notify(const NMHDR& header, LRESULT& result) override;
    void Layout() override;

private:
    void ShowActivePageOnly();
    int tabHeight_;
    std::vector<TTabPage*> pages_;
};

} // namespace glimra
