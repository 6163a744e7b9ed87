#include "settings/Autostart.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Errors.h"
#include "settings/Options.h"

namespace glimra {
namespace {

constexpr TRunKeyView k64 = TRunKeyView::kMachine64;
constexpr TRunKeyView k32 = TRunKeyView::kMachine32;
constexpr TRunKeyView kUser = TRunKeyView::kUser;

using TEntries = std::map<TRunKeyView, std::string>;

// The machine's two views and the user's Run key in memory. A refused view turns every write and
// deletion away, as the registry does for a user without administrator rights, but can be read.
// Values of other names live beside the entry, so that a test sees them left alone.
class TFakeRunKeys : public TRunKeyPort {
public:
    std::optional<std::string> Value(TRunKeyView view, const std::string& name) override {
        const auto found = values.find({view, name});
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }
    bool SetValue(TRunKeyView view, const std::string& name, const std::string& data) override {
        writes.push_back(view);
        if (refused.count(view))
            return false;
        values[{view, name}] = data;
        return true;
    }
    bool DeleteValue(TRunKeyView view, const std::string& name) override {
        if (refused.count(view))
            return !values.count({view, name});
        values.erase({view, name});
        return true;
    }

    void SetEntries(const TEntries& entries) {
        for (const auto& [view, data] : entries)
            values[{view, kAutoRunValueName}] = data;
    }
    TEntries Entries() const {
        TEntries entries;
        for (const auto& [key, data] : values)
            if (key.second == kAutoRunValueName)
                entries[key.first] = data;
        return entries;
    }
    void WithoutRights() { refused = {k64, k32}; }

    std::map<std::pair<TRunKeyView, std::string>, std::string> values;
    std::set<TRunKeyView> refused;
    std::vector<TRunKeyView> writes;
};

constexpr const char* kDir = "C:\\Program Files\\Glimra";
constexpr const char* kCommand = "\"C:\\Program Files\\Glimra\\Brambex.exe\"";
// What earlier versions wrote for the same folder: no quotation marks, other letter case.
constexpr const char* kOwnUnquoted = "c:\\program files\\glimra\\Brambex.exe";
// An earlier 32-bit installation, in the 32-bit program folder.
constexpr const char* kOld = "C:\\Program Files (x86)\\Glimra\\Brambex.exe";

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

TEST(StartsOwnUpdater, WithOrWithoutQuotationMarksInAnyCase) {
    // clang-format off
    const struct {
        std::string entry;
        bool own;
    } cases[] = {
        {kCommand, true},
        {kOwnUnquoted, true},
        {" \"C:\\PROGRAM FILES\\GLIMRA\\brambex.exe\" ", true},
        {kOld, false},
        {"\"C:\\Program Files\\Glimra\\Brambex.exe\" /silent", false},
        {"\"C:\\Program Files\\Glimra\\Ostrel.exe\"", false},
        {"\"C:\\Program Files\\Glimra\\Brambex.exe", false},
        {"", false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(StartsOwnUpdater(c.entry, kDir), c.own) << c.entry;
    EXPECT_FALSE(StartsOwnUpdater("\\Brambex.exe", ""));
}

enum class TAction { kTickOrStart, kUntick };

struct TAutoRunCase {
    const char* name;
    bool rights;
    TAction action;
    TEntries before;
    TEntries after;
    std::vector<TRunKeyView> kept;       // what an untick could not remove
    std::vector<TRunKeyView> inTheWay{}; // another folder's, which a tick could not replace
};

// Ticking the box and a start with the option on are one reaction: the options load sets the box.
// With rights one entry remains, in the 64-bit view, or none. Without them the machine's entries
// stay as they are, and the user's key holds the entry only where there is no machine-wide one:
// logon starts every entry, so a user's entry beside another folder's would start two updaters.
const TAutoRunCase kAutoRunCases[] = {
    {"rights, tick, none", true, TAction::kTickOrStart, {}, {{k64, kCommand}}, {}},
    {"rights, tick, 64-bit", true, TAction::kTickOrStart, {{k64, kCommand}}, {{k64, kCommand}}, {}},
    {"rights, tick, 64-bit moved",
     true,
     TAction::kTickOrStart,
     {{k64, kOld}},
     {{k64, kCommand}},
     {}},
    {"rights, tick, 64-bit unquoted",
     true,
     TAction::kTickOrStart,
     {{k64, kOwnUnquoted}},
     {{k64, kCommand}},
     {}},
    {"rights, tick, 32-bit", true, TAction::kTickOrStart, {{k32, kOld}}, {{k64, kCommand}}, {}},
    {"rights, tick, user", true, TAction::kTickOrStart, {{kUser, kCommand}}, {{k64, kCommand}}, {}},
    {"rights, tick, all three",
     true,
     TAction::kTickOrStart,
     {{k64, kOld}, {k32, kOld}, {kUser, kCommand}},
     {{k64, kCommand}},
     {}},
    {"rights, untick, none", true, TAction::kUntick, {}, {}, {}},
    {"rights, untick, 64-bit", true, TAction::kUntick, {{k64, kCommand}}, {}, {}},
    {"rights, untick, 32-bit", true, TAction::kUntick, {{k32, kOld}}, {}, {}},
    {"rights, untick, user", true, TAction::kUntick, {{kUser, kCommand}}, {}, {}},
    {"rights, untick, all three",
     true,
     TAction::kUntick,
     {{k64, kCommand}, {k32, kOld}, {kUser, kCommand}},
     {},
     {}},

    {"no rights, tick, none", false, TAction::kTickOrStart, {}, {{kUser, kCommand}}, {}},
    {"no rights, tick, 64-bit",
     false,
     TAction::kTickOrStart,
     {{k64, kCommand}},
     {{k64, kCommand}},
     {}},
    {"no rights, tick, 64-bit unquoted and user",
     false,
     TAction::kTickOrStart,
     {{k64, kOwnUnquoted}, {kUser, kCommand}},
     {{k64, kOwnUnquoted}},
     {}},
    {"no rights, tick, 32-bit own",
     false,
     TAction::kTickOrStart,
     {{k32, kOwnUnquoted}, {kUser, kOld}},
     {{k32, kOwnUnquoted}},
     {}},
    // The old entry cannot go; one of this folder beside it would start a second updater.
    {"no rights, tick, 32-bit old",
     false,
     TAction::kTickOrStart,
     {{k32, kOld}},
     {{k32, kOld}},
     {},
     {k32}},
    {"no rights, tick, 64-bit old and user",
     false,
     TAction::kTickOrStart,
     {{k64, kOld}, {kUser, kCommand}},
     {{k64, kOld}},
     {},
     {k64}},
    {"no rights, tick, both views old",
     false,
     TAction::kTickOrStart,
     {{k64, kOld}, {k32, kOld}},
     {{k64, kOld}, {k32, kOld}},
     {},
     {k64, k32}},
    {"no rights, tick, user",
     false,
     TAction::kTickOrStart,
     {{kUser, kCommand}},
     {{kUser, kCommand}},
     {}},
    {"no rights, tick, user moved",
     false,
     TAction::kTickOrStart,
     {{kUser, kOld}},
     {{kUser, kCommand}},
     {}},
    {"no rights, untick, none", false, TAction::kUntick, {}, {}, {}},
    {"no rights, untick, user", false, TAction::kUntick, {{kUser, kCommand}}, {}, {}},
    {"no rights, untick, 64-bit",
     false,
     TAction::kUntick,
     {{k64, kCommand}, {kUser, kCommand}},
     {{k64, kCommand}},
     {k64}},
    {"no rights, untick, 32-bit", false, TAction::kUntick, {{k32, kOld}}, {{k32, kOld}}, {k32}},
    {"no rights, untick, both views",
     false,
     TAction::kUntick,
     {{k64, kCommand}, {k32, kOld}},
     {{k64, kCommand}, {k32, kOld}},
     {k64, k32}},
};

TEST(CheckAutoClick, BothViewsAndTheUsersKeyAreOneSetting) {
    for (const TAutoRunCase& c : kAutoRunCases) {
        SCOPED_TRACE(c.name);
        TFakeRunKeys keys;
        keys.values[{k32, "Other"}] = "other.exe";
        keys.values[{kUser, "Other"}] = "other.exe";
        keys.SetEntries(c.before);
        if (!c.rights)
            keys.WithoutRights();

        const TAutoRunOutcome outcome =
            CheckAutoClick(keys, kDir, c.action == TAction::kTickOrStart);

        EXPECT_EQ(keys.Entries(), c.after);
        std::vector<TRunKeyView> kept;
        for (const TKeptRunEntry& entry : outcome.kept) {
            kept.push_back(entry.view);
            EXPECT_EQ(entry.data, c.before.at(entry.view));
        }
        EXPECT_EQ(kept, c.kept);
        std::vector<TRunKeyView> inTheWay;
        for (const TKeptRunEntry& entry : outcome.inTheWay) {
            inTheWay.push_back(entry.view);
            EXPECT_EQ(entry.data, c.before.at(entry.view));
        }
        EXPECT_EQ(inTheWay, c.inTheWay);
        EXPECT_EQ(outcome.on, c.action == TAction::kTickOrStart || !c.kept.empty());
        const std::pair<TRunKeyView, std::string> other32{k32, "Other"}, otherUser{kUser, "Other"};
        EXPECT_EQ(keys.values[other32], "other.exe");
        EXPECT_EQ(keys.values[otherUser], "other.exe");
    }
}

TEST(AddAutoRun, AnEntryThatIsAlreadyRightIsNotWrittenAgain) {
    for (const TRunKeyView view : {k64, kUser}) {
        TFakeRunKeys keys;
        keys.SetEntries({{view, kCommand}});
        if (view == kUser)
            keys.WithoutRights();
        AddAutoRun(keys, kDir);
        EXPECT_EQ(keys.writes,
                  (view == kUser ? std::vector<TRunKeyView>{k64} : std::vector<TRunKeyView>{}));
    }
}

TEST(AddAutoRun, ThrowsWhenNoKeyTakesTheEntry) {
    TFakeRunKeys keys;
    keys.refused = {k64, k32, kUser};
    EXPECT_THROW(AddAutoRun(keys, kDir), TGlimraError);
    EXPECT_EQ(keys.writes, (std::vector<TRunKeyView>{k64, kUser}));
}

TEST(AddAutoRun, ThrowsWithoutWritingWhenTheDirectoryIsUnknown) {
    TFakeRunKeys keys;
    EXPECT_THROW(AddAutoRun(keys, ""), TGlimraError);
    EXPECT_TRUE(keys.writes.empty());
}

// The settings window's reaction in small: the box follows what the registry holds afterwards.
class TAutoRunReactions : public TOptionReactions {
public:
    explicit TAutoRunReactions(TRunKeyPort& keys) : keys_(keys) {}
    void RebindHotKey() override {}
    bool AutostartChanged(bool registered) override {
        return CheckAutoClick(keys_, kDir, registered).on;
    }
    void EnablingChanged() override {}

private:
    TRunKeyPort& keys_;
};

TEST(CheckAutoClick, AnUncheckedBoxThatLeavesAnEntryStaysChecked) {
    TFakeRunKeys keys;
    keys.SetEntries({{k32, kOld}});
    keys.WithoutRights();
    TAutoRunReactions reactions(keys);
    TOptionsModel options;
    options.SetReactions(&reactions);
    options.SetChecked(TCheckBoxId::CheckAuto, true);
    ASSERT_EQ(keys.Entries(), (TEntries{{k32, kOld}}));

    options.SetChecked(TCheckBoxId::CheckAuto, false);
    EXPECT_TRUE(options.Checked(TCheckBoxId::CheckAuto));
    EXPECT_EQ(keys.Entries(), (TEntries{{k32, kOld}}));

    // Run again with rights, the same click removes what stayed.
    keys.refused.clear();
    options.SetChecked(TCheckBoxId::CheckAuto, false);
    EXPECT_FALSE(options.Checked(TCheckBoxId::CheckAuto));
    EXPECT_TRUE(keys.Entries().empty());
}

TEST(EntriesInTheWayMessage, NamesEachEntryAndWhatWouldMoveAutostartHere) {
    const std::string text = EntriesInTheWayMessage({{k32, kOld}});
    for (const char* part :
         {"자동 실행을 이 폴더로 바꿀 수 없습니다",
          "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run\r\n"
          "    Ostrel = C:\\Program Files (x86)\\Glimra\\Brambex.exe",
          "두 번 실행되지 않도록", "관리자 권한으로 다시 실행"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
}

TEST(KeptRunEntriesMessage, NamesEachKeptEntryAndWhyItStays) {
    const std::string text = KeptRunEntriesMessage({{k64, kCommand}, {k32, kOld}});
    for (const char* part :
         {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\r\n    Ostrel = "
          "\"C:\\Program Files\\Glimra\\Brambex.exe\"",
          "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run\r\n"
          "    Ostrel = C:\\Program Files (x86)\\Glimra\\Brambex.exe",
          "관리자 권한"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
}

} // namespace
} // namespace glimra
