#include "platform/UiFont.h"

namespace glimra {

namespace {

int CALLBACK NoteFamilyFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0; // one is enough
}

} // namespace

bool IsFontInstalled(const wchar_t* face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    bool found = false;
    EnumFontFamiliesExW(screen, &query, &NoteFamilyFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

const wchar_t* UiFontFace() {
    static const wchar_t* const face = IsFontInstalled(L"굴림") ? L"굴림" : L"맑은 고딕";
    return face;
}

const wchar_t* FixedUiFontFace() {
    static const wchar_t* const face = IsFontInstalled(L"굴림체") ? L"굴림체" : UiFontFace();
    return face;
}

HFONT CreateUiFont(int pixelsAt96, int dpi, bool bold, bool underline, const wchar_t* face) {
    LOGFONTW font{};
    // A negative height asks for the character height, as "12 pixels" means, not the cell height.
    font.lfHeight = -MulDiv(pixelsAt96, dpi, 96);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfUnderline = underline ? TRUE : FALSE;
    font.lfCharSet = HANGEUL_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    lstrcpynW(font.lfFaceName, face ? face : UiFontFace(), LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

} // namespace glimra
