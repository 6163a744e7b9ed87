#include "settings/OptionsStore.h"

#include <array>

#include "common/IniProfile.h"
#include "common/Text.h"
#include "engine/KeyTable.h"
#include "engine/TodaysPrograms.h"
#include "settings/ListFile.h"

namespace glimra {

namespace {

struct TOptionKey {
    const char* name;
    const char* defaultValue;
    std::string TOptionFileValues::*value;
};

// The order in which keys are read and written. Keys that came later go last, so that a file
// of an older Glimra keeps its lines in their places and only gains the new ones at its end.
const std::array<TOptionKey, 19> kOptionKeys{{
    {"Check_Messenger", "1", &TOptionFileValues::Check_Messenger},
    {"Check_Player", "1", &TOptionFileValues::Check_Player},
    {"Check_explorer", "1", &TOptionFileValues::Check_explorer},
    {"Check_exename", "0", &TOptionFileValues::Check_exename},
    {"chkCtrl1", "0", &TOptionFileValues::chkCtrl1},
    {"cboHotkey1", "76", &TOptionFileValues::cboHotkey1},
    {"ShowState", "0", &TOptionFileValues::ShowState},
    {"AutoExcute", "1", &TOptionFileValues::AutoExcute},
    {"Check_sound", "0", &TOptionFileValues::Check_sound},
    {"RadioChatOnly", "1", &TOptionFileValues::RadioChatOnly},
    {"Check_title", "0", &TOptionFileValues::Check_title},
    {"Check_glimra", "1", &TOptionFileValues::Check_glimra},
    {"HideState", "0", &TOptionFileValues::HideState},
    {"ChatNick", "", &TOptionFileValues::ChatNick},
    {"HideState_web", "", &TOptionFileValues::HideState_web},
    {"HideState_pro", "", &TOptionFileValues::HideState_pro},
    {"CheckMouse", "0", &TOptionFileValues::CheckMouse},
    {"chkAlt1", "0", &TOptionFileValues::chkAlt1},
    {"chkShift1", "0", &TOptionFileValues::chkShift1},
}};

bool NotZero(const std::string& value) {
    return value != "0";
}
bool ExactlyOne(const std::string& value) {
    return value == "1";
}
const char* AsFlag(bool on) {
    return on ? "1" : "0";
}

// Any value that names no item of the list takes the default item: a trigger without a key
// could never be pressed, and nothing would tell the user why.
int HotKeyItemOf(const std::string& value) {
    const int item = TryStrToInt(value).value_or(kDefaultKeyItem);
    return item >= 0 && item < KeyCount() ? item : kDefaultKeyItem;
}

// Boxes that came later read "1" as on and "0" as off; any other text gives the default, so a
// damaged line never turns on what the user never chose, nor off what is on by default.
bool FlagOr(const std::string& value, bool defaultOn) {
    if (value == "1" || value == "0")
        return value == "1";
    return defaultOn;
}

void ApplyTodaysPrograms(const std::vector<std::string>& values, TOptionsModel& options) {
    const auto programs = TodaysPrograms();
    for (size_t row = 0; row < programs.size(); ++row) {
        const bool defaultOn = programs[row].group->defaultOn;
        options.SetTodaysProgramChecked(row, row < values.size() ? FlagOr(values[row], defaultOn)
                                                                 : defaultOn);
    }
}

void ApplyHideState(const std::string& value, TEngineOptions& engine) {
    if (value == "0")
        engine.HideState = THideState::kHideOnly;
    else if (value == "1")
        engine.HideState = THideState::kOpenWebPage;
    else if (value == "2")
        engine.HideState = THideState::kStartProgram;
}

} // namespace

// One read and one parse per file: the load runs before the hotkey is bound, and an options
// file can be large.
TOptionFileValues ReadOptionValues(const std::string& optionsPath, const std::string& configPath,
                                   const TFileReader& read) {
    const TIniProfile options = ReadIniProfile(optionsPath, read);
    TOptionFileValues values;
    for (const TOptionKey& key : kOptionKeys)
        values.*key.value = options.Read(kOptionSection, key.name, key.defaultValue);
    for (const TTodaysProgram& program : TodaysPrograms())
        values.TodaysPrograms.push_back(
            options.Read(kOptionSection, program.optionKey, AsFlag(program.group->defaultOn)));
    values.TrayAutoHideN =
        ReadIniProfile(configPath, read).Read(kOptionSection, "TrayAutoHideN", "0");
    return values;
}

void ApplyOptionValues(const TOptionFileValues& values, TOptionsModel& options,
                       TOptionsLoadHooks& hooks) {
    TEngineOptions& engine = options.Engine();
    engine.RadioChatWindow = values.RadioChatOnly == "0";

    options.SetChecked(TCheckBoxId::Check_Messenger, NotZero(values.Check_Messenger));
    options.SetChatRadiosEnabled(NotZero(values.Check_Messenger));
    options.SetChecked(TCheckBoxId::Check_Player, NotZero(values.Check_Player));
    options.SetChecked(TCheckBoxId::Check_explorer, NotZero(values.Check_explorer));
    options.SetChecked(TCheckBoxId::Check_exename, NotZero(values.Check_exename));
    if (!NotZero(values.Check_exename))
        options.SetProgramListButtonsEnabled(false);
    options.SetChecked(TCheckBoxId::chkCtrl1, NotZero(values.chkCtrl1));
    options.SetChecked(TCheckBoxId::chkAlt1, FlagOr(values.chkAlt1, false));
    options.SetChecked(TCheckBoxId::chkShift1, FlagOr(values.chkShift1, false));
    engine.cboHotkey1 = HotKeyItemOf(values.cboHotkey1);
    options.SetChecked(TCheckBoxId::CheckMouse, NotZero(values.CheckMouse));
    engine.ShowStateRadio2 = values.ShowState == "1";
    options.SetChecked(TCheckBoxId::CheckAuto, ExactlyOne(values.AutoExcute));
    if (ExactlyOne(values.TrayAutoHideN))
        hooks.HideTrayIcon();
    hooks.LoadLists();
    options.SetChecked(TCheckBoxId::Check_sound, ExactlyOne(values.Check_sound));
    options.SetChecked(TCheckBoxId::Check_title, ExactlyOne(values.Check_title));
    options.SetChecked(TCheckBoxId::Check_glimra, ExactlyOne(values.Check_glimra));
    ApplyHideState(values.HideState, engine);
    options.SetChatNick(values.ChatNick);
    engine.HideStateWeb = values.HideState_web;
    engine.HideStateProgram = values.HideState_pro;
    ApplyTodaysPrograms(values.TodaysPrograms, options);
    options.MarkLoaded();
}

TOptionFileValues OptionValuesOf(const TOptionsModel& options) {
    const TEngineOptions& engine = options.Engine();
    TOptionFileValues values;
    values.Check_Messenger = AsFlag(engine.Check_Messenger);
    values.Check_Player = AsFlag(engine.Check_Player);
    values.Check_explorer = AsFlag(engine.Check_explorer);
    values.Check_exename = AsFlag(engine.Check_exename);
    values.chkCtrl1 = AsFlag(engine.chkCtrl1);
    values.cboHotkey1 = std::to_string(engine.cboHotkey1);
    values.ShowState = AsFlag(engine.ShowStateRadio2);
    values.AutoExcute = AsFlag(options.Checked(TCheckBoxId::CheckAuto));
    values.Check_sound = AsFlag(engine.Check_sound);
    values.RadioChatOnly = AsFlag(!engine.RadioChatWindow);
    values.Check_title = AsFlag(engine.Check_title);
    values.Check_glimra = AsFlag(engine.Check_glimra);
    values.HideState = std::to_string(static_cast<int>(engine.HideState));
    values.ChatNick = options.ChatNick();
    values.HideState_web = engine.HideStateWeb;
    values.HideState_pro = engine.HideStateProgram;
    values.CheckMouse = AsFlag(engine.CheckMouse);
    values.chkAlt1 = AsFlag(engine.chkAlt1);
    values.chkShift1 = AsFlag(engine.chkShift1);
    for (size_t row = 0; row < TodaysPrograms().size(); ++row)
        values.TodaysPrograms.push_back(AsFlag(options.TodaysProgramChecked(row)));
    return values;
}

// One replacement of the file for all keys: the save runs in the middle of a hiding pass,
// where a flush per key to the disk would hold up the screen, and a save that fails leaves
// the whole previous file rather than half of a new one.
bool SaveOptions(const TOptionsModel& options, const std::string& optionsPath) {
    if (!options.Loaded())
        return false;
    const TOptionFileValues values = OptionValuesOf(options);
    std::vector<TIniValue> entries;
    for (const TOptionKey& key : kOptionKeys)
        entries.push_back({key.name, values.*key.value});
    const auto programs = TodaysPrograms();
    for (size_t row = 0; row < programs.size(); ++row)
        entries.push_back({programs[row].optionKey, values.TodaysPrograms.at(row)});
    WriteIniValues(optionsPath, kOptionSection, entries);
    return true;
}

namespace {

void SaveListFileOf(const TOptionsModel& options, TUserList list, const std::string& path) {
    if (list == TUserList::kPrograms)
        SaveListFile(path, kProgramListComponent, options.List(list), kProgramListImageIndex);
    else
        SaveListFile(path, kTitleListComponent, options.List(list), kTitleListImageIndex);
}

// A list whose file held more than the load read: as long as the list is as read, its file is
// left as it is. Once the user has changed it, the list as shown replaces the file, and the
// whole file as it was goes beside it first, so that nothing of the user's is lost unseen.
void SaveUserList(TOptionsModel& options, TUserList list, const std::string& path) {
    const std::optional<std::vector<std::string>>& cut = options.ListCutAtLoad(list);
    if (cut && *cut == options.List(list))
        return;
    const std::string whole = path + kCutListSuffix;
    const bool moveAside = cut && FileExists(path);
    if (moveAside)
        MoveFileReplacing(path, whole);
    try {
        SaveListFileOf(options, list, path);
    } catch (...) {
        if (moveAside)
            MoveFileReplacing(whole, path);
        throw;
    }
    options.SetListCutAtLoad(list, std::nullopt);
}

} // namespace

void LoadUserList(TOptionsModel& options, TUserList list, const std::string& path) {
    TListRead read = LoadListFileBounded(path);
    options.List(list) = read.captions;
    options.SetListCutAtLoad(list,
                             read.cut ? std::optional(std::move(read.captions)) : std::nullopt);
}

bool SaveProgramList(TOptionsModel& options, const std::string& path) {
    if (!options.Loaded())
        return false;
    SaveUserList(options, TUserList::kPrograms, path);
    return true;
}

bool SaveTitleList(TOptionsModel& options, const std::string& path) {
    if (!options.Loaded())
        return false;
    SaveUserList(options, TUserList::kTitles, path);
    return true;
}

bool SaveSettings(TOptionsModel& options, const TSettingsFiles& files) {
    if (!options.Loaded())
        return false;
    SaveOptions(options, files.options);
    SaveProgramList(options, files.programList);
    SaveTitleList(options, files.titleList);
    return true;
}

} // namespace glimra
