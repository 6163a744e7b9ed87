// The settings window's small modal windows, driven the way a user drives them: text typed into
// the edit, buttons clicked, keys pressed, the message box answered, while the window's own modal
// loop runs. A thread timer plays the user's part, so the test sees the real loop, nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>
#include <windows.h>

#include "common/win/WideText.h"
#include "settings/win/FrmInfoPictures.h"
#include "settings/win/FrmProgramPick.h"
#include "settings/win/FrmTitleAdd.h"

namespace glimra {
namespace {

constexpr ULONGLONG kDeadlineMs = 30000;

// Steps run one after another from a timer of the thread; a step that returns false waits and
// is asked again at the next tick (for a window to appear, say). A step that opens a nested loop
// (a click that brings up a message box) must post, not send, so that the ticks go on.
class TUserScript {
public:
    using TStep = std::function<bool()>;
    explicit TUserScript(std::vector<TStep> steps, std::function<void()> giveUp)
        : steps_(std::move(steps)), giveUp_(std::move(giveUp)),
          deadline_(GetTickCount64() + kDeadlineMs) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 10, &Tick);
    }
    ~TUserScript() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    TUserScript(const TUserScript&) = delete;
    TUserScript& operator=(const TUserScript&) = delete;

    bool Finished() const { return next_ == steps_.size(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_)
            current_->Step();
    }
    void Step() {
        if (Finished())
            return;
        if (GetTickCount64() > deadline_) {
            ADD_FAILURE() << "step " << next_ << " still waiting at the deadline";
            next_ = steps_.size();
            giveUp_();
            return;
        }
        if (steps_[next_]())
            ++next_;
    }

    static inline TUserScript* current_ = nullptr;
    std::vector<TStep> steps_;
    std::function<void()> giveUp_;
    ULONGLONG deadline_;
    size_t next_ = 0;
    UINT_PTR timer_ = 0;
};

HWND FindOwnWindow(const wchar_t* className, const wchar_t* title) {
    HWND window = FindWindowW(className, title);
    DWORD process = 0;
    return window && GetWindowThreadProcessId(window, &process) == GetCurrentThreadId() ? window
                                                                                        : nullptr;
}

HWND MessageBoxUp() {
    return FindOwnWindow(L"#32770", L"알림말");
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

HWND ChildWithText(HWND parent, const std::wstring& text) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (TextOf(child) == text)
            return child;
    return nullptr;
}

SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

int AtSystemDpi(int pixelsAt96) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return MulDiv(pixelsAt96, dpi, 96);
}

// ---- the title dialog ------------------------------------------------------------------------

class TitleAddDialogTest : public ::testing::Test {
protected:
    // Opens the dialog and plays the steps against it; returns when the dialog has closed.
    void Run(const std::function<std::vector<TUserScript::TStep>()>& steps,
             const std::vector<std::string>& offeredTitles = {}) {
        Tfrm_TitleAdd dialog(
            nullptr, [this](const std::string& word) { added_.push_back(word); }, offeredTitles);
        dialog_ = &dialog;
        TUserScript script(steps(), [this] {
            if (HWND box = MessageBoxUp())
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            dialog_->Close();
        });
        dialog.ShowModal();
        EXPECT_TRUE(script.Finished());
        dialog_ = nullptr;
    }

    TUserScript::TStep Type(const std::wstring& text) {
        return [this, text] {
            SendMessageW(dialog_->txt_str.Handle(), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(text.c_str()));
            return true;
        };
    }
    static TUserScript::TStep Click(const TButton& button) {
        return [&button] { return PostMessageW(button.Handle(), BM_CLICK, 0, 0) != FALSE; };
    }
    // The key as the user presses it in the edit.
    TUserScript::TStep PressKey(WPARAM key) {
        return [this, key] {
            const HWND edit = dialog_->txt_str.EditHandle();
            PostMessageW(edit, WM_KEYDOWN, key, 1);
            return PostMessageW(edit, WM_KEYUP, key, 0xC0000001) != FALSE;
        };
    }
    // Waits for the warning, notes what it says, and presses its only button.
    TUserScript::TStep AnswerWarning() {
        return [this] {
            HWND box = MessageBoxUp();
            if (!box)
                return false;
            warnings_.push_back(WideToUtf8(TextOf(GetDlgItem(box, 0xFFFF))));
            warningHadCancel_ = warningHadCancel_ || GetDlgItem(box, IDCANCEL) != nullptr;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return true;
        };
    }
    TUserScript::TStep ExpectStillOpen() {
        return [this] {
            if (MessageBoxUp())
                return false;
            EXPECT_TRUE(IsWindowVisible(dialog_->Handle()));
            return true;
        };
    }

    Tfrm_TitleAdd* dialog_ = nullptr;
    std::vector<std::string> added_;
    std::vector<std::string> warnings_;
    bool warningHadCancel_ = false;
};

TEST_F(TitleAddDialogTest, NothingButBlanksAndControlsIsRefusedWithAWarningAndTheDialogStays) {
    const std::vector<std::wstring> refused = {L"", L"   ", L" \t ", L"\x01\x1f "};
    Run([&] {
        std::vector<TUserScript::TStep> steps;
        for (const std::wstring& typed : refused) {
            steps.push_back(Type(typed));
            steps.push_back(Click(dialog_->bntAdd));
            steps.push_back(AnswerWarning());
            steps.push_back(ExpectStillOpen());
        }
        steps.push_back(Click(dialog_->bntCancle));
        return steps;
    });
    EXPECT_EQ(warnings_, std::vector<std::string>(refused.size(), "타이틀 문자열을 입력해 주세요"));
    EXPECT_FALSE(warningHadCancel_);
    EXPECT_TRUE(added_.empty());
}

TEST_F(TitleAddDialogTest, AWordIsAddedOnceExactlyAsTypedAndTheDialogCloses) {
    const struct {
        std::wstring typed;
        std::string added;
    } cases[] = {
        {L" 메신저 대화 ", " 메신저 대화 "},
        {L"\t제목\t", "\t제목\t"},
        {L"a", "a"},
    };
    for (const auto& c : cases) {
        added_.clear();
        Run([&] { return std::vector<TUserScript::TStep>{Type(c.typed), Click(dialog_->bntAdd)}; });
        EXPECT_EQ(added_, std::vector<std::string>{c.added}) << c.added;
        EXPECT_TRUE(warnings_.empty());
    }
}

TEST_F(TitleAddDialogTest, EnterAddsAndEscCancels) {
    Run([&] { return std::vector<TUserScript::TStep>{Type(L"뉴스"), PressKey(VK_RETURN)}; });
    EXPECT_EQ(added_, std::vector<std::string>{"뉴스"});

    added_.clear();
    Run([&] { return std::vector<TUserScript::TStep>{Type(L"뉴스"), PressKey(VK_ESCAPE)}; });
    EXPECT_TRUE(added_.empty());
}

// The offered titles come in the order given; a picked one is added whole, and typing over the
// box still wins.
TEST_F(TitleAddDialogTest, AnOfferedTitleIsPickedOrTypedOver) {
    const std::vector<std::string> offered = {"보고서.xlsx - Excel", "카카오톡", "뉴스 - Chrome"};
    const auto pick = [this](int index) {
        return [this, index] {
            return SendMessageW(dialog_->txt_str.Handle(), CB_SETCURSEL, static_cast<WPARAM>(index),
                                0) == index;
        };
    };
    const auto offersInOrder = [this, &offered] {
        EXPECT_EQ(dialog_->txt_str.Count(), static_cast<int>(offered.size()));
        for (int i = 0; i < dialog_->txt_str.Count(); ++i) {
            wchar_t item[64] = {};
            SendMessageW(dialog_->txt_str.Handle(), CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(item));
            EXPECT_EQ(WideToUtf8(item), offered[static_cast<size_t>(i)]);
        }
        return true;
    };
    Run(
        [&] {
            return std::vector<TUserScript::TStep>{offersInOrder, pick(1), Click(dialog_->bntAdd)};
        },
        offered);
    EXPECT_EQ(added_, std::vector<std::string>{"카카오톡"});

    added_.clear();
    Run(
        [&] {
            return std::vector<TUserScript::TStep>{pick(0), Type(L"보고서"), PressKey(VK_RETURN)};
        },
        offered);
    EXPECT_EQ(added_, std::vector<std::string>{"보고서"});
}

TEST_F(TitleAddDialogTest, CancelAndTheCloseBoxAddNothing) {
    Run([&] { return std::vector<TUserScript::TStep>{Type(L"뉴스"), Click(dialog_->bntCancle)}; });
    Run([&] {
        return std::vector<TUserScript::TStep>{
            Type(L"뉴스"),
            [this] { return PostMessageW(dialog_->Handle(), WM_CLOSE, 0, 0) != FALSE; }};
    });
    EXPECT_TRUE(added_.empty());
}

// ---- the frames of all three windows ---------------------------------------------------------

struct TWindowLook {
    const char* name;
    std::function<void()> show;
    const wchar_t* className;
    const wchar_t* caption;
    int clientWidth, clientHeight; // at 96 DPI
    const wchar_t* closeButton;
};

void PrintTo(const TWindowLook& look, std::ostream* out) {
    *out << look.name;
}

class SettingsDialogFrameTest : public ::testing::TestWithParam<TWindowLook> {};

// Each window is made for one showing and gone after it; it is centred, fixed in size, with only
// the close box, and its button closes it.
TEST_P(SettingsDialogFrameTest, CentredFixedFrameClosedByItsButtonAndGoneAfter) {
    const TWindowLook& look = GetParam();
    HWND seen = nullptr;
    TUserScript script({[&] {
                           seen = FindOwnWindow(look.className, nullptr);
                           if (!seen || !IsWindowVisible(seen))
                               return false;
                           EXPECT_EQ(TextOf(seen), look.caption);
                           const SIZE client = ClientSize(seen);
                           EXPECT_EQ(client.cx, AtSystemDpi(look.clientWidth));
                           EXPECT_EQ(client.cy, AtSystemDpi(look.clientHeight));
                           const auto style =
                               static_cast<DWORD>(GetWindowLongPtrW(seen, GWL_STYLE));
                           EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
                           EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU),
                                     static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
                           RECT frame{}, work{};
                           GetWindowRect(seen, &frame);
                           SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
                           EXPECT_NEAR(frame.left + frame.right, work.left + work.right, 1);
                           EXPECT_NEAR(frame.top + frame.bottom, work.top + work.bottom, 1);
                           HWND button = ChildWithText(seen, look.closeButton);
                           EXPECT_NE(button, nullptr);
                           return button && PostMessageW(button, BM_CLICK, 0, 0);
                       }},
                       [&] {
                           if (seen)
                               PostMessageW(seen, WM_CLOSE, 0, 0);
                       });
    look.show();
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(IsWindow(seen));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SettingsDialogFrameTest,
    ::testing::Values(
        TWindowLook{"WindowTitle", [] { ShowWindowTitleHelp(nullptr); }, L"Tfrm_info1", L"설명",
                    359, 307, L"닫기"},
        TWindowLook{"MouseCorner", [] { ShowMouseCornerHelp(nullptr); }, L"Tfrm_Info2",
                    L"마우스 좌표 감지 설명", 373, 482, L"닫기"},
        TWindowLook{"TitleAdd", [] { ShowTitleAddDialog(nullptr, [](const std::string&) {}); },
                    L"Tfrm_TitleAdd", L"감추고 싶은 윈도우 타이틀 추가", 350, 104, L"취소"},
        TWindowLook{"ProgramPick", [] { ShowProgramPickDialog(nullptr, {}, nullptr); },
                    L"Tfrm_ProgramPick", L"감추고 싶은 프로그램 추가", 420, 300, L"취소"}),
    [](const ::testing::TestParamInfo<TWindowLook>& param) {
        return std::string(param.param.name);
    });

} // namespace
} // namespace glimra
