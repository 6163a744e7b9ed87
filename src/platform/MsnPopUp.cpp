#include "platform/MsnPopUp.h"

#include <algorithm>
#include <optional>
#include <shellapi.h>
#include <windowsx.h>

#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "platform/DesktopWin.h"
#include "platform/Window.h"

namespace glimra {

namespace {

constexpr UINT kSlideStepMs = 30;
// From the work area's edges, whichever edge the taskbar is on.
constexpr int kGapHorizontal = 16;
constexpr int kGapVertical = 2;
constexpr int kCascadeGap = 2;
constexpr UINT kDpiChangedMessage = 0x02E0; // WM_DPICHANGED

RECT WorkArea() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

std::optional<TTaskbarEdge> EdgeFromShell() {
    APPBARDATA bar{};
    bar.cbSize = sizeof(bar);
    if (!SHAppBarMessage(ABM_GETTASKBARPOS, &bar) || IsRectEmpty(&bar.rc))
        return std::nullopt;
    switch (bar.uEdge) {
    case ABE_TOP:
        return TTaskbarEdge::kTop;
    case ABE_LEFT:
        return TTaskbarEdge::kLeft;
    case ABE_RIGHT:
        return TTaskbarEdge::kRight;
    case ABE_BOTTOM:
        return TTaskbarEdge::kBottom;
    default:
        return std::nullopt;
    }
}

TTaskbarEdge EdgeFromWorkArea() {
    const RECT work = WorkArea();
    if (work.bottom < GetSystemMetrics(SM_CYSCREEN))
        return TTaskbarEdge::kBottom;
    if (work.top > 0)
        return TTaskbarEdge::kTop;
    if (work.left > 0)
        return TTaskbarEdge::kLeft;
    if (work.right < GetSystemMetrics(SM_CXSCREEN))
        return TTaskbarEdge::kRight;
    return TTaskbarEdge::kBottom;
}

bool SlidesVertically(TTaskbarEdge edge) {
    return edge == TTaskbarEdge::kBottom || edge == TTaskbarEdge::kTop;
}

[[nodiscard]] HFONT CreatePopUpFont(const TPopUpFont& font, int dpi) {
    LOGFONTW log{};
    log.lfHeight = -ScaleForDpi(font.pixelsAt96, dpi);
    log.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
    log.lfUnderline = font.underline ? TRUE : FALSE;
    log.lfCharSet = font.charset;
    log.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(log.lfFaceName, font.face.c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&log);
}

UINT TimerMs(std::chrono::milliseconds duration) {
    return static_cast<UINT>(std::clamp<long long>(duration.count(), 1, 0x7FFFFFFF));
}

} // namespace

TTaskbarEdge TaskbarEdge() {
    return EdgeFromShell().value_or(EdgeFromWorkArea());
}

RECT PopUpPlace(TTaskbarEdge edge, const RECT& workArea, SIZE size, int gapHorizontal,
                int gapVertical, int offset) {
    switch (edge) {
    case TTaskbarEdge::kTop: {
        const int right = workArea.right - gapHorizontal;
        const int top = workArea.top + gapVertical + offset;
        return {right - size.cx, top, right, top + size.cy};
    }
    case TTaskbarEdge::kLeft: {
        const int left = workArea.left + gapHorizontal + offset;
        const int bottom = workArea.bottom - gapVertical;
        return {left, bottom - size.cy, left + size.cx, bottom};
    }
    case TTaskbarEdge::kRight: {
        const int right = workArea.right - gapHorizontal - offset;
        const int bottom = workArea.bottom - gapVertical;
        return {right - size.cx, bottom - size.cy, right, bottom};
    }
    case TTaskbarEdge::kBottom:
        break;
    }
    const int right = workArea.right - gapHorizontal;
    const int bottom = workArea.bottom - gapVertical - offset;
    return {right - size.cx, bottom - size.cy, right, bottom};
}

// One popup on the screen: it slides in, stays, slides out and then destroys its own window.
// The object stays until its TMSNPopUp lets it go.
class TPopUpWindow : public TWindow {
public:
    TPopUpWindow(TPopUpSettings settings, HWND owner);
    ~TPopUpWindow() override;

    bool Showing() const { return Handle() != nullptr; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum class TPhase { kIn, kStay, kOut };

    // Every popup of the process that shows, for the cascade.
    static std::vector<TPopUpWindow*>& ShowingPopUps();
    // The popup's full size in the direction it slides.
    int Extent() const { return static_cast<int>(SlidesVertically(edge_) ? size_.cy : size_.cx); }
    int CascadeOffset() const;
    void Measure();
    RECT VisiblePart() const;
    POINT ContentOrigin() const;
    void Place();
    void SlideStep();
    void DisplayEnded();
    void Finish();
    void Paint(HDC dc);
    void DrawContent(HDC dc);
    bool OverLink(LPARAM clientPoint) const;
    void MouseMove(LPARAM clientPoint);
    void MouseLeave();
    void Click(LPARAM clientPoint);

    TPopUpSettings settings_;
    TTaskbarEdge edge_ = TTaskbarEdge::kBottom;
    SIZE size_{};
    int offset_ = 0;
    RECT final_{};
    int shown_ = 0; // pixels of the popup out of the taskbar edge
    TPhase phase_ = TPhase::kIn;
    TFontHolder titleFont_, textFont_, hoverFont_;
    RECT titleRect_{};
    RECT textRect_{}, hoverRect_{}; // where the text stands in either font
    bool hovering_ = false;
    bool trackingLeave_ = false;
    TTimer slideTimer_;
    TTimer displayTimer_;
};

std::vector<TPopUpWindow*>& TPopUpWindow::ShowingPopUps() {
    static std::vector<TPopUpWindow*> showing;
    return showing;
}

TPopUpWindow::TPopUpWindow(TPopUpSettings settings, HWND owner)
    : settings_(std::move(settings)), slideTimer_(*this, kSlideStepMs, [this] { SlideStep(); }),
      displayTimer_(*this, TimerMs(settings_.TimeOut), [this] { DisplayEnded(); }) {
    TCreateParams params;
    params.className = L"TMSNPopUp";
    params.caption = settings_.Title;
    params.style = WS_POPUP;
    params.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    params.owner = owner;
    // A popup window made at the default place is made at the screen's origin, on the primary
    // monitor, whose DPI it then has: the monitor it is going to show on.
    Create(params);
    if (!Handle())
        return;
    edge_ = TaskbarEdge();
    size_ = {Scale(settings_.Width), Scale(settings_.Height)};
    titleFont_.reset(CreatePopUpFont(settings_.TitleFont, Dpi()));
    textFont_.reset(CreatePopUpFont(settings_.TextFont, Dpi()));
    hoverFont_.reset(CreatePopUpFont(settings_.HoverFont, Dpi()));
    Measure();
    offset_ = CascadeOffset();
    final_ =
        PopUpPlace(edge_, WorkArea(), size_, Scale(kGapHorizontal), Scale(kGapVertical), offset_);
    shown_ = std::min(Scale(std::max(settings_.ScrollSpeed, 1)), Extent());
    Place();
    ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    slideTimer_.SetEnabled(true);
    ShowingPopUps().push_back(this);
}

TPopUpWindow::~TPopUpWindow() {
    std::erase(ShowingPopUps(), this);
}

// Beside the popups of the same edge that still show; back at the corner when the next place
// would leave the work area.
int TPopUpWindow::CascadeOffset() const {
    int offset = 0;
    for (const TPopUpWindow* other : ShowingPopUps())
        if (other->Showing() && other->edge_ == edge_)
            offset = std::max(offset, other->offset_ + other->Extent() + Scale(kCascadeGap));
    const RECT work = WorkArea();
    const bool vertical = SlidesVertically(edge_);
    const LONG room = vertical ? work.bottom - work.top : work.right - work.left;
    const int gap = Scale(vertical ? kGapVertical : kGapHorizontal);
    return gap + offset + Extent() <= room ? offset : 0;
}

// The title on one line from the content's corner; the text centred in the space below it.
void TPopUpWindow::Measure() {
    HDC dc = GetDC(Handle());
    if (!dc)
        return;
    const int left = Scale(settings_.IconLeft);
    const int top = Scale(settings_.IconTop);
    TEXTMETRICW metrics{};
    {
        TSelection font(dc, titleFont_.get());
        GetTextMetricsW(dc, &metrics);
    }
    titleRect_ = {left, top, size_.cx - left, top + metrics.tmHeight};
    const RECT area{left, titleRect_.bottom + top, size_.cx - left, size_.cy - top};
    const std::wstring text = Utf8ToWide(settings_.Text);
    auto place = [&](HFONT font) {
        TSelection selected(dc, font);
        RECT measured = area;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
                  DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        const int height = static_cast<int>(measured.bottom - measured.top);
        const int y = static_cast<int>(area.top) +
                      std::max(0, static_cast<int>(area.bottom - area.top) - height) / 2;
        return RECT{area.left, y, area.right, y + height};
    };
    textRect_ = place(textFont_.get());
    hoverRect_ = place(hoverFont_.get());
    ReleaseDC(Handle(), dc);
}

// The part of the popup that is out: the strip along the taskbar edge.
RECT TPopUpWindow::VisiblePart() const {
    RECT part = final_;
    switch (edge_) {
    case TTaskbarEdge::kBottom:
        part.top = part.bottom - shown_;
        break;
    case TTaskbarEdge::kTop:
        part.bottom = part.top + shown_;
        break;
    case TTaskbarEdge::kLeft:
        part.right = part.left + shown_;
        break;
    case TTaskbarEdge::kRight:
        part.left = part.right - shown_;
        break;
    }
    return part;
}

// Where the popup's own top-left corner is in the window: the side away from the taskbar comes
// out first, as if the whole popup rose from behind the taskbar.
POINT TPopUpWindow::ContentOrigin() const {
    switch (edge_) {
    case TTaskbarEdge::kTop:
        return {0, shown_ - size_.cy};
    case TTaskbarEdge::kLeft:
        return {shown_ - size_.cx, 0};
    case TTaskbarEdge::kBottom:
    case TTaskbarEdge::kRight:
        break;
    }
    return {0, 0};
}

void TPopUpWindow::Place() {
    const RECT part = VisiblePart();
    // The content moves against the window's edges: nothing of the old picture may be kept.
    SetWindowPos(Handle(), HWND_TOPMOST, part.left, part.top, part.right - part.left,
                 part.bottom - part.top, SWP_NOACTIVATE | SWP_NOCOPYBITS);
    InvalidateRect(Handle(), nullptr, FALSE);
    UpdateWindow(Handle());
}

void TPopUpWindow::SlideStep() {
    const int full = Extent();
    const int step = Scale(std::max(settings_.ScrollSpeed, 1));
    if (phase_ == TPhase::kIn) {
        shown_ = std::min(full, shown_ + step);
        if (shown_ == full) {
            phase_ = TPhase::kStay;
            slideTimer_.SetEnabled(false);
            displayTimer_.SetEnabled(true);
        }
    } else {
        shown_ -= step;
        if (shown_ <= 0) {
            Finish();
            return;
        }
    }
    Place();
}

void TPopUpWindow::DisplayEnded() {
    displayTimer_.SetEnabled(false);
    phase_ = TPhase::kOut;
    slideTimer_.SetEnabled(true);
}

void TPopUpWindow::Finish() {
    slideTimer_.SetEnabled(false);
    displayTimer_.SetEnabled(false);
    std::erase(ShowingPopUps(), this);
    Destroy();
}

// Drawn off screen and copied in one go: the window changes size on every step of the slide.
void TPopUpWindow::Paint(HDC dc) {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = std::max(static_cast<int>(client.right), 1);
    const int height = std::max(static_cast<int>(client.bottom), 1);
    TMemoryDcHolder memory(CreateCompatibleDC(dc));
    TBitmapHolder bitmap(CreateCompatibleBitmap(dc, width, height));
    if (!memory || !bitmap)
        return;
    {
        TSelection selected(memory.get(), bitmap.get());
        const POINT origin = ContentOrigin();
        SetViewportOrgEx(memory.get(), origin.x, origin.y, nullptr);
        DrawContent(memory.get());
        SetViewportOrgEx(memory.get(), 0, 0, nullptr);
        BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
    }
}

void TPopUpWindow::DrawContent(HDC dc) {
    auto vertex = [](LONG x, LONG y, COLORREF colour) {
        return TRIVERTEX{x,
                         y,
                         static_cast<COLOR16>(GetRValue(colour) << 8),
                         static_cast<COLOR16>(GetGValue(colour) << 8),
                         static_cast<COLOR16>(GetBValue(colour) << 8),
                         0};
    };
    TRIVERTEX corners[2] = {vertex(0, 0, settings_.GradientTop),
                            vertex(size_.cx, size_.cy, settings_.GradientBottom)};
    GRADIENT_RECT rect{0, 1};
    GradientFill(dc, corners, 2, &rect, 1, GRADIENT_FILL_RECT_V);
    const RECT whole{0, 0, size_.cx, size_.cy};
    TBrushHolder border(CreateSolidBrush(settings_.BorderColor));
    FrameRect(dc, &whole, border.get());

    SetBkMode(dc, TRANSPARENT);
    const std::wstring title = Utf8ToWide(settings_.Title);
    {
        TSelection font(dc, titleFont_.get());
        SetTextColor(dc, settings_.TitleFont.color);
        RECT place = titleRect_;
        DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &place,
                  DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    const std::wstring text = Utf8ToWide(settings_.Text);
    const TPopUpFont& look = hovering_ ? settings_.HoverFont : settings_.TextFont;
    TSelection font(dc, hovering_ ? hoverFont_.get() : textFont_.get());
    SetTextColor(dc, look.color);
    RECT place = hovering_ ? hoverRect_ : textRect_;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
              DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
}

// The text is a link where it stands in either font, so that the change of font under the
// mouse never takes the link away from under it.
bool TPopUpWindow::OverLink(LPARAM clientPoint) const {
    if (settings_.URL.empty())
        return false;
    const POINT origin = ContentOrigin();
    const POINT point{GET_X_LPARAM(clientPoint) - origin.x, GET_Y_LPARAM(clientPoint) - origin.y};
    return PtInRect(&textRect_, point) || PtInRect(&hoverRect_, point);
}

void TPopUpWindow::MouseMove(LPARAM clientPoint) {
    const bool over = OverLink(clientPoint);
    if (!trackingLeave_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
        trackingLeave_ = TrackMouseEvent(&track) != FALSE;
    }
    if (over == hovering_)
        return;
    hovering_ = over;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TPopUpWindow::MouseLeave() {
    trackingLeave_ = false;
    if (!hovering_)
        return;
    hovering_ = false;
    InvalidateRect(Handle(), nullptr, FALSE);
}

// The popup goes first: a browser that takes a while to come up must not find it still there.
void TPopUpWindow::Click(LPARAM clientPoint) {
    if (!OverLink(clientPoint))
        return;
    const std::string url = settings_.URL;
    const auto open = settings_.OpenLink;
    Finish();
    if (open)
        open(url);
    else
        OpenWebPageInDefaultBrowser(url);
}

LRESULT TPopUpWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(Handle(), &paint);
        if (dc)
            Paint(dc);
        EndPaint(Handle(), &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers everything
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
        MouseMove(lParam);
        return 0;
    case WM_MOUSELEAVE:
        MouseLeave();
        return 0;
    case WM_LBUTTONUP:
        Click(lParam);
        return 0;
    case kDpiChangedMessage:
        return 0; // the popup keeps its place and size on the monitor it was made for
    default:
        return TWindow::HandleMessage(message, wParam, lParam);
    }
}

TMSNPopUp::TMSNPopUp(const TWindow& owner) : owner_(owner) {}

TMSNPopUp::~TMSNPopUp() = default;

void TMSNPopUp::ShowPopUp() {
    ForgetClosed();
    auto popUp = std::make_unique<TPopUpWindow>(Settings, owner_.Handle());
    if (popUp->Showing())
        popUps_.push_back(std::move(popUp));
}

int TMSNPopUp::ShowingCount() const {
    return static_cast<int>(std::count_if(popUps_.begin(), popUps_.end(),
                                          [](const auto& popUp) { return popUp->Showing(); }));
}

HWND TMSNPopUp::LastPopUp() const {
    return popUps_.empty() ? nullptr : popUps_.back()->Handle();
}

void TMSNPopUp::ForgetClosed() {
    std::erase_if(popUps_, [](const auto& popUp) { return !popUp->Showing(); });
}

} // namespace glimra
