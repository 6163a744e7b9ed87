#pragma once
// The options the engine reads at the moment it acts. The settings window's controls write
// them, the options store fills them at start; the engine never changes them.
#include <string>
#include <vector>

namespace glimra {

// Which of the radio buttons HideRadio1..3 is checked: what a hide does besides hiding.
enum class THideState { kHideOnly, kOpenWebPage, kStartProgram };

struct TEngineOptions {
    // As the settings window is created: every box unchecked, the first radio button of each
    // group checked, no hotkey item selected. Loading the options file sets the real values.
    bool Check_Messenger = false;
    bool RadioChatWindow = false; // false: RadioChatOnly
    bool Check_Player = false;
    bool Check_explorer = false;
    bool Check_exename = false;
    bool Check_title = false;
    bool Check_glimra = false;
    bool ShowStateRadio2 = false; // false: ShowStateRadio1
    bool Check_sound = false;
    bool CheckMouse = false;
    bool chkCtrl1 = false;
    bool chkAlt1 = false;
    bool chkShift1 = false;
    int cboHotkey1 = -1; // selected item of the key list, -1 for none
    THideState HideState = THideState::kHideOnly;
    std::string HideStateWeb;     // Edit1
    std::string HideStateProgram; // Edit2
    // The user's lists: program executable names and title words, in list order.
    std::vector<std::string> ProgramList;
    std::vector<std::string> TitleList;
    // The boxes of today's programs, one per row of their table (TodaysPrograms.h); a row past
    // the end is off.
    std::vector<bool> TodaysPrograms;
};

} // namespace glimra
