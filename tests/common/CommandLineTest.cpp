/*
 * Runs HasSwitch over a table of argument lists: one whole argument must match, wherever it stands
 * in the list.
 */
#include "common/CommandLine.h"

#include <gtest/gtest.h>

namespace glimra {
namespace {

TEST(HasSwitch, ASlashAndTheNameWithoutCaseAndNothingElse) {
    // clang-format off
    const struct {
        std::vector<std::string> arguments;
        bool found;
    } cases[] = {
        {{"/quit"}, true},
        {{"/QUIT"}, true},
        {{"/Quit"}, true},
        {{"other", "/quit"}, true},
        {{}, false},
        {{"quit"}, false},
        {{"-quit"}, false},
        {{"/quit2"}, false},
        {{"/qui"}, false},
        {{"/"}, false},
        {{""}, false},
        {{"/ quit"}, false},
        {{"/quit "}, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Brackets show where each argument ends, so a trailing space is visible in a failure, as
        // in [/quit ]; an empty list shows nothing.
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += '[' + argument + ']';
        EXPECT_EQ(HasSwitch(c.arguments, "quit"), c.found) << shown;
    }
}

} // namespace
} // namespace glimra
