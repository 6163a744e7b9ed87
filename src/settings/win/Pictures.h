#pragma once
// The pictures and small icons of the settings window, the first-run notice and the two
// explanation windows. They are drawn with GDI at run time instead of being shipped as bitmaps,
// so they stay sharp at every DPI. Each painter draws in 96-DPI design coordinates scaled by
// dpi / 96, starting at the top-left of bounds, and never outside bounds.
#include <windows.h>
#include <commctrl.h>

namespace glimra {

struct TPictureSize {
    int width;
    int height;
};

// A piece of the task bar's notification area: a few tray icons and the clock, the program's
// icon among them circled in red.
inline constexpr TPictureSize kTrayAreaSize{271, 38};
void PaintTrayArea(HDC dc, const RECT& bounds, int dpi);

// What a window title is: an example browser window with its title text marked, and what a
// title word in the list does.
inline constexpr TPictureSize kWindowTitleSize{350, 262};
void PaintWindowTitle(HDC dc, const RECT& bounds, int dpi);

// A desktop with the pointer's dashed way into the top-left corner (0,0), and what reaching the
// corner does. The two pointer pictures go on top of it at kMouseCornerPointerSpots.
inline constexpr TPictureSize kMouseCornerSize{363, 439};
void PaintMouseCorner(HDC dc, const RECT& bounds, int dpi);
// Top-left of each pointer picture, from the top-left of the mouse-corner picture at 96 DPI:
// the pointer in the corner, and where its way begins.
inline constexpr POINT kMouseCornerPointerSpots[2]{{0, 0}, {262, 214}};

// The arrow pointer, tip at the top-left; only the arrow is drawn, the background stays.
inline constexpr TPictureSize kPointerSize{15, 22};
void PaintPointer(HDC dc, const RECT& bounds, int dpi);

// The small icons (16 x 16 at 96 DPI) of the settings window and its image list.
enum class TSmallIcon {
    Key,       // before "단축키 :"
    Internet,  // the all-Internet-Explorer-windows option
    Speaker,   // the mute option
    Glimra,    // the option that hides the program's own windows
    Program,   // a program of the program list
    TitleWord, // a word of the title list
    Msn,
    NateOn,
    BuddyBuddy,
    Daum,
    Taki,
    Skype,
    GomPlayer,
    MediaPlayer,
    KmPlayer,
    Afreeca,
};
inline constexpr int kSmallIconSize = 16;
void PaintSmallIcon(TSmallIcon icon, HDC dc, const RECT& bounds, int dpi);
// The icon at 16 x 16 scaled to dpi, with a transparent background. The caller owns it
// (TIconHolder).
[[nodiscard]] HICON CreateSmallIcon(TSmallIcon icon, int dpi);

// The entries of the settings window's image list ImageList1. The program list shows entry 4
// and the title list entry 7 for every item; the messenger and player lists one each.
enum TSettingsImage : int {
    kImageMsn = 0,
    kImageNateOn = 1,
    kImageBuddyBuddy = 2,
    kImageDaum = 3,
    kImageProgram = 4,
    kImageTaki = 5,
    kImageSkype = 6,
    kImageTitleWord = 7,
    kImageGomPlayer = 8,
    kImageMediaPlayer = 9,
    kImageKmPlayer = 10,
    kImageAfreeca = 11,
    kSettingsImageCount = 12,
};
// 32-bit images with masks, 16 x 16 scaled to dpi. The caller owns the list (TImageListHolder).
[[nodiscard]] HIMAGELIST CreateSettingsImageList(int dpi);

// The program's own icon is icon resource 1 of the running program (48, 32 and 16 pixels).
inline constexpr int kProgramIconResource = 1;
// That icon at size x size pixels, or null when the running module has none. The caller owns
// it (TIconHolder).
[[nodiscard]] HICON LoadProgramIcon(int size);
// An icon filling the area, on the windows' face colour.
void PaintIcon(HICON icon, HDC dc, const RECT& area);

} // namespace glimra
