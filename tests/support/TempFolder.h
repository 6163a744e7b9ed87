#pragma once
// A private folder for one test, named so that no other test, test binary or parallel run can
// pick the same; removed with everything in it when the holder goes.
#include <filesystem>
#include <string>
#include <string_view>

namespace glimra::test {

class TTempFolder {
public:
    explicit TTempFolder(std::string_view purpose = "test");
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    // The folder, or a name inside it, as a UTF-8 path.
    std::string Utf8() const;
    std::string File(std::string_view name) const;

private:
    std::filesystem::path path_;
};

} // namespace glimra::test
