// Every place in 96-DPI pixels, relative to the page or its group.
#include "settings/win/TodaysProgramsPage.h"

#include <string_view>

#include "engine/TodaysPrograms.h"
#include "platform/ErrorGuard.h"
#include "platform/FileIcons.h"
#include "settings/win/Pictures.h"

namespace glimra {

namespace {

constexpr int kFirstControlId = 1200;
constexpr int kGroupLeft = 7;
constexpr int kGroupWidth = 357;
constexpr int kFirstRowTop = 22;
constexpr int kRowHeight = 26;
constexpr int kColumnLefts[] = {16, 186};
// The icon covers the blanks at the start of each caption.
constexpr const char* kIconBlanks = "      ";
constexpr int kIconOffset = 19;

int RowCountOf(size_t group) {
    int programs = 0;
    for (const TTodaysProgram& program : TodaysPrograms())
        programs += program.group == &TodaysGroups()[group];
    return (programs + 1) / 2;
}

int GroupHeight(size_t group) {
    return kFirstRowTop + RowCountOf(group) * kRowHeight + 4;
}

} // namespace

TTodaysProgramsPage::TTodaysProgramsPage(TOptionsModel& options) : options_(options) {}

void TTodaysProgramsPage::Create(TWindow& host) {
    host_ = &host;
    host.Add<TLabel>(kFirstControlId, TRect96{11, 10},
                     "체크한 프로그램은 알림 창까지 모든 창을 감춥니다.");
    boxes_.assign(TodaysPrograms().size(), nullptr);
    int top = 32;
    for (size_t group = 0; group < TodaysGroups().size(); ++group) {
        CreateGroup(host, group, top);
        top += GroupHeight(group) + 8;
    }
    iconTimer_ = std::make_unique<TTimer>(host, 1, [this] { ReadNextIcon(); });
    StartReadingIcons();
}

void TTodaysProgramsPage::CreateGroup(TWindow& host, size_t group, int top) {
    const TRect96 frame{kGroupLeft, top, kGroupWidth, GroupHeight(group)};
    const int firstId = kFirstControlId + 1 + static_cast<int>(group) * 32;
    host.Add<TGroupBox>(firstId, frame, TodaysGroups()[group].heading);
    const auto programs = TodaysPrograms();
    int place = 0;
    for (size_t row = 0; row < programs.size(); ++row) {
        if (programs[row].group != &TodaysGroups()[group])
            continue;
        const TRect96 at =
            Inside(frame, kColumnLefts[place % 2], kFirstRowTop + (place / 2) * kRowHeight - 4);
        auto& box = host.Add<TCheckBox>(firstId + 1 + place, at,
                                        kIconBlanks + std::string(programs[row].shownAs));
        box.OnClick = [this, row, &box] { options_.SetTodaysProgramChecked(row, box.Checked()); };
        boxes_[row] = &box;
        ++place;
    }
}

void TTodaysProgramsPage::ShowOptions() {
    for (size_t row = 0; row < boxes_.size(); ++row)
        boxes_[row]->SetChecked(options_.TodaysProgramChecked(row));
}

void TTodaysProgramsPage::DpiChanged() {
    StartReadingIcons();
}

// Every box starts with the plain program icon, so the rows never move when the real ones come.
void TTodaysProgramsPage::StartReadingIcons() {
    const int size = host_->Scale(kSmallIconSize);
    icons_.clear();
    for (TCheckBox* box : boxes_) {
        icons_.push_back(PlainProgramIcon(size));
        box->SetLeadingIcon(icons_.back().get(), kIconOffset);
    }
    nextIcon_ = 0;
    running_.reset();
    iconTimer_->SetEnabled(true);
}

void TTodaysProgramsPage::ReadNextIcon() {
    if (nextIcon_ >= boxes_.size()) {
        iconTimer_->SetEnabled(false);
        running_.reset(); // the paths of other programs are not worth keeping
        return;
    }
    const size_t row = nextIcon_++;
    RunGuarded(
        [&] {
            TIconHolder icon = FileIcon(IconFileOf(row), host_->Scale(kSmallIconSize));
            if (!icon)
                return;
            boxes_[row]->SetLeadingIcon(icon.get(), kIconOffset);
            icons_[row] = std::move(icon);
        },
        [] { return std::string("today's program icon"); });
}

// The running program's own file first: it is the icon the user sees in the taskbar. Otherwise
// the first place the program is usually installed that holds a file.
std::wstring TTodaysProgramsPage::IconFileOf(size_t row) {
    if (!running_)
        running_ = RunningExecutablePaths();
    const TTodaysProgram& program = TodaysPrograms()[row];
    for (const char* exe : program.exeNames)
        if (const auto found = running_->find(exe); found != running_->end())
            return found->second;
    for (const char* place : program.installedAt) {
        std::wstring path = ExpandedPath(place);
        if (!path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return path;
    }
    return {};
}

} // namespace glimra
