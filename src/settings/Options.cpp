/*
 * Holds the state behind the settings controls and passes each change on to the reactions object.
 * Check box states live in the engine's options, except autostart, which the model keeps itself. A
 * changed box is stored first, then runs its own reaction, then reports a general change. Without
 * a reactions object the state still changes and nothing is notified.
 */
#include "settings/Options.h"

#include "engine/TodaysPrograms.h"

namespace glimra {

// Returns a reference, so one mapping serves both reading and writing.
bool& TOptionsModel::Box(TCheckBoxId box) {
    switch (box) {
    case TCheckBoxId::Check_Messenger:
        return engine_.Check_Messenger;
    case TCheckBoxId::Check_Player:
        return engine_.Check_Player;
    case TCheckBoxId::Check_explorer:
        return engine_.Check_explorer;
    case TCheckBoxId::Check_exename:
        return engine_.Check_exename;
    case TCheckBoxId::chkCtrl1:
        return engine_.chkCtrl1;
    case TCheckBoxId::CheckMouse:
        return engine_.CheckMouse;
    case TCheckBoxId::CheckAuto:
        return checkAuto_;
    case TCheckBoxId::Check_sound:
        return engine_.Check_sound;
    case TCheckBoxId::Check_title:
        return engine_.Check_title;
    case TCheckBoxId::Check_glimra:
        return engine_.Check_glimra;
    case TCheckBoxId::chkAlt1:
        return engine_.chkAlt1;
    case TCheckBoxId::chkShift1:
        return engine_.chkShift1;
    }
    return checkAuto_; // not reached: every box is named above
}

// The cast only lets the const reader share Box; nothing is written through it.
bool TOptionsModel::Checked(TCheckBoxId box) const {
    return const_cast<TOptionsModel*>(this)->Box(box);
}

void TOptionsModel::SetChecked(TCheckBoxId box, bool checked) {
    bool& state = Box(box);
    if (state == checked)
        return;
    // Stored before React, because the reactions read the new state from the model.
    state = checked;
    React(box);
    if (reactions_)
        reactions_->OptionsChanged();
}

void TOptionsModel::React(TCheckBoxId box) {
    switch (box) {
    case TCheckBoxId::Check_Messenger:
    case TCheckBoxId::Check_Player:
        // Follows Check_Messenger alone, so toggling Check_Player just reapplies the same
        // enabling.
        SetChatRadiosEnabled(engine_.Check_Messenger);
        break;
    case TCheckBoxId::Check_exename:
    case TCheckBoxId::Check_sound:
    case TCheckBoxId::Check_title:
    case TCheckBoxId::Check_glimra:
        SetProgramListButtonsEnabled(engine_.Check_exename);
        break;
    case TCheckBoxId::chkCtrl1:
    case TCheckBoxId::chkAlt1:
    case TCheckBoxId::chkShift1:
    case TCheckBoxId::CheckMouse:
        if (reactions_)
            reactions_->RebindHotKey();
        break;
    case TCheckBoxId::CheckAuto:
        if (reactions_)
            checkAuto_ = reactions_->AutostartChanged(checkAuto_);
        break;
    case TCheckBoxId::Check_explorer:
        break;
    }
}

bool TOptionsModel::TodaysProgramChecked(size_t row) const {
    return TodaysProgramOn(engine_, row);
}

// Only the table's rows are kept: a box that names no row has no option to hold.
void TOptionsModel::SetTodaysProgramChecked(size_t row, bool checked) {
    if (row >= TodaysPrograms().size() || TodaysProgramChecked(row) == checked)
        return;
    // The stored flags may be fewer than the table's rows, so they are extended before indexing.
    engine_.TodaysPrograms.resize(TodaysPrograms().size());
    engine_.TodaysPrograms[row] = checked;
    if (reactions_)
        reactions_->OptionsChanged();
}

// Unlike the boxes, choosing the same item again still rebinds and notifies.
void TOptionsModel::SelectHotKeyItem(int index) {
    engine_.cboHotkey1 = index;
    if (reactions_) {
        reactions_->RebindHotKey();
        reactions_->OptionsChanged();
    }
}

void TOptionsModel::SetChatRadiosEnabled(bool enabled) {
    chatRadiosEnabled_ = enabled;
    if (reactions_)
        reactions_->EnablingChanged();
}

void TOptionsModel::SetProgramListButtonsEnabled(bool enabled) {
    programListButtonsEnabled_ = enabled;
    if (reactions_)
        reactions_->EnablingChanged();
}

} // namespace glimra
