#include "platform/RichEdit.h"

#include <cwchar>

#include "common/win/WideText.h"

namespace glimra {

namespace {

// Far above what the chat's row limit lets pile up; the control's own default (32,767
// characters) would cut a long burst short without a word.
constexpr LPARAM kTextLimit = 1 << 20;

// The library is loaded once and kept: the class it registers must outlive every control.
const wchar_t* RichEditClass() {
    static const wchar_t* const name = []() -> const wchar_t* {
        if (LoadLibraryW(L"msftedit.dll"))
            return MSFTEDIT_CLASS;
        LoadLibraryW(L"riched20.dll");
        return RICHEDIT_CLASSW;
    }();
    return name;
}

DWORD EffectBits(TTextEffect effect) {
    switch (effect) {
    case TTextEffect::kBold:
        return CFE_BOLD;
    case TTextEffect::kItalic:
        return CFE_ITALIC;
    case TTextEffect::kUnderline:
        return CFE_UNDERLINE;
    case TTextEffect::kStrikeOut:
        return CFE_STRIKEOUT;
    case TTextEffect::kNone:
        break;
    }
    return 0;
}

void ReplaceSelection(HWND edit, const wchar_t* text) {
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

} // namespace

TRichEdit::TRichEdit(TWindow& parent, int id, const TRect96& bounds)
    : TControl(parent, id, bounds,
               {RichEditClass(), "",
                ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | ES_DISABLENOSCROLL, 0}) {
    SendMessageW(handle_, EM_EXLIMITTEXT, 0, kTextLimit);
    // Windows reports link clicks only when asked; Wine reports them either way.
    SendMessageW(handle_, EM_SETEVENTMASK, 0, ENM_LINK);
    SendMessageW(handle_, EM_AUTOURLDETECT, TRUE, 0);
    SetBackground(RGB(255, 255, 255));
}

void TRichEdit::AppendLine(const std::string& utf8, COLORREF colour, TTextEffect effect) {
    std::wstring text = Utf8ToWide(utf8);
    text += L'\r';
    SendMessageW(handle_, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    // Every effect is set or cleared, so nothing carries over from the line before. Links are
    // left to the detection, which never lets one run over a line break; clearing the link mark
    // here as well costs a quarter more time per line under Wine.
    format.dwMask = CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    format.dwEffects = EffectBits(effect);
    format.crTextColor = colour;
    SendMessageW(handle_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // Text handed over in one piece is read as rich-text markup when it begins with "{\rtf".
    // In two pieces neither begins so, and the second takes the format of the first.
    if (text.front() == L'{') {
        ReplaceSelection(handle_, L"{");
        ReplaceSelection(handle_, text.c_str() + 1);
    } else {
        ReplaceSelection(handle_, text.c_str());
    }
    changedInUpdate_ = true;
}

// WM_SETFONT gives all the text the new font and, under Wine, takes every line's effect with
// it. Only the face, size and character set change here, for the lines shown and for those to
// come; colours, effects and links stay as they were.
void TRichEdit::ApplyFont() {
    LOGFONTW font{};
    if (!GetObjectW(parent_.Font(fontStyle_), sizeof(font), &font))
        return;
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET;
    // The control turns twips into pixels at its screen's DPI, which need not be the window's.
    HDC dc = GetDC(handle_);
    const int screenDpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(handle_, dc);
    const int pixels = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    format.yHeight = MulDiv(pixels, 1440, screenDpi > 0 ? screenDpi : 96);
    format.bCharSet = font.lfCharSet;
    format.bPitchAndFamily = font.lfPitchAndFamily;
    wcsncpy(format.szFaceName, font.lfFaceName, LF_FACESIZE - 1);
    SendMessageW(handle_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(handle_, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

int TRichEdit::RowCount() const {
    int rows = static_cast<int>(SendMessageW(handle_, EM_GETLINECOUNT, 0, 0));
    const LRESULT lastRowStart = SendMessageW(handle_, EM_LINEINDEX, rows - 1, 0);
    if (rows > 0 && SendMessageW(handle_, EM_LINELENGTH, lastRowStart, 0) == 0)
        --rows;
    return rows;
}

void TRichEdit::Clear() {
    SetWindowTextW(handle_, L"");
    changedInUpdate_ = true;
}

// Under Wine an append already brings the caret into view, but a clear leaves the caret at the
// top, and Windows scrolls only as far as the caret needs.
void TRichEdit::ScrollToBottom() {
    SendMessageW(handle_, WM_VSCROLL, SB_BOTTOM, 0);
}

void TRichEdit::SetBackground(COLORREF colour) {
    SendMessageW(handle_, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(colour));
}

void TRichEdit::BeginUpdate() {
    if (updates_++ == 0) {
        changedInUpdate_ = false;
        SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
    }
}

void TRichEdit::EndUpdate() {
    if (updates_ == 0 || --updates_ > 0)
        return;
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on paints nothing by itself on Windows; the scroll bar is outside the
    // client area and has moved too.
    if (changedInUpdate_)
        RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

bool TRichEdit::Notify(const NMHDR& header, LRESULT& result) {
    if (header.code != EN_LINK)
        return false;
    // The control goes on with the mouse message whatever we do.
    result = 0;
    const auto& link = reinterpret_cast<const ENLINK&>(header);
    // The link is reported on the way in, on every move and on the press too; the click is the
    // button's release over it.
    if (link.msg == WM_LBUTTONUP && OnLinkClick)
        OnLinkClick(TextRange(link.chrg));
    return true;
}

std::string TRichEdit::TextRange(const CHARRANGE& range) const {
    if (range.cpMax <= range.cpMin)
        return {};
    std::wstring text(static_cast<size_t>(range.cpMax - range.cpMin) + 1, L'\0');
    TEXTRANGEW request{range, text.data()};
    const LRESULT copied =
        SendMessageW(handle_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return WideToUtf8(text);
}

} // namespace glimra
