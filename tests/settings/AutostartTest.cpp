#include "settings/Autostart.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Errors.h"

namespace glimra {
namespace {

constexpr TRunKeyScope kMachine = TRunKeyScope::kMachine;
constexpr TRunKeyScope kUser = TRunKeyScope::kUser;

// Two Run keys in memory; a refused scope turns every write away, as the registry does for a
// user without administrator rights. Every call is logged in order.
class TFakeRunKeys : public TRunKeyPort {
public:
    bool SetValue(TRunKeyScope scope, const std::string& name, const std::string& data) override {
        log.push_back("set " + ScopeName(scope) + " " + name);
        if (refused.count(scope))
            return false;
        values[{scope, name}] = data;
        return true;
    }
    void DeleteValue(TRunKeyScope scope, const std::string& name) override {
        log.push_back("delete " + ScopeName(scope) + " " + name);
        if (!refused.count(scope))
            values.erase({scope, name});
    }

    std::map<std::pair<TRunKeyScope, std::string>, std::string> values;
    std::set<TRunKeyScope> refused;
    std::vector<std::string> log;

private:
    static std::string ScopeName(TRunKeyScope scope) {
        return scope == kMachine ? "machine" : "user";
    }
};

using TValues = std::map<std::pair<TRunKeyScope, std::string>, std::string>;

constexpr const char* kDir = "C:\\Glimra";
constexpr const char* kCommand = "\"C:\\Glimra\\Brambex.exe\"";

TEST(AutoRunCommand, QuotedUpdaterBesideTheProgram) {
    // clang-format off
    const struct {
        std::string directory, command;
    } cases[] = {
        {"C:\\Glimra", "\"C:\\Glimra\\Brambex.exe\""},
        {"C:\\Program Files\\Glimra", "\"C:\\Program Files\\Glimra\\Brambex.exe\""},
        {"D:\\내 프로그램\\글림라 2", "\"D:\\내 프로그램\\글림라 2\\Brambex.exe\""},
        {"C:", "\"C:\\Brambex.exe\""},
        {"C:\\", "\"C:\\Brambex.exe\""},
        {"\\\\server\\share\\app", "\"\\\\server\\share\\app\\Brambex.exe\""},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(AutoRunCommand(c.directory), c.command) << c.directory;
}

TEST(AddAutoRun, WritesTheMachineEntryAndDropsAnOldUserOne) {
    TFakeRunKeys keys;
    keys.values[{kUser, "Ostrel"}] = "\"C:\\Old\\Brambex.exe\"";
    keys.values[{kUser, "Other"}] = "other.exe";
    AddAutoRun(keys, "C:\\Program Files\\글림라");
    EXPECT_EQ(keys.values,
              (TValues{{{kMachine, "Ostrel"}, "\"C:\\Program Files\\글림라\\Brambex.exe\""},
                       {{kUser, "Other"}, "other.exe"}}));
    EXPECT_EQ(keys.log, (std::vector<std::string>{"set machine Ostrel", "delete user Ostrel"}));
}

TEST(AddAutoRun, OverwritesTheEntryWithTheCurrentDirectory) {
    TFakeRunKeys keys;
    keys.values[{kMachine, "Ostrel"}] = "\"C:\\Before Move\\Brambex.exe\"";
    AddAutoRun(keys, kDir);
    EXPECT_EQ(keys.values, (TValues{{{kMachine, "Ostrel"}, kCommand}}));
}

TEST(AddAutoRun, FallsBackToTheUserKeyWhenTheMachineRefuses) {
    TFakeRunKeys keys;
    keys.refused = {kMachine};
    AddAutoRun(keys, kDir);
    EXPECT_EQ(keys.values, (TValues{{{kUser, "Ostrel"}, kCommand}}));
    EXPECT_EQ(keys.log, (std::vector<std::string>{"set machine Ostrel", "set user Ostrel"}));
}

TEST(AddAutoRun, ThrowsWhenBothKeysRefuse) {
    TFakeRunKeys keys;
    keys.refused = {kMachine, kUser};
    EXPECT_THROW(AddAutoRun(keys, kDir), TGlimraError);
    EXPECT_EQ(keys.log, (std::vector<std::string>{"set machine Ostrel", "set user Ostrel"}));
}

TEST(AddAutoRun, ThrowsWithoutWritingWhenTheDirectoryIsUnknown) {
    TFakeRunKeys keys;
    EXPECT_THROW(AddAutoRun(keys, ""), TGlimraError);
    EXPECT_TRUE(keys.log.empty());
}

TEST(RemoveAutoRun, DeletesFromBothKeysAndLeavesOtherValues) {
    TFakeRunKeys keys;
    keys.values = {{{kMachine, "Ostrel"}, kCommand},
                   {{kUser, "Ostrel"}, kCommand},
                   {{kMachine, "Other"}, "other.exe"}};
    RemoveAutoRun(keys);
    EXPECT_EQ(keys.values, (TValues{{{kMachine, "Other"}, "other.exe"}}));
    EXPECT_EQ(keys.log, (std::vector<std::string>{"delete machine Ostrel", "delete user Ostrel"}));
}

TEST(RemoveAutoRun, NothingToDeleteIsNoError) {
    TFakeRunKeys keys;
    EXPECT_NO_THROW(RemoveAutoRun(keys));
    keys.refused = {kMachine, kUser};
    EXPECT_NO_THROW(RemoveAutoRun(keys));
}

TEST(CheckAutoClick, CheckedWritesUncheckedRemoves) {
    TFakeRunKeys keys;
    CheckAutoClick(keys, kDir, true);
    EXPECT_EQ(keys.values, (TValues{{{kMachine, "Ostrel"}, kCommand}}));
    CheckAutoClick(keys, kDir, false);
    EXPECT_TRUE(keys.values.empty());
    CheckAutoClick(keys, kDir, true);
    EXPECT_EQ(keys.values, (TValues{{{kMachine, "Ostrel"}, kCommand}}));
}

} // namespace
} // namespace glimra
