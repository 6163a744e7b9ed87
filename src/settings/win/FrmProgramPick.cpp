/*
 * Lets the user tick programs from a fixed snapshot of the desktop, or browse for one executable,
 * and hands the chosen names to a callback. Row i of the list stands for offers_[i] throughout,
 * which is how icons and ticks find their program. The constructor fills the rows and starts a
 * timer that swaps in the real icons slice by slice; a DPI change starts that over.
 * ShowProgramPickDialog runs the dialog modally and turns the callback's names into its return
 * value.
 */
#include "settings/win/FrmProgramPick.h"

#include <chrono>
#include <commctrl.h>

#include "platform/OwnWindows.h"
#include "settings/UserLists.h"
#include "settings/win/OnScreenWindows.h"

namespace glimra {

namespace {

// Numbered from 100 to stay clear of IDOK (1) and IDCANCEL (2), the ids of the two bottom buttons.
enum TControlId : int {
    kImage1 = 100,
    kLabel1,
    kLabel2,
    kProgramList,
    kBntBrowse,
};

constexpr int kSmallIconSize = 16; // at 96 DPI
constexpr int kPlainIcon = 0;
constexpr auto kIconSlice = std::chrono::milliseconds(8);
constexpr int kNameColumnWidth = 150;
constexpr int kTitleColumnWidth = 218;
constexpr const char* kListedMark = " (목록에 있음)";

} // namespace

Tfrm_ProgramPick::Tfrm_ProgramPick(HWND owner, std::vector<TProgramOffer> offers,
                                   TAddPrograms addPrograms, TBrowse browse)
    : TDialogForm(owner, {L"Tfrm_ProgramPick", "감추고 싶은 프로그램 추가", 420, 300}),
      Image1(AddProgramIcon(kImage1, 12, 12)),
      Label1(Add<TLabel>(kLabel1, TRect96{52, 12, 0, 0}, "감추고 싶은 프로그램을 체크해 주세요.")),
      Label2(Add<TLabel>(kLabel2, TRect96{52, 30, 0, 0},
                         "지금 화면에 창이 떠 있는 프로그램들입니다.")),
      // Created first, so that the list comes first in the Tab order.
      ProgramList(Add<TCheckListView>(kProgramList, TRect96{12, 54, 396, 202})),
      bntBrowse(Add<TButton>(kBntBrowse, TRect96{12, 266, 82, 22}, "찾아보기...")),
      // Enter presses the button of IDOK, Esc that of IDCANCEL.
      bntAdd(Add<TButton>(IDOK, TRect96{261, 266, 70, 22}, "추가")),
      bntCancle(Add<TButton>(IDCANCEL, TRect96{338, 266, 70, 22}, "취소")),
      offers_(std::move(offers)), addPrograms_(std::move(addPrograms)), browse_(std::move(browse)) {
    SendMessageW(bntAdd.Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    bntAdd.OnClick = [this] { bntAddClick(); };
    bntCancle.OnClick = [this] { Close(); };
    bntBrowse.OnClick = [this] { bntBrowseClick(); };
    ProgramList.AddColumn("실행 파일명", kNameColumnWidth);
    ProgramList.AddColumn("창 타이틀", kTitleColumnWidth);
    FillList();
    MakeIcons();
    SetFirstFocus(ProgramList);
}

void Tfrm_ProgramPick::DpiChanged() {
    MakeIcons();
}

// The plain program icon first (index 0), the programs' own icons after it as they are read,
// all at the window's DPI.
void Tfrm_ProgramPick::MakeIcons() {
    const int size = Scale(kSmallIconSize);
    TImageListHolder icons(
        ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, static_cast<int>(offers_.size())));
    // The system's plain icon is shared and never destroyed; the list copies it.
    ImageList_AddIcon(icons.get(), LoadIconW(nullptr, IDI_APPLICATION));
    // The view lets go of the old list before it is destroyed.
    ProgramList.SetSmallImages(icons.get());
    icons_ = std::move(icons);
    // The new list holds only image 0 so far, so indexes that rows kept from an earlier list would
    // point at nothing.
    for (int row = 0; row < ProgramList.Count(); ++row)
        ProgramList.SetRowImage(row, kPlainIcon);
    // Reading restarts at the first row, even if a DPI change came halfway through.
    iconsLoaded_ = 0;
    if (!iconTimer_)
        iconTimer_ = std::make_unique<TTimer>(*this, 1, [this] { LoadIconsSlice(); });
    // With no offers the timer must stay off, because LoadIconsSlice reads offers_[iconsLoaded_]
    // before it tests the bound.
    iconTimer_->SetEnabled(!offers_.empty());
}

// Each tick reads at least one icon, then goes on until 8 ms have passed. The clock is looked at
// only between icons, so one slow file can overrun the slice.
void Tfrm_ProgramPick::LoadIconsSlice() {
    const int size = Scale(kSmallIconSize);
    const auto end = std::chrono::steady_clock::now() + kIconSlice;
    do {
        const size_t row = iconsLoaded_++;
        TIconHolder own(ExtractExecutableIcon(offers_[row].exePath, size));
        // A row without an icon of its own keeps the plain one but still counts as done. Image
        // numbers can therefore fall behind the rows: if only rows 0 and 2 of three have icons,
        // they get images 1 and 2, so the returned index is used, not row + 1.
        if (own) {
            const int image = ImageList_AddIcon(icons_.get(), own.get());
            if (image >= 0)
                ProgramList.SetRowImage(static_cast<int>(row), image);
        }
    } while (iconsLoaded_ < offers_.size() && std::chrono::steady_clock::now() < end);
    if (iconsLoaded_ == offers_.size())
        iconTimer_->SetEnabled(false);
}

void Tfrm_ProgramPick::FillList() {
    for (size_t i = 0; i < offers_.size(); ++i) {
        const TProgramOffer& offer = offers_[i];
        const std::string name = offer.listed ? offer.exeName + kListedMark : offer.exeName;
        ProgramList.AddRow({name, offer.title}, kPlainIcon, offer.listed);
    }
    if (ProgramList.Count() > 0)
        ProgramList.FocusRow(0);
}

// Names come from offers_, not from the row text, which may carry the listed mark. Listed programs
// are left out whatever their tick.
std::vector<std::string> Tfrm_ProgramPick::TickedNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < offers_.size(); ++i)
        if (!offers_[i].listed && ProgramList.Checked(static_cast<int>(i)))
            names.push_back(offers_[i].exeName);
    return names;
}

void Tfrm_ProgramPick::bntAddClick() {
    const std::vector<std::string> names = TickedNames();
    if (names.empty()) {
        UserMessage(Handle(), "추가할 프로그램을 체크해 주세요", "알림말", MB_ICONWARNING | MB_OK);
        ProgramList.Focus();
        return;
    }
    if (addPrograms_)
        addPrograms_(names);
    Close();
}

// A file picked by hand is added at once, with whatever is ticked: the user has chosen it.
void Tfrm_ProgramPick::bntBrowseClick() {
    if (!browse_)
        return;
    // Cancelling, or a path that yields no file name, returns to the dialog with it still open.
    const std::optional<std::string> chosen = browse_(Handle());
    if (!chosen || ProgramNameFromPath(*chosen).empty())
        return;
    std::vector<std::string> names = TickedNames();
    names.push_back(ProgramNameFromPath(*chosen));
    if (addPrograms_)
        addPrograms_(names);
    Close();
}

std::vector<std::string> ShowProgramPickDialog(HWND owner,
                                               const std::vector<std::string>& programList,
                                               Tfrm_ProgramPick::TBrowse browse) {
    // The callback writes here by reference, so this is declared before the dialog and outlives
    // it. It stays empty unless a handler calls back.
    std::vector<std::string> chosen;
    Tfrm_ProgramPick dialog(
        owner, OfferedPrograms(ReadOnScreenWindows(), programList),
        [&chosen](const std::vector<std::string>& names) { chosen = names; }, std::move(browse));
    dialog.ShowModal();
    return chosen;
}

} // namespace glimra
