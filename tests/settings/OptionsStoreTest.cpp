/*
 * Checks how the options are read from two ini files, applied to a TOptionsModel and written back.
 * ReadOptionValues turns the files into plain text values, ApplyOptionValues moves these into a
 * model while calling reactions and load hooks, and SaveOptions writes the model into the options
 * file. The fixture gives each test its own temporary folder, and TRecorder logs the hooks so that
 * their order can be compared. A model must have been through a complete load before a save
 * touches the disk; the last tests cover this, along with the two user lists. Several tests
 * compare the saved file byte for byte, because foreign lines, encoding and line ends must
 * survive.
 */
#include "settings/OptionsStore.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "support/Utf16Le.h"
#include "common/Cp949.h"
#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/IniProfile.h"
#include "engine/TodaysPrograms.h"
#include "settings/ListFile.h"

namespace glimra {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Records every reaction and load hook, with the hotkey item seen at each rebinding.
class TRecorder : public TOptionReactions, public TOptionsLoadHooks {
public:
    // Keeps a reference to the model, so a recorder belongs to one model; tests that build a
    // second model build a second recorder for it.
    explicit TRecorder(TOptionsModel& model) : model_(model) {}
    void RebindHotKey() override {
        // The item is read at the moment of the call, so the event shows whether the hotkey value
        // had been applied yet: "rebind@-1" is a rebinding while the item still has its initial
        // value.
        events.push_back("rebind@" + std::to_string(model_.Engine().cboHotkey1));
    }
    bool AutostartChanged(bool on) override {
        // The sign tells turning on from turning off, so an expected list also proves that no
        // unwanted "autostart-" came in between.
        events.push_back(on ? "autostart+" : "autostart-");
        return on;
    }
    // Leaves no event, so the expected lists below say nothing about it; enabling is checked
    // through the model's own getters instead.
    void EnablingChanged() override {}
    void HideTrayIcon() override { events.push_back("tray-off"); }
    // Only logs the call and loads nothing. Tests that need the program and title lists fill them
    // in themselves after the load.
    void LoadLists() override { events.push_back("lists"); }
    std::vector<std::string> events;

private:
    TOptionsModel& model_;
};

// Neither ini file exists after SetUp; a test that needs one writes it first. Config.ini supplies
// just TrayAutoHideN, the rest comes from the options file.
class OptionsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        options_ = (dir_ / "Ostrel060216.ini").string();
        config_ = (dir_ / "Config.ini").string();
        // The recorder needs the model, and the model needs the recorder for its reactions, so the
        // link back is set once both exist.
        recorder_ = std::make_unique<TRecorder>(model_);
        model_.SetReactions(recorder_.get());
    }
    // The files are in code page 949, as the program writes them.
    void WriteFile(const std::string& path, const std::string& text) {
        // The literals here are UTF-8, so text goes through a conversion first. Tests that care
        // about exact bytes or another encoding call WriteFileAtomically themselves.
        WriteFileAtomically(path, Utf8ToCp949(text));
    }
    // The same recorder serves as the load hooks here and as the model's reactions from SetUp, so
    // both kinds of event land in one list in the order they happen.
    void Load() { ApplyOptionValues(ReadOptionValues(options_, config_), model_, *recorder_); }

    // Must stay above dir_, whose initializer calls Path() on it: members are initialized in the
    // order of declaration.
    test::TTempFolder temp_{"options"};
    fs::path dir_ = temp_.Path();
    std::string options_, config_;
    TOptionsModel model_;
    std::unique_ptr<TRecorder> recorder_;
};

// With both files missing, each value has to come from the built-in defaults. These are not the
// model's initial state: the hotkey item, for example, goes from -1 to 76.
TEST_F(OptionsStoreTest, NoFilesGiveTheDefaults) {
    Load();
    const TEngineOptions& e = model_.Engine();
    EXPECT_TRUE(e.Check_Messenger);
    EXPECT_FALSE(e.RadioChatWindow);
    EXPECT_TRUE(e.Check_Player);
    EXPECT_TRUE(e.Check_explorer);
    EXPECT_FALSE(e.Check_exename);
    EXPECT_FALSE(e.chkCtrl1);
    EXPECT_EQ(e.cboHotkey1, 76);
    EXPECT_FALSE(e.ShowStateRadio2);
    EXPECT_TRUE(model_.Checked(TCheckBoxId::CheckAuto));
    EXPECT_FALSE(e.Check_sound);
    EXPECT_FALSE(e.Check_title);
    EXPECT_TRUE(e.Check_glimra);
    EXPECT_EQ(e.HideState, THideState::kHideOnly);
    EXPECT_FALSE(e.CheckMouse);
    EXPECT_TRUE(model_.ChatRadiosEnabled());
    EXPECT_FALSE(model_.ProgramListButtonsEnabled());
    EXPECT_FALSE(e.chkAlt1);
    EXPECT_FALSE(e.chkShift1);
    // Today's messengers and players are taken down, browsers are not.
    for (size_t row = 0; row < TodaysPrograms().size(); ++row)
        EXPECT_EQ(model_.TodaysProgramChecked(row),
                  std::string_view(TodaysPrograms()[row].group->heading) != "웹 브라우저")
            << row;
    // Only boxes that turn on react at start: the autostart entry is written again.
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"autostart+", "lists"}));
    EXPECT_FALSE(fs::exists(options_)); // loading never creates the file
}

// The row of today's programs that the options file keeps under key.
size_t RowOf(std::string_view key) {
    // Looks the row up by key rather than by a fixed number, so tests keep working when programs
    // are added or reordered.
    const auto programs = TodaysPrograms();
    for (size_t row = 0; row < programs.size(); ++row)
        if (key == programs[row].optionKey)
            return row;
    // ADD_FAILURE marks the test as failed but does not stop it, so a value still has to be
    // returned. The size is one past the last row, which names no program.
    ADD_FAILURE() << "no row for " << key;
    return programs.size();
}

bool ProgramOn(const TOptionsModel& m, std::string_view key) {
    return m.TodaysProgramChecked(RowOf(key));
}

// One line of the options file and the condition that the loaded model must then meet. The
// conditions are lambdas without captures, which is what lets them convert to a plain function
// pointer.
struct TReadRuleCase {
    const char* key;
    const char* value;
    bool (*holds)(const TOptionsModel&);
};

TEST_F(OptionsStoreTest, ReadRulesOfEveryKind) {
    // The hotkey rows mark out the accepted range: 0 and 94 are kept, while 95, 200, 1000 and -1
    // fall back to 76. A "$" introduces hexadecimal, so "$5D" is 5 * 16 + 13 = 93; "F8" without it
    // is no number and gives 76. RadioChatOnly is stored the other way round from RadioChatWindow:
    // "0" turns the window option on. Text values lose outer blanks and a pair of quotes.
    const TReadRuleCase cases[] = {
        {"Check_Player", "yes", [](const TOptionsModel& m) { return m.Engine().Check_Player; }},
        {"Check_Player", "0", [](const TOptionsModel& m) { return !m.Engine().Check_Player; }},
        {"Check_sound", "yes", [](const TOptionsModel& m) { return !m.Engine().Check_sound; }},
        {"Check_sound", "1", [](const TOptionsModel& m) { return m.Engine().Check_sound; }},
        {"CheckMouse", "2", [](const TOptionsModel& m) { return m.Engine().CheckMouse; }},
        {"Check_glimra", "true", [](const TOptionsModel& m) { return !m.Engine().Check_glimra; }},
        {"RadioChatOnly", "", [](const TOptionsModel& m) { return !m.Engine().RadioChatWindow; }},
        {"RadioChatOnly", "0", [](const TOptionsModel& m) { return m.Engine().RadioChatWindow; }},
        {"ShowState", "1", [](const TOptionsModel& m) { return m.Engine().ShowStateRadio2; }},
        {"ShowState", "2", [](const TOptionsModel& m) { return !m.Engine().ShowStateRadio2; }},
        {"AutoExcute", "yes",
         [](const TOptionsModel& m) { return !m.Checked(TCheckBoxId::CheckAuto); }},
        {"HideState", "5",
         [](const TOptionsModel& m) { return m.Engine().HideState == THideState::kHideOnly; }},
        {"HideState", "2",
         [](const TOptionsModel& m) { return m.Engine().HideState == THideState::kStartProgram; }},
        {"cboHotkey1", "200", [](const TOptionsModel& m) { return m.Engine().cboHotkey1 == 76; }},
        {"cboHotkey1", "-1", [](const TOptionsModel& m) { return m.Engine().cboHotkey1 == 76; }},
        {"cboHotkey1", "95", [](const TOptionsModel& m) { return m.Engine().cboHotkey1 == 76; }},
        {"cboHotkey1", "1000", [](const TOptionsModel& m) { return m.Engine().cboHotkey1 == 76; }},
        {"cboHotkey1", "94", [](const TOptionsModel& m) { return m.Engine().cboHotkey1 == 94; }},
        {"cboHotkey1", "0", [](const TOptionsModel& m) { return m.Engine().cboHotkey1 == 0; }},
        {"cboHotkey1", " 9", [](const TOptionsModel& m) { return m.Engine().cboHotkey1 == 9; }},
        {"cboHotkey1", "$5D", [](const TOptionsModel& m) { return m.Engine().cboHotkey1 == 93; }},
        {"cboHotkey1", "F8", [](const TOptionsModel& m) { return m.Engine().cboHotkey1 == 76; }},
        {"ChatNick", "  nick ", [](const TOptionsModel& m) { return m.ChatNick() == "nick"; }},
        {"HideState_web", "\"http://a.b/\"",
         [](const TOptionsModel& m) { return m.Engine().HideStateWeb == "http://a.b/"; }},
        {"HideState_pro", "C:\\프로그램\\x.exe",
         [](const TOptionsModel& m) {
             return m.Engine().HideStateProgram == "C:\\프로그램\\x.exe";
         }},
    };
    for (const TReadRuleCase& c : cases) {
        // Names the key and value in a failure message; without it a failing row could not be told
        // from the others, as they share one EXPECT.
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Each row must be alone in the file, or a key left by the row before would still be in
        // effect.
        fs::remove(options_);
        WriteIniValue(options_, "option", c.key, c.value);
        // A fresh model for each row keeps the result from depending on what the previous row set.
        TOptionsModel model;
        TRecorder recorder(model);
        ApplyOptionValues(ReadOptionValues(options_, config_), model, recorder);
        EXPECT_TRUE(c.holds(model));
    }
}

// Every key behind a check box or a pair of radio buttons, with the state a word, "0", "1" and
// a missing key give it: "not 0" keys take any word as on, "exactly 1" keys as off.
TEST_F(OptionsStoreTest, EveryFlagKeyReadsAWordByItsOwnRule) {
    using TState = bool (*)(const TOptionsModel&);
    // The four flags are the expected states for "yes", "0", "1" and no key. Check_Player has
    // true, false, true, true: a word counts as on and so does a missing key. Check_sound has
    // false, false, true, false: nothing but "1" turns it on. A word and a missing key can differ,
    // as for Check_exename, which is on for "yes" but off when absent.
    const struct {
        const char* key;
        // Reads the flag as the file means it. For RadioChatOnly the lambda negates
        // RadioChatWindow, so that "1" in the file is on in the table too.
        TState state;
        bool word, zero, one, missing;
    } cases[] = {
        {"Check_Messenger", [](const TOptionsModel& m) { return m.Engine().Check_Messenger; }, true,
         false, true, true},
        {"Check_Player", [](const TOptionsModel& m) { return m.Engine().Check_Player; }, true,
         false, true, true},
        {"Check_explorer", [](const TOptionsModel& m) { return m.Engine().Check_explorer; }, true,
         false, true, true},
        {"Check_exename", [](const TOptionsModel& m) { return m.Engine().Check_exename; }, true,
         false, true, false},
        {"chkCtrl1", [](const TOptionsModel& m) { return m.Engine().chkCtrl1; }, true, false, true,
         false},
        {"CheckMouse", [](const TOptionsModel& m) { return m.Engine().CheckMouse; }, true, false,
         true, false},
        {"AutoExcute", [](const TOptionsModel& m) { return m.Checked(TCheckBoxId::CheckAuto); },
         false, false, true, true},
        {"Check_sound", [](const TOptionsModel& m) { return m.Engine().Check_sound; }, false, false,
         true, false},
        {"Check_title", [](const TOptionsModel& m) { return m.Engine().Check_title; }, false, false,
         true, false},
        {"Check_glimra", [](const TOptionsModel& m) { return m.Engine().Check_glimra; }, false,
         false, true, true},
        {"ShowState", [](const TOptionsModel& m) { return m.Engine().ShowStateRadio2; }, false,
         false, true, false},
        {"RadioChatOnly", [](const TOptionsModel& m) { return !m.Engine().RadioChatWindow; }, true,
         false, true, true},
        // Later boxes: "0" and "1" as written, anything else the default.
        {"chkAlt1", [](const TOptionsModel& m) { return m.Engine().chkAlt1; }, false, false, true,
         false},
        {"chkShift1", [](const TOptionsModel& m) { return m.Engine().chkShift1; }, false, false,
         true, false},
        {"Check_KakaoTalk", [](const TOptionsModel& m) { return ProgramOn(m, "Check_KakaoTalk"); },
         true, false, true, true},
        {"Check_PotPlayer", [](const TOptionsModel& m) { return ProgramOn(m, "Check_PotPlayer"); },
         true, false, true, true},
        {"Check_Whale", [](const TOptionsModel& m) { return ProgramOn(m, "Check_Whale"); }, false,
         false, true, false},
    };
    // Loads a file holding at most this one key into a new model and returns the resulting state.
    const auto stateWith = [&](const char* key, const char* value, TState state) {
        fs::remove(options_);
        // A null value stands for the missing key: no file is written then, so the default
        // applies.
        if (value)
            WriteIniValue(options_, "option", key, value);
        TOptionsModel model;
        TRecorder recorder(model);
        ApplyOptionValues(ReadOptionValues(options_, config_), model, recorder);
        return state(model);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(stateWith(c.key, "yes", c.state), c.word);
        EXPECT_EQ(stateWith(c.key, "0", c.state), c.zero);
        EXPECT_EQ(stateWith(c.key, "1", c.state), c.one);
        EXPECT_EQ(stateWith(c.key, nullptr, c.state), c.missing);
    }
}

TEST_F(OptionsStoreTest, ValuesApplyInTheirFixedOrderWithClickReactions) {
    // The order in this file differs on purpose from the order of applying: CheckMouse stands
    // before cboHotkey1, yet its rebinding must already see item 65. Check_exename=0 adds no event
    // to the expected list.
    WriteFile(options_, "[option]\r\nchkCtrl1=1\r\nCheckMouse=1\r\ncboHotkey1=65\r\n"
                        "Check_exename=0\r\nAutoExcute=1\r\n");
    // The blanks around the 1 must not matter: the value still has to produce the "tray-off"
    // event.
    WriteFile(config_, "[option]\r\nTrayAutoHideN= 1 \r\n");
    Load();
    // chkCtrl1 rebinds before the hotkey item is applied, CheckMouse after it.
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"rebind@-1", "rebind@65", "autostart+",
                                                           "tray-off", "lists"}));
}

TEST_F(OptionsStoreTest, MessengerOffGreysTheChatRadiosAndPlayerDoesNotUndoIt) {
    WriteFile(options_, "[option]\r\nCheck_Messenger=0\r\nCheck_Player=1\r\n");
    Load();
    EXPECT_FALSE(model_.ChatRadiosEnabled());
    // Switching the player box off and on again runs its reaction both ways; neither may enable
    // the radios, which stay disabled while the messenger box is off.
    model_.SetChecked(TCheckBoxId::Check_Player, false);
    model_.SetChecked(TCheckBoxId::Check_Player, true);
    EXPECT_FALSE(model_.ChatRadiosEnabled());
    // Turning on the title box must not enable the program list buttons.
    model_.SetChecked(TCheckBoxId::Check_title, true);
    EXPECT_FALSE(model_.ProgramListButtonsEnabled());
}

TEST_F(OptionsStoreTest, SaveWritesEveryKeyInOrderAndRoundTrips) {
    // BeforeExcute is not an option that a save writes, so it has to pass through untouched.
    // HideState and cboHotkey1 are out of range and ChatNick has leading blanks, so the save must
    // replace these with the values the load settled on.
    WriteFile(options_, "[option]\r\nBeforeExcute=1\r\nHideState=5\r\ncboHotkey1=200\r\n"
                        "ChatNick=  글림라\r\nRadioChatOnly=0\r\n");
    Load();
    SaveOptions(model_, options_);

    std::ifstream in(options_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> keys;
    // Collects the text before "=" on each line. The "[option]" heading has no "=" and drops out,
    // and the "\r" that getline leaves at the end of a line is past the "=", so it does not reach
    // the key.
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            keys.push_back(line.substr(0, eq));
    }
    // Keys already in the file keep their place; the others follow in save order.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "BeforeExcute",    "HideState",       "cboHotkey1",      "ChatNick",
                        "RadioChatOnly",   "Check_Messenger", "Check_Player",    "Check_explorer",
                        "Check_exename",   "chkCtrl1",        "ShowState",       "AutoExcute",
                        "Check_sound",     "Check_title",     "Check_glimra",    "HideState_web",
                        "HideState_pro",   "CheckMouse",      "chkAlt1",         "chkShift1",
                        "Check_KakaoTalk", "Check_LINE",      "Check_Telegram",  "Check_Discord",
                        "Check_Slack",     "Check_Teams",     "Check_PotPlayer", "Check_VLC",
                        "Check_Spotify",   "Check_Chrome",    "Check_Edge",      "Check_Whale",
                        "Check_Firefox"}));
    // The load turned 5 into kHideOnly, which is written as "0"; likewise 200 became 76. The "?"
    // fallback would show up if a key were missing from the file.
    EXPECT_EQ(ReadIniValue(options_, "option", "HideState", "?"), "0");
    EXPECT_EQ(ReadIniValue(options_, "option", "cboHotkey1", "?"), "76");
    EXPECT_EQ(ReadIniValue(options_, "option", "RadioChatOnly", "?"), "0");
    EXPECT_EQ(ReadIniValue(options_, "option", "ChatNick", "?"), "글림라");
    EXPECT_EQ(ReadIniValue(options_, "option", "BeforeExcute", "?"), "1");
}

// Changes boxes away from their defaults in both directions, saves, and loads the file into a
// second model, so nothing can be carried over in memory.
TEST_F(OptionsStoreTest, TheModifierAndProgramBoxesRoundTrip) {
    Load();
    model_.SetChecked(TCheckBoxId::chkAlt1, true);
    model_.SetChecked(TCheckBoxId::chkShift1, true);
    // This row is on by default, so turning it off is the case in which the save has to write an
    // explicit "0"; a missing key would read back as on.
    model_.SetTodaysProgramChecked(RowOf("Check_KakaoTalk"), false);
    model_.SetTodaysProgramChecked(RowOf("Check_Firefox"), true);
    model_.SetTodaysProgramChecked(TodaysPrograms().size(), true); // no such row: ignored
    SaveOptions(model_, options_);

    TOptionsModel loaded;
    TRecorder recorder(loaded);
    ApplyOptionValues(ReadOptionValues(options_, config_), loaded, recorder);
    EXPECT_TRUE(loaded.Engine().chkAlt1);
    EXPECT_TRUE(loaded.Engine().chkShift1);
    // Comparing the rows alone would also pass if both models were wrong in the same way, so the
    // checks after the loop name two changed rows and two left at their defaults.
    for (size_t row = 0; row < TodaysPrograms().size(); ++row)
        EXPECT_EQ(loaded.TodaysProgramChecked(row), model_.TodaysProgramChecked(row)) << row;
    EXPECT_FALSE(ProgramOn(loaded, "Check_KakaoTalk"));
    EXPECT_TRUE(ProgramOn(loaded, "Check_Firefox"));
    EXPECT_TRUE(ProgramOn(loaded, "Check_Discord"));
    EXPECT_FALSE(ProgramOn(loaded, "Check_Chrome"));
    EXPECT_EQ(ReadIniValue(options_, "option", "Check_KakaoTalk", "?"), "0");
}

// Saving the defaults and reading them again must give the same text values, so a save followed by
// a load changes no setting.
TEST_F(OptionsStoreTest, SavedDefaultsReadBackUnchanged) {
    Load();
    SaveOptions(model_, options_);
    TOptionFileValues expected = OptionValuesOf(model_);
    // This value belongs to Config.ini and is not taken from the model, so it is filled in by
    // hand. "0" is what reading gives when that file does not exist.
    expected.TrayAutoHideN = "0";
    EXPECT_TRUE(ReadOptionValues(options_, config_) == expected);
    EXPECT_EQ(expected.cboHotkey1, "76");
    // The stored value is the inverse of the flag: RadioChatWindow is false by default, so the
    // file says "1".
    EXPECT_EQ(expected.RadioChatOnly, "1");
}

TEST_F(OptionsStoreTest, AFailedSaveThrowsAndLeavesThePreviousFileWhole) {
    Load();
    // The parent folder does not exist, so the file cannot be created there; the save must report
    // this by throwing and not by returning false, which is the answer for a model that is not
    // loaded.
    EXPECT_THROW(SaveOptions(model_, (dir_ / "missing" / "x.ini").string()), TFileError);

    WriteFile(options_, "[option]\r\nCheck_sound=1\r\n");
    // A save writes a ".tmp" file first and then puts it in place of the old one. A folder with
    // that name blocks the first step, before the old file is affected.
    fs::create_directory(options_ + ".tmp"); // the replacement cannot be written
    try {
        SaveOptions(model_, options_);
        // Reached only if the save returned normally, since a TFileError leaves the block before
        // this line.
        ADD_FAILURE() << "the save did not fail";
    } catch (const TFileError& error) {
        // The error has to name the options file itself and not the ".tmp" name that actually
        // failed.
        EXPECT_EQ(error.Path(), options_); // what the message to the user names
    }
    EXPECT_EQ(ReadWholeFile(options_), "[option]\r\nCheck_sound=1\r\n");
}

// The lines a save adds for the keys a file lacks: save order, default values.
std::string AddedLines(const std::set<std::string>& present, const std::string& lineEnd) {
    // The order is that of the save and must be kept in step with it, because the results are
    // compared as whole files. A new option needs a row here at its place in the save order, with
    // its default as it is written to the file.
    static const char* const kDefaults[][2] = {
        {"Check_Messenger", "1"}, {"Check_Player", "1"},    {"Check_explorer", "1"},
        {"Check_exename", "0"},   {"chkCtrl1", "0"},        {"cboHotkey1", "76"},
        {"ShowState", "0"},       {"AutoExcute", "1"},      {"Check_sound", "0"},
        {"RadioChatOnly", "1"},   {"Check_title", "0"},     {"Check_glimra", "1"},
        {"HideState", "0"},       {"ChatNick", ""},         {"HideState_web", ""},
        {"HideState_pro", ""},    {"CheckMouse", "0"},      {"chkAlt1", "0"},
        {"chkShift1", "0"},       {"Check_KakaoTalk", "1"}, {"Check_LINE", "1"},
        {"Check_Telegram", "1"},  {"Check_Discord", "1"},   {"Check_Slack", "1"},
        {"Check_Teams", "1"},     {"Check_PotPlayer", "1"}, {"Check_VLC", "1"},
        {"Check_Spotify", "1"},   {"Check_Chrome", "0"},    {"Check_Edge", "0"},
        {"Check_Whale", "0"},     {"Check_Firefox", "0"},
    };
    // With Check_sound present and "\n" as line end, the result starts with "Check_Messenger=1\n"
    // and goes from "AutoExcute=1\n" straight to "RadioChatOnly=1\n". It fits only models that
    // hold the default for each absent key.
    std::string lines;
    for (const auto& [key, value] : kDefaults)
        if (!present.contains(key))
            lines += std::string(key) + "=" + value + lineEnd;
    return lines;
}

using test::Le;

// Widens each char to one UTF-16 unit, which is right for ASCII only; text with other characters
// goes to Le as a u"" literal.
std::string LeAscii(std::string_view ascii) {
    return Le(std::u16string(ascii.begin(), ascii.end()));
}

// Bytes that are not text in any encoding: no line ends, no "[" or "=", NUL bytes among them.
std::string Garbage(size_t size) {
    // The seed is fixed and the unsigned arithmetic wraps, so each run and each call with the same
    // size gives the same bytes and a failure can be repeated. The size must be at least 1,
    // because the first byte is overwritten at the end.
    std::string bytes;
    unsigned state = 12345;
    while (bytes.size() < size) {
        state = state * 1103515245u + 12345u;
        const char c = static_cast<char>(state >> 16);
        // These four would form lines, sections or keys by chance and so change where the save
        // puts its own lines; they become NUL bytes instead.
        bytes += (c == '\r' || c == '\n' || c == '[' || c == '=') ? '\0' : c;
    }
    // The byte FF occurs nowhere in valid UTF-8, so the block cannot pass for such text.
    bytes[0] = '\xFF';
    return bytes;
}

// Every key an older Glimra wrote, none at its default, and one it never knew.
const std::set<std::string> kOlderKeys = {
    "Check_Messenger", "Check_Player", "Check_explorer", "Check_exename", "chkCtrl1",
    "cboHotkey1",      "ShowState",    "AutoExcute",     "Check_sound",   "RadioChatOnly",
    "Check_title",     "Check_glimra", "HideState",      "ChatNick",      "HideState_web",
    "HideState_pro",   "CheckMouse"};
// Because the values differ from the defaults, a save that reset or dropped one of these lines
// would change the result. FromElsewhere stands between known keys to show that a foreign line
// also keeps its place. The 17 keys in kOlderKeys leave 15 of the 32 for AddedLines: the two later
// modifiers and the thirteen programs.
const std::string kOlderFile =
    "[option]\r\nCheck_Messenger=0\r\nCheck_Player=0\r\nCheck_explorer=0\r\nCheck_exename=1\r\n"
    "chkCtrl1=1\r\ncboHotkey1=3\r\nShowState=1\r\nAutoExcute=0\r\nCheck_sound=1\r\n"
    "RadioChatOnly=0\r\nCheck_title=1\r\nCheck_glimra=0\r\nHideState=1\r\nChatNick=nick\r\n"
    "HideState_web=http://a.b/\r\nFromElsewhere=kept as it is\r\nHideState_pro=x.exe\r\n"
    "CheckMouse=1\r\n";

// The exact bytes on disk before a load and after the save that follows it. The name appears in
// the trace of a failing case.
struct TFileCase {
    const char* name;
    std::string before, after;
};

std::vector<TFileCase> FileCases() {
    // Rows with NUL bytes use the s suffix on their literals: a std::string made from a plain
    // literal would end at the first NUL and silently shorten the case.
    const std::string crLf = "\r\n";
    const std::string garbage = Garbage(4096);
    // Missing keys go in directly after the last key line of [option], so they land before a blank
    // line, a trailing comment or the next section. They take the file's own encoding and line
    // ends. Without an [option] section one is added at the end, after a line end if the last line
    // lacks it, as with pure garbage. In the row with NUL bytes CheckMouse=2 loads as on and is
    // rewritten as 1, while the damaged line above it stays.
    return {
        {"UTF-16LE with its byte order mark",
         "\xFF\xFE" +
             Le(u"; 내 설정\r\n[option]\r\nCheck_sound=1\r\nMine=값\r\n\r\n[other]\r\nx=1\r\n"),
         "\xFF\xFE" + Le(u"; 내 설정\r\n[option]\r\nCheck_sound=1\r\nMine=값\r\n") +
             LeAscii(AddedLines({"Check_sound"}, crLf)) + Le(u"\r\n[other]\r\nx=1\r\n")},
        {"UTF-8 with its byte order mark",
         "\xEF\xBB\xBF[option]\r\nCheck_sound=1\r\nChatNick=글림라\r\n",
         "\xEF\xBB\xBF[option]\r\nCheck_sound=1\r\nChatNick=글림라\r\n" +
             AddedLines({"Check_sound", "ChatNick"}, crLf)},
        {"code page 949 with a UTF-8 value",
         "[option]\r\nChatNick=\xEA\xB8\x80\xEB\xA6\xBC\xEB\x9D\xBC\r\nCheck_sound=1\r\n",
         "[option]\r\nChatNick=\xEA\xB8\x80\xEB\xA6\xBC\xEB\x9D\xBC\r\nCheck_sound=1\r\n" +
             AddedLines({"ChatNick", "Check_sound"}, crLf)},
        {"a crash's NUL bytes in the middle",
         "[option]\r\nCheck_sound=1\r\n\0\0\0\0\r\nCheckMouse=2\r\n[later]\r\nz=\0tail\r\n"s,
         "[option]\r\nCheck_sound=1\r\n\0\0\0\0\r\nCheckMouse=1\r\n"s +
             AddedLines({"Check_sound", "CheckMouse"}, crLf) + "[later]\r\nz=\0tail\r\n"s},
        {"garbage around the section", garbage + "\r\n[option]\r\nCheck_sound=1\r\n" + garbage,
         garbage + "\r\n[option]\r\nCheck_sound=1\r\n" + AddedLines({"Check_sound"}, crLf) +
             garbage},
        {"nothing but garbage", garbage, garbage + "\r\n[option]\r\n" + AddedLines({}, crLf)},
        {"LF line ends", "[option]\nCheck_sound=1\n\n[other]\nx=1\n",
         "[option]\nCheck_sound=1\n" + AddedLines({"Check_sound"}, "\n") + "\n[other]\nx=1\n"},
        {"the key in another section only", "[Other]\r\nCheck_sound=1\r\n",
         "[Other]\r\nCheck_sound=1\r\n[option]\r\n" + AddedLines({}, crLf)},
        {"an older Glimra's whole file, with a key of another version", kOlderFile,
         kOlderFile + AddedLines(kOlderKeys, crLf)},
        {"comments", "; Check_sound=0\r\n[option]\r\n;CheckMouse=1\r\nCheck_sound=1\r\n; end\r\n",
         "; Check_sound=0\r\n[option]\r\n;CheckMouse=1\r\nCheck_sound=1\r\n" +
             AddedLines({"Check_sound"}, crLf) + "; end\r\n"},
    };
}

TEST_F(OptionsStoreTest, SaveChangesOnlyTheOptionLinesOfAnyFile) {
    for (const TFileCase& c : FileCases()) {
        SCOPED_TRACE(c.name);
        // Writes the bytes as they are; the fixture's WriteFile would convert them to code page
        // 949 and spoil the cases in other encodings.
        WriteFileAtomically(options_, c.before);
        TOptionsModel model;
        TRecorder recorder(model);
        ApplyOptionValues(ReadOptionValues(options_, config_), model, recorder);
        SaveOptions(model, options_);
        EXPECT_EQ(ReadWholeFile(options_), c.after);
        // Besides the bytes, the meaning is checked: the saved file must read back as the model's
        // own values, which also shows that the added lines are found again in each encoding.
        TOptionFileValues saved = OptionValuesOf(model);
        saved.TrayAutoHideN = "0";
        EXPECT_TRUE(ReadOptionValues(options_, config_) == saved);
    }
}

TEST_F(OptionsStoreTest, AFileThatCannotBeReadLoadsAsDefaultsAndIsNotSaved) {
    // A folder under the file's name makes reading fail although the path exists, which is
    // different from a file that is simply not there.
    fs::create_directory(options_);
    const TOptionFileValues values = ReadOptionValues(options_, config_);
    EXPECT_EQ(values.Check_sound, "0");
    EXPECT_EQ(values.cboHotkey1, "76");
    EXPECT_EQ(values.AutoExcute, "1");
    Load();
    // The load itself counted as complete, so the save is attempted. It must throw instead of
    // replacing something whose content it could not read, and it must leave no ".tmp" file
    // behind.
    EXPECT_THROW(SaveOptions(model_, options_), TFileError);
    EXPECT_TRUE(fs::is_directory(options_));
    EXPECT_FALSE(fs::exists(options_ + ".tmp"));
}

// A 10 MB file used to be read once per key, 18 times, before the hotkey was bound.
TEST_F(OptionsStoreTest, ALargeFileIsReadOncePerLoad) {
    // Puts the large section first, so that [option] is found only after passing all of it.
    std::string big = "[big]\r\n";
    // The loop ends by size, not by count; i just keeps the keys distinct.
    for (int i = 0; big.size() < 10'000'000; ++i)
        big += "key" + std::to_string(i) + "=the same words again and again\r\n";
    const std::string tail = "[option]\r\nCheck_sound=1\r\nchkCtrl1=1\r\n";
    WriteFileAtomically(options_, big + tail);
    WriteFile(config_, "[option]\r\nTrayAutoHideN=1\r\n");

    std::map<std::string, int> reads;
    // Stands in for the normal file reader: it counts the calls for each path and passes them on,
    // so the values are still the real ones.
    const TFileReader counting = [&reads](const std::string& path) {
        ++reads[path];
        return ReadFileContents(path);
    };
    const TOptionFileValues values = ReadOptionValues(options_, config_, counting);
    // Comparing the whole map also catches a read of some third path, not just a second read of
    // these two.
    EXPECT_EQ(reads, (std::map<std::string, int>{{options_, 1}, {config_, 1}}));
    EXPECT_EQ(values.Check_sound, "1");
    EXPECT_EQ(values.chkCtrl1, "1");
    EXPECT_EQ(values.CheckMouse, "0");
    EXPECT_EQ(values.TrayAutoHideN, "1");

    ApplyOptionValues(values, model_, *recorder_);
    SaveOptions(model_, options_);
    // Compared whole, without printing ten megabytes on a failure.
    EXPECT_TRUE(ReadWholeFile(options_) ==
                big + tail + AddedLines({"Check_sound", "chkCtrl1"}, "\r\n"));
}

// A close or the end of the session can come before the start step has loaded the options;
// the model then holds the window's initial state (every box unchecked), which must never
// reach the user's files.
TEST_F(OptionsStoreTest, NothingIsSavedBeforeTheLoadHasRun) {
    // The members are given in the order options, program list, title list.
    const TSettingsFiles files{options_, (dir_ / "Ostrel060216.dat").string(),
                               (dir_ / "Ostrel060217.dat").string()};
    const std::string userOptions = "[option]\r\nBeforeExcute=1\r\nCheck_sound=1\r\n";
    const std::string userPrograms = ListFileBytes(kProgramListComponent, {"game.exe"}, 4);
    const std::string userTitles = ListFileBytes(kTitleListComponent, {"뉴스"}, 7);
    // The pass without files shows that a refused save creates nothing, the pass with files that
    // it alters nothing. The pass with files must come last, because the loaded model below reads
    // what it leaves on disk.
    for (const bool filesThere : {false, true}) {
        SCOPED_TRACE(filesThere ? "the user's files there" : "no files yet");
        for (const std::string& path : {files.options, files.programList, files.titleList})
            fs::remove(path);
        if (filesThere) {
            WriteFile(options_, userOptions);
            WriteFileAtomically(files.programList, userPrograms);
            WriteFileAtomically(files.titleList, userTitles);
        }
        // ApplyOptionValues is never run on this model, so Loaded() stays false. The single save
        // functions are tested as well as SaveSettings, because each of them has to refuse by
        // itself.
        TOptionsModel unloaded;
        EXPECT_FALSE(unloaded.Loaded());
        EXPECT_FALSE(SaveSettings(unloaded, files));
        EXPECT_FALSE(SaveOptions(unloaded, files.options));
        EXPECT_FALSE(SaveProgramList(unloaded, files.programList));
        EXPECT_FALSE(SaveTitleList(unloaded, files.titleList));
        // ReadWholeFile gives no value for a file that does not exist, so the first pass expects
        // nullopt and the second the original bytes.
        const auto expected = [&](const std::string& bytes) {
            return filesThere ? std::optional<std::string>(bytes) : std::nullopt;
        };
        EXPECT_EQ(ReadWholeFile(files.options), expected(userOptions));
        EXPECT_EQ(ReadWholeFile(files.programList), expected(userPrograms));
        EXPECT_EQ(ReadWholeFile(files.titleList), expected(userTitles));
    }

    // Loaded, the same model saves all three, and what was loaded comes back.
    TOptionsModel model;
    TRecorder recorder(model);
    ApplyOptionValues(ReadOptionValues(options_, config_), model, recorder);
    // The recorder's LoadLists does nothing but log, so the lists are put into the model here;
    // otherwise the save would write empty ones.
    model.Engine().ProgramList = LoadListFile(files.programList);
    model.Engine().TitleList = LoadListFile(files.titleList);
    EXPECT_TRUE(model.Loaded());
    // With the file gone, finding game.exe in it later proves that the save wrote it.
    fs::remove(files.programList);
    EXPECT_TRUE(SaveSettings(model, files));
    EXPECT_EQ(ReadIniValue(options_, "option", "Check_sound", "?"), "1");
    // The user's file had no Check_Messenger line, so this value can only come from the save.
    EXPECT_EQ(ReadIniValue(options_, "option", "Check_Messenger", "?"), "1");
    EXPECT_EQ(LoadListFile(files.programList), (std::vector<std::string>{"game.exe"}));
    EXPECT_EQ(LoadListFile(files.titleList), (std::vector<std::string>{"뉴스"}));
}

// A list file that held more than a list is read only in part; the save at every close must not
// quietly cut the user's file down to that part. Unchanged, the file stays as it is; changed,
// the list as shown is saved and the whole file kept beside it.
TEST_F(OptionsStoreTest, AListCutAtLoadIsNeverCutDownOnDiskUnseen) {
    const TSettingsFiles files{options_, (dir_ / "Ostrel060216.dat").string(),
                               (dir_ / "Ostrel060217.dat").string()};
    std::vector<std::string> many;
    // Two more than the limit, so the load keeps p0.exe onwards and drops the last two names.
    for (size_t i = 0; i < kMaxListItems + 2; ++i)
        many.push_back("p" + std::to_string(i) + ".exe");
    const std::string longFile = ListFileBytes(kProgramListComponent, many, 4);
    const std::string titles = ListFileBytes(kTitleListComponent, {"뉴스"}, 7);
    const std::string full = files.programList + kCutListSuffix;
    WriteFileAtomically(files.programList, longFile);
    WriteFileAtomically(files.titleList, titles);
    Load();
    // Unlike a plain LoadListFile, this also records in the model whether the list was cut, and
    // the later saves depend on that.
    LoadUserList(model_, TUserList::kPrograms, files.programList);
    LoadUserList(model_, TUserList::kTitles, files.titleList);
    // An ASSERT, because the steps below erase from and compare against a list of this length and
    // mean nothing if it is wrong.
    ASSERT_EQ(model_.Engine().ProgramList.size(), kMaxListItems);
    EXPECT_TRUE(model_.ListCutAtLoad(TUserList::kPrograms));
    EXPECT_FALSE(model_.ListCutAtLoad(TUserList::kTitles));

    // Closed without a change: the long file is untouched, the other list written as always.
    fs::remove(files.titleList);
    // The title list was removed just before, so its return with the same bytes shows that leaving
    // the cut list alone does not stop the other one from being saved.
    EXPECT_TRUE(SaveSettings(model_, files));
    EXPECT_EQ(ReadWholeFile(files.programList), longFile);
    EXPECT_FALSE(fs::exists(full));
    EXPECT_EQ(ReadWholeFile(files.titleList), titles);

    // One program deleted, another added: the list as shown goes into the file, the whole file
    // beside it.
    model_.Engine().ProgramList.erase(model_.Engine().ProgramList.begin());
    // One out and one in leaves the length at kMaxListItems, so the change has to be noticed from
    // the content and not from the size.
    model_.Engine().ProgramList.push_back("new.exe");
    EXPECT_TRUE(SaveProgramList(model_, files.programList));
    // Takes the names with index 1 to kMaxListItems - 1; with new.exe the list is full again. The
    // two names beyond the limit survive only in the kept file.
    std::vector<std::string> shown(many.begin() + 1, many.begin() + kMaxListItems);
    shown.push_back("new.exe");
    EXPECT_EQ(LoadListFile(files.programList), shown);
    EXPECT_EQ(ReadWholeFile(full), longFile);
    EXPECT_FALSE(model_.ListCutAtLoad(TUserList::kPrograms));

    // From then on the list is whole: later saves leave the kept file alone.
    model_.Engine().ProgramList.pop_back();
    // The file beside the list must still hold the first, long version; a second copy made now
    // would replace it with the shortened list.
    EXPECT_TRUE(SaveSettings(model_, files));
    EXPECT_EQ(LoadListFile(files.programList),
              std::vector<std::string>(shown.begin(), shown.end() - 1));
    EXPECT_EQ(ReadWholeFile(full), longFile);
}

// A load that an error stops halfway leaves later values at the window's initial state; saving
// that would write them as the user's choice.
TEST_F(OptionsStoreTest, ALoadCutShortByAnErrorCountsAsNotLoaded) {
    // Fails in the load hook that the earlier tests see last, after the other reactions have run.
    // Even that late an error must keep the model from counting as loaded.
    class TFailingLists : public TRecorder {
    public:
        using TRecorder::TRecorder;
        void LoadLists() override { throw TFileError("list file cannot be read", 5); }
    };
    // The file lacks most keys, so a save that was let through would add lines and show up in the
    // byte comparison.
    WriteFile(options_, "[option]\r\nCheck_glimra=1\r\n");
    const std::string before = *ReadWholeFile(options_);
    TOptionsModel model;
    TFailingLists hooks(model);
    EXPECT_THROW(ApplyOptionValues(ReadOptionValues(options_, config_), model, hooks), TFileError);
    EXPECT_FALSE(model.Loaded());
    EXPECT_FALSE(
        SaveSettings(model, {options_, (dir_ / "p.dat").string(), (dir_ / "t.dat").string()}));
    // The refusal must hold for all of SaveSettings: the options file keeps its bytes, and the
    // program list, which did not exist, is not created.
    EXPECT_EQ(ReadWholeFile(options_), before);
    EXPECT_FALSE(fs::exists(dir_ / "p.dat"));
}

} // namespace
} // namespace glimra
