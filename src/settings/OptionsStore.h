#pragma once
// Loads the options file into the options model at start and writes the model back whenever
// the settings window closes. A load reads every value with its own ReadIniValue call, so the
// file is never held open between two values; a save replaces the file once for all keys.
#include <string>

#include "settings/Options.h"

namespace glimra {

inline constexpr const char* kOptionSection = "option";

// The raw texts of one load, before any read rule is applied.
struct TOptionFileValues {
    std::string Check_Messenger, Check_Player, Check_explorer, Check_exename, chkCtrl1, cboHotkey1,
        ShowState, AutoExcute, Check_sound, RadioChatOnly, Check_title, Check_glimra, HideState,
        ChatNick, HideState_web, HideState_pro, CheckMouse;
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

// Reads every key in its fixed order, each with its default, then TrayAutoHideN.
TOptionFileValues ReadOptionValues(const std::string& optionsPath, const std::string& configPath);

// Applies the values in their fixed order; boxes that change state react as if clicked.
void ApplyOptionValues(const TOptionFileValues& values, TOptionsModel& options,
                       TOptionsLoadHooks& hooks);

// The texts that a save writes, in the order it writes them.
TOptionFileValues OptionValuesOf(const TOptionsModel& options);

// Writes every option key in its fixed order, in one replacement of the file; a failed write
// throws and leaves the file as it was.
void SaveOptions(const TOptionsModel& options, const std::string& optionsPath);

} // namespace glimra
