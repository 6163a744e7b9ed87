// The room's display on a real rich-text control in a window of the test's own: what it shows is
// read back from the control (text, rows, the character format of each line), and link clicks
// are made with the mouse messages the control itself turns into link notifications.
#include "chat/win/ChatDisplay.h"

#include <gtest/gtest.h>

#include <optional>
#include <richedit.h>
#include <string>
#include <vector>

#include "chat/ChatCommands.h"
#include "common/Errors.h"
#include "common/win/WideText.h"
#include "support/win/TestForm.h"

namespace glimra {
namespace {

constexpr int kDisplayId = 101;
constexpr COLORREF kRed = RGB(255, 83, 83);  // "$005353FF"
constexpr COLORREF kBlue = RGB(74, 74, 255); // "$00FF4A4A"
constexpr DWORD kEffects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT;

class ChatDisplayTest : public testing::Test {
protected:
    ChatDisplayTest()
        : display(host, kDisplayId, {8, 8, 300, 280},
                  [this](const std::string& address) { opened.push_back(address); }) {}

    HWND Edit() { return display.Control().Handle(); }

    // The text as the control holds it, each line break as "\n".
    std::string Shown() {
        std::string text = display.Control().Text();
        std::string lines;
        for (const char c : text)
            if (c != '\r')
                lines += c;
        return lines;
    }

    int Rows() { return display.Control().RowCount(); }

    // The character format that the characters [from, to) have in common.
    CHARFORMAT2W FormatOf(LONG from, LONG to) {
        SendMessageW(Edit(), EM_SETSEL, static_cast<WPARAM>(from), to);
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        SendMessageW(Edit(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return format;
    }

    // Where the first occurrence of part starts, in the control's characters (one per break).
    LONG CharIndexOf(const std::string& part) {
        const std::wstring text = Utf8ToWide(Shown());
        const size_t at = text.find(Utf8ToWide(part));
        EXPECT_NE(at, std::wstring::npos) << part;
        return static_cast<LONG>(at);
    }

    // A mouse message at a character's place, sent to the control as the system would.
    void MouseAt(UINT message, LONG charIndex) {
        POINTL point{};
        SendMessageW(Edit(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), charIndex);
        const LPARAM where = MAKELPARAM(point.x + 2, point.y + 2);
        SendMessageW(Edit(), WM_MOUSEMOVE, 0, where);
        SendMessageW(Edit(), message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, where);
    }

    void ClickAt(LONG charIndex) {
        MouseAt(WM_LBUTTONDOWN, charIndex);
        MouseAt(WM_LBUTTONUP, charIndex);
    }

    // Adds lines inside one batch: one repaint instead of one per line.
    void AddShortLines(int count) {
        display.BeginLines();
        for (int i = 0; i < count; ++i)
            display.AppendChatLine("line " + std::to_string(i), "0");
        display.EndLines();
    }

    test::TTestForm host{L"TGlimraChatDisplayTestHost", "chat display", 400, 320};
    std::vector<std::string> opened;
    TChatDisplay display;
};

// Rows are counted as shown: a line that wraps counts once per row. A display of 300 rows takes
// one more line; one of more than 300 is emptied before the next line, which is then alone.
TEST_F(ChatDisplayTest, MoreThan300RowsAreClearedBeforeTheNextLine) {
    std::string longLine = "(kim)";
    for (int i = 0; i < 40; ++i)
        longLine += " 가나다라";
    display.AppendChatLine(longLine, "0");
    const int wrapped = Rows();
    ASSERT_GE(wrapped, 3) << "the long line should wrap";
    AddShortLines(300 - wrapped);
    ASSERT_EQ(Rows(), 300);

    display.AppendChatLine("three hundred and first row", "0");
    EXPECT_EQ(Rows(), 301);
    EXPECT_EQ(Shown().rfind(longLine, 0), 0u) << "300 rows are not cleared";

    display.AppendChatLine("(lee) alone", "0");
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Shown(), "(lee) alone\n");

    // The long line alone brings 299 rows to more than 300: the next line clears them.
    AddShortLines(298);
    ASSERT_EQ(Rows(), 299);
    display.AppendChatLine(longLine, "0");
    ASSERT_GT(Rows(), 300);
    display.AppendChatLine("after the long line", "0");
    EXPECT_EQ(Shown(), "after the long line\n");
}

TEST_F(ChatDisplayTest, EmptyLineAddsAnEmptyRowAndClearEmpties) {
    EXPECT_EQ(Rows(), 0);
    display.AppendChatLine("", "$00FF4A4A");
    EXPECT_EQ(Rows(), 1);
    display.AppendChatLine("x", "0");
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Shown(), "\nx\n");
    display.Clear();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Shown(), "");
}

// The user reads the room here and types elsewhere: keys change nothing, Tab passes it by.
TEST_F(ChatDisplayTest, TypingChangesNothingAndTabPassesBy) {
    display.AppendChatLine("(kim) hello", "0");
    SetFocus(Edit());
    for (const WPARAM key : {WPARAM{'x'}, WPARAM{VK_BACK}, WPARAM{VK_RETURN}})
        SendMessageW(Edit(), WM_CHAR, key, 0);
    SendMessageW(Edit(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Shown(), "(kim) hello\n");
    const LONG_PTR style = GetWindowLongPtrW(Edit(), GWL_STYLE);
    EXPECT_FALSE(style & WS_TABSTOP);
    EXPECT_FALSE(style & WS_BORDER);
    EXPECT_FALSE(GetWindowLongPtrW(Edit(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

// The style of the first marker in their order, for the whole line, marker taken out; each line
// starts plain whatever the line before it was.
TEST_F(ChatDisplayTest, StyleMarkerStylesTheWholeLine) {
    const struct {
        std::string line;
        std::string shown;
        DWORD effect;
    } cases[] = {
        {"(kim) /BOLD hello", "(kim)  hello", CFE_BOLD},
        {"(kim) plain again", "(kim) plain again", 0},
        {"(kim) /italic/bold hi", "(kim) /italic hi", CFE_BOLD},
        {"(kim) /iTaLiC 안녕", "(kim)  안녕", CFE_ITALIC},
        {"(kim) /Underline u", "(kim)  u", CFE_UNDERLINE},
        {"(kim) /strikeout a /strikeout b", "(kim)  a /strikeout b", CFE_STRIKEOUT},
    };
    std::string shown;
    for (const auto& c : cases) {
        const LONG start = static_cast<LONG>(Utf8ToWide(shown).size());
        display.AppendChatLine(c.line, "0");
        shown += c.shown + "\n";
        ASSERT_EQ(Shown(), shown) << c.line;
        const LONG end = start + static_cast<LONG>(Utf8ToWide(c.shown).size());
        const CHARFORMAT2W format = FormatOf(start, end);
        EXPECT_EQ(format.dwMask & kEffects, kEffects) << c.line << ": one format for the line";
        EXPECT_EQ(format.dwEffects & kEffects, c.effect) << c.line;
    }
}

TEST_F(ChatDisplayTest, ColourTextGivesTheLineItsColour) {
    const struct {
        std::string colourText;
        COLORREF colour;
    } cases[] = {
        {"$005353FF", kRed}, {"$00FF4A4A", kBlue}, {"0", RGB(0, 0, 0)}, {"255", RGB(255, 0, 0)}};
    LONG start = 0;
    for (const auto& c : cases) {
        display.AppendChatLine("(kim) hello", c.colourText);
        const CHARFORMAT2W format = FormatOf(start, start + 11);
        start += 12;
        EXPECT_TRUE(format.dwMask & CFM_COLOR) << c.colourText;
        EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR) << c.colourText;
        EXPECT_EQ(format.crTextColor, c.colour) << c.colourText;
    }
}

// A colour text that is no integer: the error HandleChatPacket swallows, and nothing changes,
// not even on a display that is due to be cleared.
TEST_F(ChatDisplayTest, ColourTextThatIsNoIntegerAddsNothing) {
    AddShortLines(301);
    const std::string before = Shown();
    for (const std::string colour : {"", "red", "$", "12x", "$00GG0000", "99999999999"}) {
        EXPECT_THROW(display.AppendChatLine("(kim) /bold hello", colour), TConvertError) << colour;
        EXPECT_EQ(Rows(), 301) << colour;
    }
    EXPECT_EQ(Shown(), before);
}

// Lines from other people go in as characters: markup is shown as it was written.
TEST_F(ChatDisplayTest, RichTextMarkupIsShownLiterally) {
    const std::string lines[] = {
        R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}\cf1\b red})",
        R"({\urtf1 x})",
        "{}",
    };
    std::string shown;
    for (const std::string& line : lines) {
        display.AppendChatLine(line, "0");
        shown += line + "\n";
    }
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(FormatOf(0, 5).dwEffects & kEffects, 0u);
}

// A web address becomes a link; a click on it (the button's release) opens what the web-link
// rule makes of it, and nothing opens for an address the rule refuses or a press alone.
TEST_F(ChatDisplayTest, LinkClickOpensOnlyWebAddressesAtTheRelease) {
    const struct {
        std::string link;
        std::optional<std::string> opened;
    } cases[] = {
        {"http://www.example.com/a?b=1", "http://www.example.com/a?b=1"},
        {"https://example.org/x", "https://example.org/x"},
        {"www.example.co.kr", "http://www.example.co.kr"},
        {"ftp://example.com/file.exe", std::nullopt},
        {"mailto:kim@example.com", std::nullopt},
    };
    for (const auto& c : cases) {
        display.Clear();
        opened.clear();
        display.AppendChatLine("(kim) see " + c.link + " here", "0");
        const LONG at = CharIndexOf(c.link) + 3;
        const CHARFORMAT2W format = FormatOf(at, at + 1);
        ASSERT_TRUE(format.dwEffects & CFE_LINK) << c.link << " is no link";

        MouseAt(WM_LBUTTONDOWN, at);
        EXPECT_TRUE(opened.empty()) << c.link << ": opened at the press";
        MouseAt(WM_LBUTTONUP, at);
        const std::vector<std::string> expected =
            c.opened ? std::vector<std::string>{*c.opened} : std::vector<std::string>{};
        EXPECT_EQ(opened, expected) << c.link;
    }
    // Clicks beside a link open nothing, and a link that ends a line does not go on into the
    // next one.
    display.AppendChatLine("(lee) http://www.example.com", "0");
    display.AppendChatLine("next line", "0");
    opened.clear();
    ClickAt(CharIndexOf("(kim)") + 1);
    ClickAt(CharIndexOf("next line") + 1);
    EXPECT_TRUE(opened.empty());
    const LONG next = CharIndexOf("next line");
    EXPECT_FALSE(FormatOf(next, next + 9).dwEffects & CFE_LINK);
}

// The display shows its newest line, after a run of lines and after a clear alike.
TEST_F(ChatDisplayTest, ShowsTheNewestLine) {
    const auto lastLineVisible = [this] {
        const std::wstring text = Utf8ToWide(Shown());
        const LONG last = static_cast<LONG>(text.rfind(L"newest"));
        POINTL point{};
        SendMessageW(Edit(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), last);
        RECT client{};
        GetClientRect(Edit(), &client);
        return point.y >= 0 && point.y < client.bottom;
    };
    AddShortLines(100);
    display.AppendChatLine("newest", "0");
    EXPECT_GT(SendMessageW(Edit(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(lastLineVisible());

    display.Clear();
    AddShortLines(301);
    display.AppendChatLine("newest", "0");
    EXPECT_EQ(Shown(), "newest\n");
    EXPECT_EQ(SendMessageW(Edit(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(lastLineVisible());
}

// The lines of a batch are painted when the outermost pair ends, and a batch that changed
// nothing asks for no painting.
TEST_F(ChatDisplayTest, BatchRepaintsOnceAtItsEnd) {
    UpdateWindow(host.Handle());
    UpdateWindow(Edit());
    display.BeginLines();
    display.BeginLines();
    display.EndLines();
    EXPECT_FALSE(GetUpdateRect(Edit(), nullptr, FALSE));
    display.EndLines();
    EXPECT_FALSE(GetUpdateRect(Edit(), nullptr, FALSE));

    display.BeginLines();
    display.BeginLines();
    display.AppendChatLine("one", "0");
    display.EndLines();
    display.AppendChatLine("two", "0");
    display.EndLines();
    EXPECT_TRUE(GetUpdateRect(Edit(), nullptr, FALSE));
    EXPECT_EQ(Shown(), "one\ntwo\n");
}

// A new DPI gives the shown lines the window's new font size, and leaves each line its colour
// and effect (a font set the usual way would have made them all plain).
TEST_F(ChatDisplayTest, LinesKeepTheirColourAndEffectAcrossADpiChange) {
    const struct {
        std::string line;
        std::string colourText;
        std::string shown;
        DWORD effect;
        COLORREF colour;
    } lines[] = {
        {"(kim) /bold 굵게", "$005353FF", "(kim)  굵게", CFE_BOLD, kRed},
        {"(lee) /italic slanted", "$00FF4A4A", "(lee)  slanted", CFE_ITALIC, kBlue},
        {"(park) /strikeout gone", "0", "(park)  gone", CFE_STRIKEOUT, RGB(0, 0, 0)},
        {"(choi) plain", "255", "(choi) plain", 0, RGB(255, 0, 0)},
    };
    for (const auto& line : lines)
        display.AppendChatLine(line.line, line.colourText);
    const LONG sizeBefore = FormatOf(0, 1).yHeight;

    host.ChangeDpi(144);

    LONG start = 0;
    for (const auto& line : lines) {
        const LONG end = start + static_cast<LONG>(Utf8ToWide(line.shown).size());
        const CHARFORMAT2W format = FormatOf(start, end);
        EXPECT_EQ(format.dwEffects & kEffects, line.effect) << line.line;
        EXPECT_EQ(format.crTextColor, line.colour) << line.line;
        EXPECT_EQ(format.yHeight, sizeBefore * 3 / 2) << line.line;
        start = end + 1;
    }
    // What comes after the change is in the new size too.
    display.AppendChatLine("(kim) later", "0");
    EXPECT_EQ(FormatOf(start, start + 5).yHeight, sizeBefore * 3 / 2);
}

} // namespace
} // namespace glimra
