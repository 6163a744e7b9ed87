#include "settings/DataDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "common/FileIO.h"
#include "common/Text.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectory, Choice) {
    const struct {
        TDataDirectoryFacts facts;
        std::string directory, legacy;
    } cases[] = {
        {{"D:\\portable", "C:\\windows\\system32", true, "U"}, "D:\\portable", ""},
        {{"", "C:\\windows\\system32", true, "U"}, "C:\\windows\\system32", ""},
        {{"", "C:\\windows\\system32", false, "U"}, "U", "C:\\windows\\system32"},
        // Without a folder of the user's own the system directory is the only place left.
        {{"", "C:\\windows\\system32", false, ""}, "C:\\windows\\system32", ""},
    };
    for (const auto& c : cases) {
        const TDataDirectoryChoice choice = ChooseDataDirectory(c.facts);
        EXPECT_EQ(choice.directory, c.directory);
        EXPECT_EQ(choice.legacyDirectory, c.legacy);
    }
}

class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_.Path();
        fs::create_directories(root_ / "system");
        fs::create_directories(root_ / "user");
        choice_ = {PathToUtf8(root_ / "user"), PathToUtf8(root_ / "system")};
    }
    std::string In(const char* dir, const char* name) const {
        return PathToUtf8(root_ / dir / name);
    }

    test::TTempFolder temp_{"datadir"};
    fs::path root_;
    TDataDirectoryChoice choice_;
};

TEST_F(DataFiles, EarlierInstallationsFileIsCarriedOverOnce) {
    WriteFileAtomically(In("system", kOptionsFileName), "[option]\r\nCheck_sound=1\r\n");
    const std::string path = DataFilePath(choice_, kOptionsFileName);
    EXPECT_EQ(path, In("user", kOptionsFileName));
    EXPECT_EQ(ReadWholeFile(path), "[option]\r\nCheck_sound=1\r\n");

    // From then on the user's own copy counts, even when the old one changes.
    WriteFileAtomically(In("system", kOptionsFileName), "[option]\r\nCheck_sound=0\r\n");
    EXPECT_EQ(ReadWholeFile(DataFilePath(choice_, kOptionsFileName)),
              "[option]\r\nCheck_sound=1\r\n");
}

TEST_F(DataFiles, NothingToCarryOverLeavesTheFileMissing) {
    EXPECT_FALSE(FileExists(DataFilePath(choice_, kTitleListFileName)));
}

} // namespace
} // namespace glimra
