#pragma once
// The Korean user-interface font that every window and picture of the product draws with:
// "굴림" where the system has it, otherwise "맑은 고딕", which every Korean-capable Windows
// from Vista on carries while "굴림" has become an optional download.
#include <windows.h>

namespace glimra {

// Whether a font family of this name is installed (under any character set).
bool IsFontInstalled(const wchar_t* face);

// The face CreateUiFont asks for; decided once per process.
const wchar_t* UiFontFace();

// The fixed-pitch face of the same family, "굴림체", where the system has it; otherwise the UI
// face. Decided once per process.
const wchar_t* FixedUiFontFace();

// The UI font with a character height of pixelsAt96 at 96 DPI, scaled to dpi, Korean character
// set; underlined for link labels. face: UiFontFace() when null. The caller owns the font
// (TFontHolder).
[[nodiscard]] HFONT CreateUiFont(int pixelsAt96, int dpi, bool bold, bool underline = false,
                                 const wchar_t* face = nullptr);

} // namespace glimra
