// The heap that loading an options file and looking up its keys holds at once: at most 3 times
// the file's size, whatever the file's shape.
#include <gtest/gtest.h>

#include <string>

#include "common/IniProfile.h"
#include "support/HeapCount.h"

namespace glimra {
namespace {

constexpr std::size_t kFileBytes = 4 << 20;

std::string Filled(const std::string& head, const std::string& line) {
    std::string file = head;
    file.reserve(kFileBytes);
    while (file.size() + line.size() <= kFileBytes)
        file += line;
    return file;
}

TEST(IniProfileMemory, LoadAndLookupsHoldAtMostThreeTimesTheFile) {
    const struct {
        const char* shape;
        std::string file;
    } cases[] = {
        {"line breaks", Filled("[option]\r\n", "\n")},
        {"CR LF line breaks", Filled("[option]\r\n", "\r\n")},
        {"one long line", "[option]\r\nlong=" + std::string(kFileBytes, 'x')},
        {"short distinct keys",
         [] {
             std::string file = "[option]\r\n";
             for (std::size_t i = 0; file.size() < kFileBytes; ++i)
                 file += "k" + std::to_string(i) + "=\n";
             return file;
         }()},
        {"section headers",
         [] {
             std::string file;
             for (std::size_t i = 0; file.size() < kFileBytes; ++i)
                 file += "[s" + std::to_string(i) + "]\n";
             return file + "[option]\nk=1\n";
         }()},
        {"Hangul lines", Filled("[option]\r\n", "\xB0\xA1\xB3\xAA=\xB4\xD9\r\n")},
    };
    for (const auto& c : cases) {
        const std::size_t before = test::StartHeapPeak();
        {
            TIniProfile profile = TIniProfile::FromBytes(c.file);
            std::string value;
            for (const char* key : {"ChatNick", "k1", "k99999", "long", "missing"})
                profile.Find("option", key, value);
            profile.Find("s5", "x", value);
        }
        const double ratio = static_cast<double>(test::HeapPeakBytes() - before) /
                             static_cast<double>(c.file.size());
        EXPECT_LE(ratio, 3.0) << c.shape;
    }
}

} // namespace
} // namespace glimra
