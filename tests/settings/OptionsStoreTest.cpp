#include "settings/OptionsStore.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "common/Cp949.h"
#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/IniProfile.h"

namespace glimra {
namespace {

namespace fs = std::filesystem;

// Records every reaction and load hook, with the hotkey item seen at each rebinding.
class TRecorder : public TOptionReactions, public TOptionsLoadHooks {
public:
    explicit TRecorder(TOptionsModel& model) : model_(model) {}
    void RebindHotKey() override {
        events.push_back("rebind@" + std::to_string(model_.Engine().cboHotkey1));
    }
    void AutostartChanged(bool on) override { events.push_back(on ? "autostart+" : "autostart-"); }
    void EnablingChanged() override {}
    void HideTrayIcon() override { events.push_back("tray-off"); }
    void LoadLists() override { events.push_back("lists"); }
    std::vector<std::string> events;

private:
    TOptionsModel& model_;
};

class OptionsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("glimra-options-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        options_ = (dir_ / "Ostrel060216.ini").string();
        config_ = (dir_ / "Config.ini").string();
        recorder_ = std::make_unique<TRecorder>(model_);
        model_.SetReactions(recorder_.get());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The files are in code page 949, as the program writes them.
    void WriteFile(const std::string& path, const std::string& text) {
        WriteFileAtomically(path, Utf8ToCp949(text));
    }
    void Load() { ApplyOptionValues(ReadOptionValues(options_, config_), model_, *recorder_); }

    fs::path dir_;
    std::string options_, config_;
    TOptionsModel model_;
    std::unique_ptr<TRecorder> recorder_;
};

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
    // Only boxes that turn on react at start: the autostart entry is written again.
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"autostart+", "lists"}));
    EXPECT_FALSE(fs::exists(options_)); // loading never creates the file
}

struct TReadRuleCase {
    const char* key;
    const char* value;
    bool (*holds)(const TOptionsModel&);
};

TEST_F(OptionsStoreTest, ReadRulesOfEveryKind) {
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
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        fs::remove(options_);
        WriteIniValue(options_, "option", c.key, c.value);
        TOptionsModel model;
        TRecorder recorder(model);
        ApplyOptionValues(ReadOptionValues(options_, config_), model, recorder);
        EXPECT_TRUE(c.holds(model));
    }
}

TEST_F(OptionsStoreTest, ValuesApplyInTheirFixedOrderWithClickReactions) {
    WriteFile(options_, "[option]\r\nchkCtrl1=1\r\nCheckMouse=1\r\ncboHotkey1=65\r\n"
                        "Check_exename=0\r\nAutoExcute=1\r\n");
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
    model_.SetChecked(TCheckBoxId::Check_Player, false);
    model_.SetChecked(TCheckBoxId::Check_Player, true);
    EXPECT_FALSE(model_.ChatRadiosEnabled());
    model_.SetChecked(TCheckBoxId::Check_title, true);
    EXPECT_FALSE(model_.ProgramListButtonsEnabled());
}

TEST_F(OptionsStoreTest, SaveWritesEveryKeyInOrderAndRoundTrips) {
    WriteFile(options_, "[option]\r\nBeforeExcute=1\r\nHideState=5\r\ncboHotkey1=200\r\n"
                        "ChatNick=  글림라\r\nRadioChatOnly=0\r\n");
    Load();
    SaveOptions(model_, options_);

    std::ifstream in(options_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> keys;
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            keys.push_back(line.substr(0, eq));
    }
    // Keys already in the file keep their place; the others follow in save order.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "BeforeExcute", "HideState", "cboHotkey1", "ChatNick", "RadioChatOnly",
                        "Check_Messenger", "Check_Player", "Check_explorer", "Check_exename",
                        "chkCtrl1", "ShowState", "AutoExcute", "Check_sound", "Check_title",
                        "Check_glimra", "HideState_web", "HideState_pro", "CheckMouse"}));
    EXPECT_EQ(ReadIniValue(options_, "option", "HideState", "?"), "0");
    EXPECT_EQ(ReadIniValue(options_, "option", "cboHotkey1", "?"), "76");
    EXPECT_EQ(ReadIniValue(options_, "option", "RadioChatOnly", "?"), "0");
    EXPECT_EQ(ReadIniValue(options_, "option", "ChatNick", "?"), "글림라");
    EXPECT_EQ(ReadIniValue(options_, "option", "BeforeExcute", "?"), "1");
}

TEST_F(OptionsStoreTest, SavedDefaultsReadBackUnchanged) {
    Load();
    SaveOptions(model_, options_);
    TOptionFileValues expected = OptionValuesOf(model_);
    expected.TrayAutoHideN = "0";
    EXPECT_TRUE(ReadOptionValues(options_, config_) == expected);
    EXPECT_EQ(expected.cboHotkey1, "76");
    EXPECT_EQ(expected.RadioChatOnly, "1");
}

TEST_F(OptionsStoreTest, AFailedSaveThrowsAndLeavesThePreviousFileWhole) {
    Load();
    EXPECT_THROW(SaveOptions(model_, (dir_ / "missing" / "x.ini").string()), TFileError);

    WriteFile(options_, "[option]\r\nCheck_sound=1\r\n");
    fs::create_directory(options_ + ".tmp"); // the replacement cannot be written
    EXPECT_THROW(SaveOptions(model_, options_), TFileError);
    EXPECT_EQ(ReadWholeFile(options_), "[option]\r\nCheck_sound=1\r\n");
}

} // namespace
} // namespace glimra
