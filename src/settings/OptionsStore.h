#pragma once
// Loads the options file into the options model at start and writes the model back whenever
// the settings window closes. A load reads each file once and looks every key up in what it
// read; a save reads the file once and replaces it once for all keys, changing only their lines.
#include <string>
#include <vector>

#include "common/FileIO.h"
#include "settings/Options.h"

namespace glimra {

inline constexpr const char* kOptionSection = "option";

// The raw texts of one load, before any read rule is applied.
struct TOptionFileValues {
    std::string Check_Messenger, Check_Player, Check_explorer, Check_exename, chkCtrl1, cboHotkey1,
        ShowState, AutoExcute, Check_sound, RadioChatOnly, Check_title, Check_glimra, HideState,
        ChatNick, HideState_web, HideState_pro, CheckMouse, chkAlt1, chkShift1;
    // One text per row of today's programs (TodaysPrograms.h), under each row's own key.
    std::vector<std::string> TodaysPrograms;
    std::string TrayAutoHideN; // from "Config.ini" beside the executable

    bool operator==(const TOptionFileValues&) const = default;
};

// The steps of a load that reach outside the model.
class TOptionsLoadHooks {
public:
    virtual ~TOptionsLoadHooks() = default;
    virtual void HideTrayIcon() = 0;
    // Fills the program and title lists from their files, where those exist.
    virtual void LoadLists() = 0;
};

// Reads every key in its fixed order, each with its default, then the keys of today's programs in
// the order of their table, then TrayAutoHideN. A file that is
// missing or cannot be read gives the defaults.
TOptionFileValues ReadOptionValues(const std::string& optionsPath, const std::string& configPath,
                                   const TFileReader& read = ReadFileContents);

// Applies the values in their fixed order; boxes that change state react as if clicked. The
// model counts as loaded only once every value is applied: a load cut short by an error leaves
// it unloaded, since a save would write the values it never reached as the user's.
void ApplyOptionValues(const TOptionFileValues& values, TOptionsModel& options,
                       TOptionsLoadHooks& hooks);

// The texts that a save writes, in the order it writes them.
TOptionFileValues OptionValuesOf(const TOptionsModel& options);

// Writes every option key in its fixed order (today's programs last), in one replacement of the
// file; a file that cannot be read or written throws and is left as it was. A model that is not
// loaded yet writes nothing and gives false.
bool SaveOptions(const TOptionsModel& options, const std::string& optionsPath);

// Where the options and the two user lists are kept.
struct TSettingsFiles {
    std::string options;
    std::string programList;
    std::string titleList;
};

// Where a list file that held more than a load reads (see ListFile.h) is kept, whole, once the
// user has changed the list and it is saved: beside it, under its name and this.
inline constexpr const char* kCutListSuffix = ".full";

// One list from its file into the model, as far as the bounds of a list file reach; a list cut
// so is marked in the model. A missing, unreadable or damaged file gives an empty list.
void LoadUserList(TOptionsModel& options, TUserList list, const std::string& path);

// One list file from the model, in one replacement of the file (throws TFileError when it
// cannot be written). Nothing is written, and false given, while the model is not loaded. A list
// cut at the load is written only once it differs from what was read; its file, whole, is then
// kept under the name with kCutListSuffix (replacing an older one).
bool SaveProgramList(TOptionsModel& options, const std::string& path);
bool SaveTitleList(TOptionsModel& options, const std::string& path);

// What every close of the settings window saves: the options, then the program list, then the
// title list; a failure throws and stops the save there. Before the load has run it writes
// none of the three and gives false, so that a close or the end of the session that comes
// first leaves the user's files as they were.
bool SaveSettings(TOptionsModel& options, const TSettingsFiles& files);

} // namespace glimra
