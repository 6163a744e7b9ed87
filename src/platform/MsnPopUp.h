#pragma once
// A small notification window that slides out of the taskbar's edge at the corner of the screen,
// stays for a while and slides back: shown on top of everything without ever taking the focus,
// so it never interrupts what the user is typing. Its text may be a link that the user's
// default browser opens. Everything it shows is the caller's; the window only knows how.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace glimra {

class TWindow;
class TPopUpWindow;

struct TPopUpFont {
    std::wstring face;
    int pixelsAt96 = 12; // character height
    bool bold = false;
    bool underline = false;
    COLORREF color = RGB(0, 0, 0);
    BYTE charset = DEFAULT_CHARSET;
};

// Which edge of the primary monitor the taskbar is on: the popup sits in the corner beside it
// and slides out of it.
enum class TTaskbarEdge { kBottom, kTop, kLeft, kRight };

// The edge from the shell where it tells, otherwise from the side on which the work area leaves
// the monitor short; the bottom when neither says.
TTaskbarEdge TaskbarEdge();

// Where a popup of the given size stands once fully in, on a work area with the taskbar at the
// edge: in the corner beside the taskbar, gapHorizontal pixels from the work area's left or right
// edge and gapVertical pixels from its top or bottom, and offset pixels further away from the
// taskbar (the popups already showing nearer to it).
RECT PopUpPlace(TTaskbarEdge edge, const RECT& workArea, SIZE size, int gapHorizontal,
                int gapVertical, int offset);

// What a popup shows and how it moves.
struct TPopUpSettings {
    std::string Title;
    std::string Text;
    std::string URL; // the text is a link to it; empty: plain text
    TPopUpFont TitleFont;
    TPopUpFont TextFont;
    TPopUpFont HoverFont; // the text's font while the mouse is over it
    int Width = 160;      // at 96 DPI
    int Height = 121;
    COLORREF GradientTop = RGB(255, 255, 255);
    COLORREF GradientBottom = RGB(255, 255, 255);
    COLORREF BorderColor = RGB(128, 128, 128);
    int IconLeft = 8; // where the content starts (no icon is drawn)
    int IconTop = 8;
    std::chrono::milliseconds TimeOut{7000}; // fully shown, between sliding in and out
    int ScrollSpeed = 9;                     // pixels at 96 DPI of each 30 ms step of the slide
    // Opens the link; the shell's default handler for the address unless replaced.
    std::function<void(const std::string& url)> OpenLink;
};

class TMSNPopUp {
public:
    // The popups are owned by owner's window (created by then), so that they go with it.
    explicit TMSNPopUp(const TWindow& owner);
    TMSNPopUp(const TMSNPopUp&) = delete;
    TMSNPopUp& operator=(const TMSNPopUp&) = delete;
    ~TMSNPopUp();

    // What the next ShowPopUp shows; popups already showing keep what they had.
    TPopUpSettings Settings;

    // Shows one popup more; popups still showing stay, and the new one stands beside them.
    void ShowPopUp();
    // How many of this object's popups are showing.
    int ShowingCount() const;
    // The window of the popup shown last while it shows, else null.
    HWND LastPopUp() const;

private:
    void ForgetClosed();

    const TWindow& owner_;
    std::vector<std::unique_ptr<TPopUpWindow>> popUps_;
};

} // namespace glimra
