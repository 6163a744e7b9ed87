// The heap that loading an options file and looking up its keys holds at once, counted by
// replacing the global allocation functions in this binary: at most 3 times the file's size,
// whatever the file's shape. Counted bytes, not time, so the figure is the same on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#include "common/IniProfile.h"

namespace {

std::size_t heldBytes = 0;
std::size_t peakBytes = 0;

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    heldBytes += malloc_usable_size(block);
    peakBytes = std::max(peakBytes, heldBytes);
    return block;
}

void Release(void* block) noexcept {
    if (block == nullptr)
        return;
    heldBytes -= malloc_usable_size(block);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}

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
        const std::size_t before = heldBytes;
        peakBytes = before;
        {
            TIniProfile profile = TIniProfile::FromBytes(c.file);
            std::string value;
            for (const char* key : {"ChatNick", "k1", "k99999", "long", "missing"})
                profile.Find("option", key, value);
            profile.Find("s5", "x", value);
        }
        const double ratio =
            static_cast<double>(peakBytes - before) / static_cast<double>(c.file.size());
        EXPECT_LE(ratio, 3.0) << c.shape;
    }
}

} // namespace
} // namespace glimra
