#pragma once
// The live options: what the settings window's controls hold. The window writes every change
// into this model at once, the engine reads it when it acts, the options store loads and saves
// it. A check box whose state changes runs its click reaction, whether the user clicked it or
// the store set it while loading.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineOptions.h"

namespace glimra {

enum class TCheckBoxId {
    Check_Messenger,
    Check_Player,
    Check_explorer,
    Check_exename,
    chkCtrl1,
    CheckMouse,
    CheckAuto,
    Check_sound,
    Check_title,
    Check_glimra,
    chkAlt1,
    chkShift1,
};

// What a click on an option sets off outside the model.
class TOptionReactions {
public:
    virtual ~TOptionReactions() = default;
    virtual void RebindHotKey() = 0;
    // Returns whether autostart is on afterwards: a removal that the system refused leaves it on,
    // and the box then shows it so.
    virtual bool AutostartChanged(bool registered) = 0;
    // The enabling of the chat radio buttons or of the program list's buttons changed.
    virtual void EnablingChanged() = 0;
    // After every change of a check box or of the hotkey choice, whatever its own reaction.
    virtual void OptionsChanged() {}
};

enum class TUserList { kPrograms, kTitles };

class TOptionsModel {
public:
    TEngineOptions& Engine() noexcept { return engine_; }
    const TEngineOptions& Engine() const noexcept { return engine_; }

    bool Checked(TCheckBoxId box) const;
    // A click on a check box, or the store setting one: reacts only when the state changes.
    void SetChecked(TCheckBoxId box, bool checked);
    // The box of a row of today's programs (TodaysPrograms.h); a row past the table is off.
    bool TodaysProgramChecked(size_t row) const;
    void SetTodaysProgramChecked(size_t row, bool checked);

    // A choice in the hotkey drop-down (-1: no item selected).
    void SelectHotKeyItem(int index);

    bool ChatRadiosEnabled() const noexcept { return chatRadiosEnabled_; }
    bool ProgramListButtonsEnabled() const noexcept { return programListButtonsEnabled_; }
    void SetChatRadiosEnabled(bool enabled);
    void SetProgramListButtonsEnabled(bool enabled);

    const std::string& ChatNick() const noexcept { return chatNick_; }
    void SetChatNick(std::string nick) { chatNick_ = std::move(nick); }

    // The tray menu's "단축키 동작": while it is off the triggers do nothing. It starts on at
    // every start and is never saved.
    bool HotKeyEnabled() const noexcept { return hotKeyEnabled_; }
    void SetHotKeyEnabled(bool enabled) noexcept { hotKeyEnabled_ = enabled; }

    void SetReactions(TOptionReactions* reactions) noexcept { reactions_ = reactions; }

    std::vector<std::string>& List(TUserList list) noexcept {
        return list == TUserList::kPrograms ? engine_.ProgramList : engine_.TitleList;
    }
    const std::vector<std::string>& List(TUserList list) const noexcept {
        return list == TUserList::kPrograms ? engine_.ProgramList : engine_.TitleList;
    }
    // A list whose file held more than the load read of it: the list as read, until a save has
    // put the list in its file; nothing for a list read whole.
    const std::optional<std::vector<std::string>>& ListCutAtLoad(TUserList list) const noexcept {
        return cutAtLoad_[Index(list)];
    }
    void SetListCutAtLoad(TUserList list, std::optional<std::vector<std::string>> asRead) {
        cutAtLoad_[Index(list)] = std::move(asRead);
    }

    // Whether the load has filled the model from the user's files. Until then it holds the
    // window's initial state, which is nobody's choice and must never be saved over them.
    bool Loaded() const noexcept { return loaded_; }
    void MarkLoaded() noexcept { loaded_ = true; }

private:
    static size_t Index(TUserList list) noexcept { return list == TUserList::kPrograms ? 0 : 1; }
    bool& Box(TCheckBoxId box);
    void React(TCheckBoxId box);

    // As the window is created: every box unchecked, the first radio button of each group
    // checked, every control enabled.
    TEngineOptions engine_;
    bool checkAuto_ = false;
    std::string chatNick_;
    bool chatRadiosEnabled_ = true;
    bool programListButtonsEnabled_ = true;
    bool hotKeyEnabled_ = true;
    TOptionReactions* reactions_ = nullptr;
    bool loaded_ = false;
    std::array<std::optional<std::vector<std::string>>, 2> cutAtLoad_;
};

} // namespace glimra
