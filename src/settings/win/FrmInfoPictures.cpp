#include "settings/win/FrmInfoPictures.h"

#include "settings/win/Pictures.h"

namespace glimra {

namespace {
enum TControlId : int {
    kImage1 = 100,
    kImage2,
    kImage3,
};

constexpr int kMouseCornerLeft = 5;
constexpr int kMouseCornerTop = 5;

TRect96 PointerPlace(const POINT& spot) {
    return {kMouseCornerLeft + static_cast<int>(spot.x), kMouseCornerTop + static_cast<int>(spot.y),
            kPointerSize.width, kPointerSize.height};
}

// A pointer leaves its background alone, so its picture shows the piece of the mouse-corner
// picture that it covers, with the arrow on it.
TPicture::TPainter PointerOnMouseCorner(const POINT& spot) {
    return [spot](HDC dc, const RECT& area, int dpi) {
        const int left = area.left - ScaleForDpi(static_cast<int>(spot.x), dpi);
        const int top = area.top - ScaleForDpi(static_cast<int>(spot.y), dpi);
        const RECT under{left, top, left + ScaleForDpi(kMouseCornerSize.width, dpi),
                         top + ScaleForDpi(kMouseCornerSize.height, dpi)};
        PaintMouseCorner(dc, under, dpi);
        PaintPointer(dc, area, dpi);
    };
}

// The siblings above it (the pointers) are left out of what it paints.
TPicture& ClipSiblings(TPicture& picture) {
    SetWindowLongPtrW(picture.Handle(), GWL_STYLE,
                      GetWindowLongPtrW(picture.Handle(), GWL_STYLE) | WS_CLIPSIBLINGS);
    return picture;
}
} // namespace

Tfrm_info1::Tfrm_info1(HWND owner)
    : TDialogForm(owner, {L"Tfrm_info1", "설명", 359, 307}),
      Image1(Add<TPicture>(kImage1, TRect96{4, 6, kWindowTitleSize.width, kWindowTitleSize.height},
                           &PaintWindowTitle)),
      bntExit(AddExitButton(138, 276)) {}

Tfrm_Info2::Tfrm_Info2(HWND owner)
    : TDialogForm(owner, {L"Tfrm_Info2", "마우스 좌표 감지 설명", 373, 482}),
      Image2(Add<TPicture>(kImage2, PointerPlace(kMouseCornerPointerSpots[0]),
                           PointerOnMouseCorner(kMouseCornerPointerSpots[0]))),
      Image3(Add<TPicture>(kImage3, PointerPlace(kMouseCornerPointerSpots[1]),
                           PointerOnMouseCorner(kMouseCornerPointerSpots[1]))),
      Image1(ClipSiblings(Add<TPicture>(kImage1,
                                        TRect96{kMouseCornerLeft, kMouseCornerTop,
                                                kMouseCornerSize.width, kMouseCornerSize.height},
                                        &PaintMouseCorner))),
      bntExit(AddExitButton(145, 452)) {}

void ShowWindowTitleHelp(HWND owner) {
    Tfrm_info1 window(owner);
    window.ShowModal();
}

void ShowMouseCornerHelp(HWND owner) {
    Tfrm_Info2 window(owner);
    window.ShowModal();
}

} // namespace glimra
