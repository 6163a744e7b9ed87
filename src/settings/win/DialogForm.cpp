#include "settings/win/DialogForm.h"

#include "settings/win/Pictures.h"

namespace glimra {

namespace {
constexpr int kIconSize = 32;
constexpr int kExitWidth = 82;
constexpr int kExitHeight = 22;
} // namespace

TDialogForm::TDialogForm(HWND owner, const TFrame& frame) {
    TCreateParams params;
    params.className = frame.className;
    params.caption = frame.caption;
    params.style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    params.exStyle = WS_EX_CONTROLPARENT | (frame.topmost ? WS_EX_TOPMOST : 0);
    params.owner = owner;
    Create(params);
    captionIcon_.reset(LoadProgramIcon(GetSystemMetrics(SM_CXSMICON)));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(captionIcon_.get()));
    SetClientSizeCentred(frame.clientWidth, frame.clientHeight);
}

// The window goes before the icon it shows in its caption.
TDialogForm::~TDialogForm() {
    Destroy();
}

TPicture& TDialogForm::AddProgramIcon(int id, int left, int top) {
    icon_.reset(LoadProgramIcon(Scale(kIconSize)));
    const HICON icon = icon_.get();
    return Add<TPicture>(id, TRect96{left, top, kIconSize, kIconSize},
                         [icon](HDC dc, const RECT& area, int) { PaintIcon(icon, dc, area); });
}

TButton& TDialogForm::AddExitButton(int left, int top) {
    TButton& button = Add<TButton>(IDCANCEL, TRect96{left, top, kExitWidth, kExitHeight}, "닫기");
    button.OnClick = [this] { Close(); };
    SetFirstFocus(button);
    return button;
}

LRESULT TDialogForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        // The default handling would put the focus on the window itself.
        if (Activated(wParam))
            return 0;
        break;
    case WM_COMMAND:
        // Enter or Esc where no button of that identifier exists.
        if (lParam == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            Close();
            return 0;
        }
        break;
    default:
        break;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

// Like a dialog, the window gives the focus back to the control that had it when it lost the
// front. Returns whether it placed the focus.
bool TDialogForm::Activated(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focused = GetFocus();
        if (focused && IsChild(Handle(), focused))
            focus_ = focused;
        return false;
    }
    if (!focus_ || !IsWindow(focus_))
        return false;
    SetFocus(focus_);
    return true;
}

void PlaceAfter(const TControl& previous, TControl& next) {
    RECT placed{};
    GetWindowRect(previous.Handle(), &placed);
    const int dpi = previous.Parent().Dpi();
    // Rounded up, so that next never covers the end of previous's text at this DPI.
    const int widthAt96 = ((placed.right - placed.left) * 96 + dpi - 1) / dpi;
    TRect96 bounds = next.Bounds();
    bounds.left = previous.Bounds().left + widthAt96;
    bounds.top = previous.Bounds().top;
    next.SetBounds(bounds);
}

} // namespace glimra
