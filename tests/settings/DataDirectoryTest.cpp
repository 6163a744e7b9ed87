#include "settings/DataDirectory.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

#include "common/FileIO.h"
#include "common/Text.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectory, Choice) {
    const std::vector<std::string> redirected{"C:\\windows\\syswow64", "V\\System32"};
    const struct {
        TDataDirectoryFacts facts;
        std::string directory;
        std::vector<std::string> legacy;
    } cases[] = {
        {{"D:\\portable", "C:\\windows\\system32", true, "U", redirected}, "D:\\portable", {}},
        // Even where the system directory is ours, an earlier 32-bit installation's files went
        // to where the system redirected them.
        {{"", "C:\\windows\\system32", true, "U", redirected}, "C:\\windows\\system32", redirected},
        {{"", "C:\\windows\\system32", false, "U", redirected},
         "U",
         {"C:\\windows\\system32", "C:\\windows\\syswow64", "V\\System32"}},
        // Without a folder of the user's own the system directory is the only place left.
        {{"", "C:\\windows\\system32", false, "", {}}, "C:\\windows\\system32", {}},
    };
    for (const auto& c : cases) {
        const TDataDirectoryChoice choice = ChooseDataDirectory(c.facts);
        EXPECT_EQ(choice.directory, c.directory);
        EXPECT_EQ(choice.legacyDirectories, c.legacy);
    }
}

class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_.Path();
        for (const char* dir : {"system", "wow64", "store"})
            fs::create_directories(root_ / dir);
        choice_ = {PathToUtf8(root_ / "user"),
                   {PathToUtf8(root_ / "system"), PathToUtf8(root_ / "wow64"),
                    PathToUtf8(root_ / "store")}};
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
    // ... but the folder is there, so that the first save can create the file.
    EXPECT_TRUE(fs::is_directory(root_ / "user"));
}

TEST_F(DataFiles, TheNewestOfSeveralEarlierCopiesWins) {
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* dir;
        const char* content;
        std::chrono::hours age;
    } copies[] = {
        {"system", "system", std::chrono::hours(48)},
        {"wow64", "wow64", std::chrono::hours(1)},
        {"store", "store", std::chrono::hours(24)},
    };
    for (const auto& c : copies) {
        WriteFileAtomically(In(c.dir, kProgramListFileName), c.content);
        fs::last_write_time(root_ / c.dir / kProgramListFileName, now - c.age);
    }
    EXPECT_EQ(ReadWholeFile(DataFilePath(choice_, kProgramListFileName)), "wow64");
}

TEST_F(DataFiles, AMissingFolderIsMadeAgain) {
    const TDataDirectoryChoice choice{PathToUtf8(root_ / "gone" / "deeper"), {}};
    const std::string path = DataFilePath(choice, kOptionsFileName);
    EXPECT_TRUE(fs::is_directory(root_ / "gone" / "deeper"));
    WriteFileAtomically(path, "[option]\r\n");
    EXPECT_TRUE(FileExists(path));
}

} // namespace
} // namespace glimra
