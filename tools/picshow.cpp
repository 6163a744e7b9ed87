// picshow: one window with every picture and small icon of the settings, notice and explanation
// windows side by side at the screen's DPI, so one screenshot shows them all.
//   picshow [--seconds N]    closes itself after N seconds (for unattended screenshots)
// The pictures go through the same painters and the icons through the same icon and image list
// functions as the product, on the dialog colour the windows use.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <iterator>
#include <string>

#include "common/win/Handles.h"
#include "platform/UiFont.h"
#include "settings/win/Pictures.h"

namespace glimra {
namespace {

constexpr TSmallIcon kAllSmallIcons[] = {
    TSmallIcon::Key,        TSmallIcon::Internet,    TSmallIcon::Speaker,  TSmallIcon::Glimra,
    TSmallIcon::Program,    TSmallIcon::TitleWord,   TSmallIcon::Msn,      TSmallIcon::NateOn,
    TSmallIcon::BuddyBuddy, TSmallIcon::Daum,        TSmallIcon::Taki,     TSmallIcon::Skype,
    TSmallIcon::GomPlayer,  TSmallIcon::MediaPlayer, TSmallIcon::KmPlayer, TSmallIcon::Afreeca,
};

// The layout in 96-DPI units: the mouse-corner picture on the left, everything else on the right.
constexpr int kMargin = 12;
constexpr int kRightColumn = kMargin + kMouseCornerSize.width + 20;
constexpr int kClientWidth = kRightColumn + 24 * 17 + kMargin;
constexpr int kClientHeight = 560;

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

class TShow {
public:
    explicit TShow(int dpi)
        : dpi_(dpi), images_(CreateSettingsImageList(dpi)), font_(CreateUiFont(12, dpi, false)) {
        for (size_t i = 0; i < std::size(kAllSmallIcons); ++i)
            icons_[i].reset(CreateSmallIcon(kAllSmallIcons[i], dpi));
        for (int i = 0; i < 3; ++i)
            programIcons_[i].reset(LoadProgramIcon(S(16 * (i + 1))));
    }

    void Paint(HDC dc) const {
        SetBkMode(dc, TRANSPARENT);
        const HGDIOBJ previousFont = SelectObject(dc, font_.get());
        PaintLeftColumn(dc);
        PaintRightColumn(dc);
        SelectObject(dc, previousFont);
    }

private:
    int S(int length) const { return MulDiv(length, dpi_, 96); }
    RECT Box(int x, int y, int w, int h) const { return {S(x), S(y), S(x + w), S(y + h)}; }

    void Label(HDC dc, int x, int y, const std::wstring& text) const {
        TextOutW(dc, S(x), S(y), text.c_str(), static_cast<int>(text.size()));
    }

    void PaintLeftColumn(HDC dc) const {
        const int top = 30;
        Label(dc, kMargin, 10,
              L"PaintMouseCorner + PaintPointer x 2  (DPI " + std::to_wstring(dpi_) + L")");
        PaintMouseCorner(dc, Box(kMargin, top, kMouseCornerSize.width, kMouseCornerSize.height),
                         dpi_);
        for (POINT spot : kMouseCornerPointerSpots)
            PaintPointer(
                dc, Box(kMargin + spot.x, top + spot.y, kPointerSize.width, kPointerSize.height),
                dpi_);
    }

    void PaintRightColumn(HDC dc) const {
        const int x = kRightColumn;
        Label(dc, x, 10, L"PaintWindowTitle");
        PaintWindowTitle(dc, Box(x, 30, kWindowTitleSize.width, kWindowTitleSize.height), dpi_);
        Label(dc, x, 302, L"PaintTrayArea");
        PaintTrayArea(dc, Box(x, 320, kTrayAreaSize.width, kTrayAreaSize.height), dpi_);
        Label(dc, x + kTrayAreaSize.width + 14, 302, L"PaintPointer");
        PaintPointer(
            dc, Box(x + kTrayAreaSize.width + 24, 324, kPointerSize.width, kPointerSize.height),
            dpi_);

        Label(dc, x, 368, L"CreateSmallIcon: 열쇠, 인터넷, 스피커, Glimra, 프로그램, 타이틀 ...");
        int column = 0;
        for (const TIconHolder& icon : icons_)
            DrawIconEx(dc, S(x + 24 * column++), S(386), icon.get(), S(16), S(16), 0, nullptr,
                       DI_NORMAL);

        Label(dc, x, 414, L"CreateSettingsImageList (ImageList1)");
        for (int i = 0; i < kSettingsImageCount; ++i) {
            ImageList_Draw(images_.get(), i, dc, S(x + 30 * i), S(432), ILD_NORMAL);
            Label(dc, x + 30 * i + 2, 450, std::to_wstring(i));
        }

        Label(dc, x, 474, L"LoadProgramIcon(16 / 32 / 48)");
        int left = x;
        for (const TIconHolder& icon : programIcons_) {
            if (icon)
                DrawIconEx(dc, S(left), S(492), icon.get(), 0, 0, 0, nullptr, DI_NORMAL);
            left += 60;
        }
    }

    int dpi_;
    TImageListHolder images_;
    TFontHolder font_;
    TIconHolder icons_[std::size(kAllSmallIcons)];
    TIconHolder programIcons_[3];
};

LRESULT CALLBACK ShowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* show = reinterpret_cast<TShow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (show)
            show->Paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_TIMER:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int SecondsFromCommandLine(const wchar_t* commandLine) {
    int seconds = 0;
    if (const wchar_t* option = std::wcsstr(commandLine, L"--seconds"))
        std::swscanf(option, L"--seconds %d", &seconds);
    return seconds;
}

int Run(HINSTANCE instance, const wchar_t* commandLine) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const int dpi = ScreenDpi();
    TShow show(dpi);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ShowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"GlimraPicShow";
    RegisterClassExW(&wc);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, MulDiv(kClientWidth, dpi, 96), MulDiv(kClientHeight, dpi, 96)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window =
        CreateWindowExW(0, wc.lpszClassName, L"picshow", style, 0, 0, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&show));
    if (const int seconds = SecondsFromCommandLine(commandLine); seconds > 0)
        SetTimer(window, 1, static_cast<UINT>(seconds) * 1000, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

} // namespace
} // namespace glimra

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    return glimra::Run(instance, commandLine);
}
