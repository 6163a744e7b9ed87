#include "platform/WinList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <windows.h>

#include "common/win/WideText.h"
#include "support/TempFolder.h"
#include "support/win/ChildProcess.h"

namespace glimra {
namespace {

using test::TChildProcess;
using test::TTempFolder;

std::wstring TestWinPath() {
    return test::ToolPath(L"testwin.exe");
}

TEST(TaskbarTest, StyleBitsDecide) {
    struct TCase {
        const char* what;
        std::uint32_t style;
        bool passes;
    };
    const TCase cases[] = {
        {"overlapped window", WS_OVERLAPPEDWINDOW, true},
        {"no style bits at all", 0, true},
        {"disabled window that is no popup", WS_OVERLAPPEDWINDOW | WS_DISABLED, true},
        {"hidden application popup",
         WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, true},
        {"popup without system menu", WS_POPUP | WS_MINIMIZEBOX, false},
        {"popup without minimise box", WS_POPUP | WS_SYSMENU | WS_CAPTION, false},
        {"bare popup", WS_POPUP, false},
        {"disabled application popup", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_DISABLED, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PassesTaskbarTest(c.style), c.passes) << c.what;
}

class WinListTest : public ::testing::Test {
protected:
    void TearDown() override {
        processes_.clear();
        folder_.reset(); // a copied program can only go once its process has ended
    }

    TChildProcess& Start(const std::vector<std::wstring>& args,
                         const std::wstring& exe = TestWinPath()) {
        processes_.push_back(std::make_unique<TChildProcess>(exe, args));
        TChildProcess& process = *processes_.back();
        EXPECT_TRUE(process.Ready()) << "testwin output:\n" << process.Output();
        return process;
    }

    static const TWindowEntry* Find(const TWinList& list, HWND window) {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Entry(i).handle == reinterpret_cast<WindowHandle>(window))
                return &list.Entry(i);
        return nullptr;
    }

    std::optional<TTempFolder> folder_;
    std::vector<std::unique_ptr<TChildProcess>> processes_;
};

TEST_F(WinListTest, ListsOnlyUnownedTitledTaskbarWindows) {
    struct TCase {
        const char* className;
        std::vector<std::wstring> args;
        bool listed;
    };
    const TCase cases[] = {
        {"GlimraTestVisible", {L"--title", L"보이는 창"}, true},
        {"GlimraTestHidden", {L"--title", L"숨은 창", L"--hidden"}, true},
        {"GlimraTestAppPopup", {L"--title", L"app popup", L"--popup", L"--hidden"}, true},
        {"GlimraTestUntitled", {L"--title", L""}, false},
        {"GlimraTestBarePopup", {L"--title", L"bare popup", L"--popup-nosysmenu"}, false},
        {"GlimraTestOwner", {L"--title", L"메신저"}, true},
        {"GlimraTestOwned", {L"--title", L"대화 상자", L"--owner-prev"}, false},
    };
    std::vector<std::wstring> args;
    for (const TCase& c : cases) {
        args.insert(args.end(), {L"--window", L"--class", Utf8ToWide(c.className)});
        args.insert(args.end(), c.args.begin(), c.args.end());
    }
    TChildProcess& process = Start(args);

    TWinList list;
    list.Refresh();
    for (const TCase& c : cases) {
        HWND window = process.Window(c.className);
        ASSERT_NE(window, nullptr) << c.className;
        const TWindowEntry* entry = Find(list, window);
        EXPECT_EQ(entry != nullptr, c.listed) << c.className;
        if (entry) {
            EXPECT_EQ(entry->className, c.className);
            EXPECT_EQ(entry->exeName, "testwin.exe");
            EXPECT_EQ(Utf8ToWide(entry->title), c.args[1]);
        }
    }
}

TEST_F(WinListTest, ExeNameIsTheFileNameOfTheRunningCopy) {
    folder_.emplace();
    const std::wstring copy = (folder_->Path() / L"msnmsgr.exe").wstring();
    ASSERT_TRUE(CopyFileW(TestWinPath().c_str(), copy.c_str(), FALSE));
    TChildProcess& process =
        Start({L"--window", L"--class", L"GlimraTestMessenger", L"--title", L"messenger"}, copy);
    TWinList list;
    list.Refresh();
    const TWindowEntry* entry = Find(list, process.Window("GlimraTestMessenger"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->exeName, "msnmsgr.exe");
}

// Nothing comes, goes or moves between the two refreshes: only what the windows hold changes,
// and the second refresh must see it.
TEST_F(WinListTest, EveryRefreshReadsTitlesAndTheListingRuleAfresh) {
    constexpr auto kAppPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    struct TCase {
        const char* className;
        std::vector<std::wstring> args;
        bool listedBefore;
        const wchar_t* newTitle; // null: the title stays
        LONG_PTR newStyle;       // 0: the style stays
        const char* titleAfter;  // null: not listed after the change
    };
    const TCase cases[] = {
        {"GlimraTestGainsTitle", {L"--title", L""}, false, L"이제 제목", 0, "이제 제목"},
        {"GlimraTestNewTitle", {L"--title", L"before"}, true, L"after", 0, "after"},
        {"GlimraTestLosesTitle", {L"--title", L"gone soon"}, true, L"", 0, nullptr},
        {"GlimraTestBecomesAppPopup",
         {L"--title", L"popup", L"--popup-nosysmenu"},
         false,
         nullptr,
         kAppPopup,
         "popup"},
    };
    std::vector<std::wstring> args;
    for (const TCase& c : cases) {
        args.insert(args.end(), {L"--window", L"--class", Utf8ToWide(c.className)});
        args.insert(args.end(), c.args.begin(), c.args.end());
    }
    TChildProcess& process = Start(args);
    TWinList list;
    list.Refresh();
    for (const TCase& c : cases) {
        HWND window = process.Window(c.className);
        ASSERT_NE(window, nullptr) << c.className;
        EXPECT_EQ(Find(list, window) != nullptr, c.listedBefore) << c.className;
        if (c.newTitle) {
            ASSERT_TRUE(SetWindowTextW(window, c.newTitle)) << c.className;
        }
        if (c.newStyle)
            SetWindowLongPtrW(window, GWL_STYLE, c.newStyle);
    }
    list.Refresh();
    for (const TCase& c : cases) {
        const TWindowEntry* entry = Find(list, process.Window(c.className));
        EXPECT_EQ(entry != nullptr, c.titleAfter != nullptr) << c.className;
        if (entry && c.titleAfter) {
            EXPECT_EQ(entry->title, c.titleAfter) << c.className;
        }
    }
}

// Beyond the list: every visible window of the programs asked for, owned and caption-less ones
// too, with class and title; what the program keeps hidden is left out.
TEST_F(WinListTest, VisibleWindowsOfAProgramIncludeWhatTheListLeavesOut) {
    struct TCase {
        const char* className;
        std::vector<std::wstring> args;
        bool found;
    };
    const TCase cases[] = {
        {"GlimraTestTalkMain", {L"--title", L"메인"}, true},
        {"GlimraTestTalkChat", {L"--title", L"대화", L"--owner-prev"}, true},
        {"GlimraTestTalkNote", {L"--title", L"", L"--popup-nosysmenu"}, true},
        {"GlimraTestTalkTray", {L"--title", L"tray", L"--hidden"}, false},
    };
    std::vector<std::wstring> args;
    for (const TCase& c : cases) {
        args.insert(args.end(), {L"--window", L"--class", Utf8ToWide(c.className)});
        args.insert(args.end(), c.args.begin(), c.args.end());
    }
    TChildProcess& process = Start(args);
    TWinList list;
    const auto ofTestwin = [](std::string_view exe) { return exe == "testwin.exe"; };
    const std::vector<TWindowEntry> found = list.VisibleWindowsOf(4096, ofTestwin);
    for (const TCase& c : cases) {
        const auto handle = reinterpret_cast<WindowHandle>(process.Window(c.className));
        const auto entry = std::find_if(found.begin(), found.end(),
                                        [&](const TWindowEntry& e) { return e.handle == handle; });
        EXPECT_EQ(entry != found.end(), c.found) << c.className;
        if (entry != found.end()) {
            EXPECT_EQ(entry->className, c.className);
            EXPECT_EQ(entry->exeName, "testwin.exe");
            EXPECT_EQ(Utf8ToWide(entry->title), c.args[1]);
        }
    }
    EXPECT_TRUE(list.VisibleWindowsOf(4096, [](std::string_view) { return false; }).empty());
}

TEST_F(WinListTest, CollectsAtMostTheLimitInOnePass) {
    std::vector<std::wstring> args;
    for (int i = 0; i < TWinList::MaxWindows + 10; ++i)
        args.insert(args.end(), {L"--window", L"--class", L"GlimraTestMany", L"--title",
                                 L"many " + std::to_wstring(i), L"--hidden"});
    Start(args);
    TWinList list;
    list.Refresh();
    EXPECT_EQ(list.Count(), TWinList::MaxWindows);
}

} // namespace
} // namespace glimra
