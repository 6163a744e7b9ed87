#include "support/TempFolder.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <system_error>

#include "common/Text.h"

namespace glimra::test {

namespace {
std::string UniqueSuffix() {
    static std::mt19937_64 generator([] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return (static_cast<std::uint64_t>(device()) << 32) ^ static_cast<std::uint64_t>(now);
    }());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}
} // namespace

TTempFolder::TTempFolder(std::string_view purpose) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        std::filesystem::path candidate =
            base / PathFromUtf8("glimra-" + std::string(purpose) + "-" + UniqueSuffix());
        // create_directory is false when the name is taken: then another name is drawn.
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
}

TTempFolder::~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TTempFolder::Utf8() const {
    return PathToUtf8(path_);
}

std::string TTempFolder::File(std::string_view name) const {
    return PathToUtf8(path_ / PathFromUtf8(name));
}

} // namespace glimra::test
