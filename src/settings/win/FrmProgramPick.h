#pragma once
// The program list's add dialog: the programs that have a window on the screen, each with its
// icon, file name and a window title, to be ticked; or any executable through the open-file
// dialog.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "common/win/Handles.h"
#include "platform/ChoiceControls.h"
#include "settings/RunningPrograms.h"
#include "settings/win/DialogForm.h"

namespace glimra {

class Tfrm_ProgramPick : public TDialogForm {
public:
    // Receives the executable names chosen, once, in the list's order, a browsed one last; the
    // receiver leaves out what its list holds already.
    using TAddPrograms = std::function<void(const std::vector<std::string>& exeNames)>;
    // Shows the open-file dialog over owner; the full path chosen, or nothing.
    using TBrowse = std::function<std::optional<std::string>(HWND owner)>;

    Tfrm_ProgramPick(HWND owner, std::vector<TProgramOffer> offers, TAddPrograms addPrograms,
                     TBrowse browse);

    TPicture& Image1;
    TLabel& Label1;
    TLabel& Label2;
    TCheckListView& ProgramList;
    TButton& bntBrowse;
    TButton& bntAdd;
    TButton& bntCancle;

protected:
    void DpiChanged() override;

private:
    void FillList();
    void MakeIcons();
    void LoadIconsSlice();
    std::vector<std::string> TickedNames() const;
    void bntAddClick();
    void bntBrowseClick();

    std::vector<TProgramOffer> offers_;
    TAddPrograms addPrograms_;
    TBrowse browse_;
    TImageListHolder icons_;
    // The programs' own icons come after the show, a slice at a time, so that reading many
    // executables never holds up the trigger key; until then a row shows the plain icon.
    std::unique_ptr<TTimer> iconTimer_;
    std::size_t iconsLoaded_ = 0;
};

// Reads the desktop and shows the dialog modally over owner; returns the names chosen, nothing
// when the user cancelled or closed it.
std::vector<std::string> ShowProgramPickDialog(HWND owner,
                                               const std::vector<std::string>& programList,
                                               Tfrm_ProgramPick::TBrowse browse);

} // namespace glimra
