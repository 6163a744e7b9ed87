// The program's own windows taken off the screen and brought back, and the message boxes that
// wait meanwhile, against real windows of this process.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <windows.h>

#include "common/win/WideText.h"
#include "platform/OwnWindows.h"
#include "support/win/TestForm.h"

namespace glimra {
namespace {

constexpr const char* kCaption = "own windows test";

// Answers every box of kCaption with OK, shown or not, and notes its text.
std::vector<std::string>& AnsweredTexts() {
    static std::vector<std::string> texts;
    return texts;
}

BOOL CALLBACK AnswerBox(HWND window, LPARAM) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    if (std::wstring(className) == L"#32770" && WideToUtf8(caption) == kCaption &&
        !GetPropW(window, L"answered")) {
        SetPropW(window, L"answered", reinterpret_cast<HANDLE>(1));
        wchar_t text[256] = {};
        GetDlgItemTextW(window, 0xFFFF, text, 256);
        AnsweredTexts().push_back(WideToUtf8(text));
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

void CALLBACK AnswerBoxes(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), &AnswerBox, 0);
}

// Runs the thread's messages, answering every box that comes up, until nothing waits any more.
void PumpAnsweringBoxes(DWORD milliseconds) {
    const UINT_PTR answerer = SetTimer(nullptr, 0, 20, &AnswerBoxes);
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(5);
    }
    KillTimer(nullptr, answerer);
}

bool AnyBoxUp() {
    bool up = false;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            wchar_t className[16] = {};
            GetClassNameW(window, className, 16);
            if (std::wstring(className) == L"#32770" && IsWindowVisible(window))
                *reinterpret_cast<bool*>(found) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&up));
    return up;
}

class OwnWindows : public ::testing::Test {
protected:
    void TearDown() override { own.BringBack(); }
    TOwnWindows& own = TOwnWindows::Instance();
};

TEST_F(OwnWindows, ComeBackAsTheyWereWithAModalOwnerStillDisabled) {
    test::TTestForm owner{L"GlimraOwnTestOwner", "owner", 200, 100};
    test::TTestForm closed{L"GlimraOwnTestClosed", "closed"};
    test::TTestForm dialog{L"GlimraOwnTestDialog", "dialog", 100, 50};
    SetWindowLongPtrW(dialog.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner.Handle()));
    EnableWindow(owner.Handle(), FALSE);

    own.TakeDown();
    EXPECT_TRUE(own.Down());
    for (HWND window : {owner.Handle(), dialog.Handle(), closed.Handle()})
        EXPECT_FALSE(IsWindowVisible(window));
    // A window that comes to the front meanwhile waits for the others.
    closed.BringToFront();
    EXPECT_FALSE(IsWindowVisible(closed.Handle()));

    own.BringBack();
    EXPECT_FALSE(own.Down());
    for (HWND window : {owner.Handle(), dialog.Handle(), closed.Handle()})
        EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsWindowEnabled(owner.Handle()));
    EnableWindow(owner.Handle(), TRUE);
}

TEST_F(OwnWindows, QuestionsWhileDownGetTheirDefaultAnswerUnasked) {
    const struct {
        UINT flags;
        int answer;
    } cases[] = {
        {MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, IDNO},
        {MB_YESNO, IDYES},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
    };
    own.TakeDown();
    for (const auto& c : cases)
        EXPECT_EQ(own.UserMessage(nullptr, "question", kCaption, c.flags), c.answer) << c.flags;
    EXPECT_EQ(own.WaitingMessages(), 0u);
    EXPECT_FALSE(AnyBoxUp());
}

TEST_F(OwnWindows, MessagesWhileDownWaitForTheShowToldOnceEachAndBounded) {
    AnsweredTexts().clear();
    own.TakeDown();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(own.UserMessage(nullptr, "the same", kCaption, MB_OK), IDOK);
    for (int i = 0; i < 20; ++i)
        own.UserMessage(nullptr, "other " + std::to_string(i), kCaption, MB_OK | MB_ICONWARNING);
    int ranWhenShown = 0;
    own.WhenShown([&] { ++ranWhenShown; });
    PumpAnsweringBoxes(200);
    EXPECT_FALSE(AnyBoxUp());
    EXPECT_EQ(AnsweredTexts().size(), 0u);
    EXPECT_EQ(ranWhenShown, 0);
    EXPECT_EQ(own.WaitingMessages(), TOwnWindows::kMaxWaitingMessages);

    own.BringBack();
    // Not inside the show itself: the show never waits for the user.
    EXPECT_EQ(AnsweredTexts().size(), 0u);
    const ULONGLONG end = GetTickCount64() + 20000;
    while (own.WaitingMessages() > 0 && GetTickCount64() < end)
        PumpAnsweringBoxes(100);
    PumpAnsweringBoxes(200);
    EXPECT_EQ(ranWhenShown, 1);
    std::vector<std::string> expected{"the same"};
    for (std::size_t i = 0; i + 1 < TOwnWindows::kMaxWaitingMessages; ++i)
        expected.push_back("other " + std::to_string(i));
    EXPECT_EQ(AnsweredTexts(), expected);
}

TEST_F(OwnWindows, AWaitingBoxHiddenByTheNextHideStopsTheRestUntilTheShow) {
    AnsweredTexts().clear();
    own.TakeDown();
    own.UserMessage(nullptr, "first", kCaption, MB_OK);
    own.UserMessage(nullptr, "second", kCaption, MB_OK);
    own.BringBack();
    // The first box comes up; a hide takes it down, and it is answered while down.
    const UINT_PTR hider = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (AnyBoxUp()) {
            KillTimer(nullptr, id);
            TOwnWindows::Instance().TakeDown();
            EXPECT_FALSE(AnyBoxUp());
            AnswerBoxes(nullptr, 0, 0, 0);
        }
    });
    const ULONGLONG end = GetTickCount64() + 10000;
    while (!own.Down() && GetTickCount64() < end) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        else
            Sleep(5);
    }
    KillTimer(nullptr, hider);
    ASSERT_TRUE(own.Down());
    // The first box answered: nothing follows while the windows are down.
    PumpAnsweringBoxes(300);
    EXPECT_EQ(own.WaitingMessages(), 1u);
    own.BringBack();
    const ULONGLONG again = GetTickCount64() + 10000;
    while (own.WaitingMessages() > 0 && GetTickCount64() < again)
        PumpAnsweringBoxes(100);
    PumpAnsweringBoxes(200);
    EXPECT_EQ(AnsweredTexts(), (std::vector<std::string>{"first", "second"}));
}

} // namespace
} // namespace glimra
