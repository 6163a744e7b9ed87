#include "common/RateFloor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace glimra {
namespace {

using std::chrono::milliseconds;

// A line that brings `bytes` every `every` ms, starting `pauseFrom` ms after the start and
// staying silent for `pauseFor` ms then; the floor is 1000 bytes/s over 2000 ms.
struct TLine {
    const char* name;
    uint64_t first; // a burst at once, before the steady pieces
    uint64_t bytes;
    long every;
    long pauseFrom = 0;
    long pauseFor = 0;
};

// When the floor cut the line off, within 20 s; nothing when it held throughout.
std::optional<long> CutAt(const TLine& line) {
    TRateFloor floor(1000, milliseconds(2000), milliseconds(500));
    uint64_t total = line.first;
    if (!floor.Holds(total, milliseconds(500)))
        return 0;
    for (long t = line.every; t <= 20000; t += line.every) {
        if (line.pauseFor > 0 && t > line.pauseFrom && t <= line.pauseFrom + line.pauseFor)
            continue;
        total += line.bytes;
        if (!floor.Holds(total, milliseconds(500 + t)))
            return t;
    }
    return std::nullopt;
}

TEST(RateFloor, ASteadyLineAtTheFloorGoesOnAndADripIsCutWithinAWindowOrTwo) {
    // clang-format off
    const struct {
        TLine line;
        std::optional<long> cutBefore; // nothing: never cut
    } cases[] = {
        {{"exactly the floor, in tenths of a second", 0, 100, 100}, std::nullopt},
        {{"exactly the floor, a piece a second", 0, 1000, 1000}, std::nullopt},
        {{"twice the floor with a second's pause", 0, 200, 100, 5000, 1000}, std::nullopt},
        {{"just below the floor", 0, 95, 100}, 2200},
        {{"a byte a tenth of a second", 0, 1, 100}, 2200},
        {{"twice the floor, then silent for longer than a window", 0, 200, 100, 5000, 2500},
         7700},
        // Plenty at once earns no more than the window it arrived in.
        {{"a large burst, then a drip", 100000, 1, 300}, 4500},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::optional<long> cut = CutAt(c.line);
        if (!c.cutBefore) {
            EXPECT_FALSE(cut) << c.line.name << ": cut at " << cut.value_or(0);
            continue;
        }
        ASSERT_TRUE(cut) << c.line.name;
        EXPECT_GE(*cut, 2000) << c.line.name; // never before a whole window has passed
        EXPECT_LE(*cut, *c.cutBefore) << c.line.name;
    }
}

TEST(RateFloor, NoFloorWithoutARateOrAWindow) {
    for (const auto& [rate, window] : {std::pair<uint64_t, long>{0, 2000}, {1000, 0}}) {
        TRateFloor floor(rate, milliseconds(window), milliseconds(0));
        EXPECT_TRUE(floor.Holds(0, milliseconds(100000)));
        EXPECT_EQ(floor.WindowBytes(), 0u);
    }
}

TEST(RateFloor, TellsWhatTheWindowBroughtAgainstWhatItMust) {
    TRateFloor floor(16384, milliseconds(3000), milliseconds(0));
    EXPECT_EQ(floor.WindowBytes(), 49152u);
    EXPECT_TRUE(floor.Holds(10, milliseconds(1000)));
    EXPECT_FALSE(floor.Holds(20, milliseconds(3000)));
    EXPECT_EQ(floor.LastWindowBytes(), 20u);
}

} // namespace
} // namespace glimra
