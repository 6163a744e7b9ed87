/*
 * Asks for one title word and passes it to a callback, with the on-screen titles as suggestions in
 * an editable box. The add handler checks the text, and only an acceptable one reaches the
 * callback and closes the dialog.
 */
#include "settings/win/FrmTitleAdd.h"

#include "platform/OwnWindows.h"
#include "settings/RunningPrograms.h"
#include "settings/UserLists.h"
#include "settings/win/OnScreenWindows.h"

namespace glimra {

namespace {
enum TControlId : int {
    kImage1 = 100,
    kLabel1,
    kTxtStr,
};
} // namespace

Tfrm_TitleAdd::Tfrm_TitleAdd(HWND owner, TAddTitleWord addTitleWord,
                             const std::vector<std::string>& offeredTitles)
    : TDialogForm(owner, {L"Tfrm_TitleAdd", "감추고 싶은 윈도우 타이틀 추가", 350, 104}),
      Image1(AddProgramIcon(kImage1, 12, 12)),
      Label1(Add<TLabel>(kLabel1, TRect96{52, 14, 0, 0},
                         "감추고 싶은 윈도우 타이틀 문자열을 입력해주세요.")),
      txt_str(Add<TEditComboBox>(kTxtStr, TRect96{52, 38, 275, 20})),
      // Enter presses the button of IDOK, Esc that of IDCANCEL.
      bntAdd(Add<TButton>(IDOK, TRect96{180, 70, 70, 22}, "추가..")),
      bntCancle(Add<TButton>(IDCANCEL, TRect96{257, 70, 70, 22}, "취소")),
      AddTitleWord(std::move(addTitleWord)) {
    SendMessageW(bntAdd.Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    bntAdd.OnClick = [this] { bntAddClick(); };
    bntCancle.OnClick = [this] { Close(); };
    for (const std::string& title : offeredTitles)
        txt_str.AddItem(title);
    SetFirstFocus(txt_str);
}

void Tfrm_TitleAdd::bntAddClick() {
    const std::string typed = txt_str.Text();
    // Refused text keeps the dialog open and puts the focus back in the box, so it can be
    // corrected.
    if (!TitleWordAcceptable(typed)) {
        UserMessage(Handle(), "타이틀 문자열을 입력해 주세요", "알림말", MB_ICONWARNING | MB_OK);
        txt_str.Focus();
        return;
    }
    // Runs before Close, so the receiver acts while the dialog is still open. An empty callback is
    // skipped, since calling it would throw std::bad_function_call.
    if (AddTitleWord)
        AddTitleWord(typed);
    Close();
}

void ShowTitleAddDialog(HWND owner, Tfrm_TitleAdd::TAddTitleWord addTitleWord) {
    // The titles are read before the dialog's constructor runs, so its own window does not exist
    // yet.
    Tfrm_TitleAdd dialog(owner, std::move(addTitleWord), OfferedTitles(ReadOnScreenWindows()));
    dialog.ShowModal();
}

} // namespace glimra
