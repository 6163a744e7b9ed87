#include "chat/ChatLineStyle.h"

#include <gtest/gtest.h>
#include <string>

namespace glimra {
namespace {

TEST(ChatLineStyleTest, FirstMarkerInTheirOrderGivesTheStyleAndLosesItsFirstOccurrence) {
    using S = TChatLineStyle;
    const struct {
        std::string line;
        S style;
        std::string text;
    } cases[] = {
        {"(kim) hello", S::kPlain, "(kim) hello"},
        {"", S::kPlain, ""},
        // The blanks on both sides of the marker stay.
        {"(kim) /BOLD hello", S::kBold, "(kim)  hello"},
        {"(kim) /italic hi", S::kItalic, "(kim)  hi"},
        {"(kim) /Underline hi", S::kUnderline, "(kim)  hi"},
        {"(kim) /strikeout a /strikeout b", S::kStrikeOut, "(kim)  a /strikeout b"},
        // "/bold" is looked for first, wherever it stands; the other marker stays as text.
        {"(kim) /italic/bold hi", S::kBold, "(kim) /italic hi"},
        {"/underline then /ItAlIc", S::kItalic, "/underline then "},
        // A marker inside a longer word still counts; a cut-off one does not.
        {"/boldly", S::kBold, "ly"},
        {"/bol d /italik", S::kPlain, "/bol d /italik"},
        // UTF-8 around the marker is kept byte for byte; only ASCII letters fold, so the
        // full-width letters are no marker.
        {"(김철수) /BoLd 안녕 ♥", S::kBold, "(김철수)  안녕 ♥"},
        {"(김) /ＢＯＬＤ 하이", S::kPlain, "(김) /ＢＯＬＤ 하이"},
    };
    for (const auto& c : cases) {
        const TStyledChatLine styled = ApplyStyleMarker(c.line);
        EXPECT_EQ(styled.style, c.style) << c.line;
        EXPECT_EQ(styled.text, c.text) << c.line;
    }
}

} // namespace
} // namespace glimra
