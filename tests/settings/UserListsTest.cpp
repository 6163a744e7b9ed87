/*
 * Checks, case by case, how a program name is cut from a path, which typed title words are
 * accepted and which list item a selection deletes.
 */
#include "settings/UserLists.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace glimra {
namespace {

// A backslash, a slash or a drive colon ends the folder part, and the last of them counts. A path
// that ends in a separator has no name and gives "".
TEST(UserLists, ProgramNameFromPath) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"c:\\Program Files\\NateOn\\NateOn.exe", "NateOn.exe"},
        {"C:/Games/메이플.EXE", "메이플.EXE"},
        {"c:\\mixed/sep\\last.exe", "last.exe"},
        {"c:notes.exe", "notes.exe"},
        {"plain.exe", "plain.exe"},
        {"c:\\folder\\", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramNameFromPath(c.path), c.name) << c.path;
}

// Blanks and control characters alone do not make a word, but they may surround one.
TEST(UserLists, TitleWordAcceptable) {
    const struct {
        const char* typed;
        bool acceptable;
    } cases[] = {
        {"", false},      {"   ", false},   {"\t\r\n \x1F", false},
        {" word ", true}, {"보고서", true}, {"\x01x\x01", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TitleWordAcceptable(c.typed), c.acceptable) << '"' << c.typed << '"';
}

TEST(UserLists, DeleteFirstSelected) {
    using TItems = std::vector<std::string>;
    const struct {
        std::vector<int> selected;
        std::optional<size_t> deleted;
        TItems left;
    } cases[] = {
        {{}, std::nullopt, {"a", "b", "c", "b"}},
        {{1}, 1, {"a", "c", "b"}},
        // Three selected, reported in any order: only the topmost goes.
        {{3, 1, 2}, 1, {"a", "c", "b"}},
        {{0, 1, 2}, 0, {"b", "c", "b"}},
        {{3}, 3, {"a", "b", "c"}},
        {{-1, 7}, std::nullopt, {"a", "b", "c", "b"}},
        {{7, 2}, 2, {"a", "b", "b"}},
    };
    for (const auto& c : cases) {
        // "b" stands twice so that deleting index 3 shows the index decides, not the text. Indexes
        // outside the list are skipped: {7, 2} deletes item 2.
        TItems items{"a", "b", "c", "b"};
        EXPECT_EQ(DeleteFirstSelected(items, c.selected), c.deleted);
        EXPECT_EQ(items, c.left);
    }
}

} // namespace
} // namespace glimra
