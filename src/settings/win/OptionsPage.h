#pragma once
// The settings window's first page, "Glimra 설정": what a hide takes down, the two user lists,
// the trigger key and the mouse corner, and what a show and a hide do besides.
#include <memory>
#include <span>
#include <string>
#include <vector>
#include <windows.h>

#include "common/win/Handles.h"
#include "platform/Controls.h"
#include "platform/FormPage.h"
#include "platform/OpenDialog.h"
#include "settings/Options.h"
#include "settings/win/OptionBoxes.h"
#include "settings/win/WebPageLink.h"

namespace glimra {

class TApplication;

class TOptionsPage final : public TFormPage {
public:
    // videoGuidePage: the address that the "동영상보기" link opens.
    TOptionsPage(TApplication& application, TOptionsModel& options, std::string videoGuidePage,
                 TOpenWebPage openPage);

    std::string Caption() const override { return "Glimra 설정"; }
    void Create(TWindow& host) override;
    void DpiChanged() override;
    void UserClosing() override { CheckWebAddress(); }

    // After a load: every control shows the model. Nothing the controls fire meanwhile goes back.
    void ShowOptions() override;
    // The model's enabling of the chat radio buttons or of the program list's buttons changed.
    void ShowEnabling();

private:
    void CreateImages();
    void CreateTargetGroup(TWindow& page);
    void CreateShowHideGroup(TWindow& page);
    void TakeRadioButtons();
    void ShowWholeKeyNames();
    void ShowOptionIcons();
    void PaintKnownPrograms(HDC dc, const RECT& bounds, int dpi, std::span<const char* const> names,
                            std::span<const int> images);
    HWND Window() const;
    // The user lists.
    void ShowLists();
    void bntAddClick();
    void AddPrograms(const std::vector<std::string>& names);
    void bntDeleteClick();
    void bnttitleAddClick();
    void AddTitleWord(const std::string& word);
    void bntTitleDelClick();
    void DeleteFirstSelectedOf(TListView& list, std::vector<std::string>& items);
    static void ShowList(TListView& list, const std::vector<std::string>& items, int imageIndex);
    void bntFindClick();
    void WebAddressCheckTimerTimer();
    void CheckWebAddress();

    TApplication& application_;
    TOptionsModel& options_;
    std::string videoGuidePage_;
    TOpenWebPage openPage_;
    TOptionBoxes boxes_{options_};
    TWindow* host_ = nullptr;

    // The controls; the host window owns them, these only name them.
    TRadioButton* RadioChatOnly = nullptr;
    TRadioButton* RadioChatWindow = nullptr;
    TRadioButton* ShowStateRadio1 = nullptr;
    TRadioButton* ShowStateRadio2 = nullptr;
    TRadioButton* HideRadio1 = nullptr;
    TRadioButton* HideRadio2 = nullptr;
    TRadioButton* HideRadio3 = nullptr;
    TComboBox* cboHotkey1 = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TListView* ProgramListView = nullptr;
    TListView* TitleList = nullptr;
    TButton* bntAdd = nullptr;
    TButton* bntDelete = nullptr;
    TCheckBox* Check_explorer = nullptr;
    TCheckBox* Check_sound = nullptr;
    TCheckBox* Check_glimra = nullptr;
    TImageListHolder ImageList1;
    std::vector<TIconHolder> smallIcons_;
    TOpenDialog OpenDialog;
    std::unique_ptr<TTimer> WebAddressCheckTimer;
    bool showingOptions_ = false;
    std::string toldWebAddress_; // the refused address the user was last told about
};

} // namespace glimra
