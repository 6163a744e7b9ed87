// The settings window itself, assembled as the program assembles it (engine, tray host, pages),
// in this test's process: what it is before its start step has run, and what its close queries
// write before and after. The messages go straight to its window procedure, so the order of
// events is the test's, not a race with the message loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <windows.h>

#include "common/FileIO.h"
#include "common/IniProfile.h"
#include "common/win/WideText.h"
#include "platform/Application.h"
#include "shell/win/OstrelProgram.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

constexpr ULONGLONG kDeadlineMs = 30000;

// The tray menu's "단축키 동작".
constexpr WPARAM kTrayItemEnableHotKey = 102;

// Every test gets a data folder of its own (the program decides its folder once per process,
// and each test runs in a process of its own).
class SettingsWindow : public ::testing::Test {
protected:
    SettingsWindow() {
        SetEnvironmentVariableW(L"GLIMRA_DATA_DIR", Utf8ToWide(data_.Utf8()).c_str());
    }

    // No usage ping: nothing leaves the process.
    Tfrm_main& CreateSettingsWindow() {
        TOstrelSettings settings;
        settings.update.CounterHost.clear();
        program_.emplace(application_, settings);
        return program_->SettingsWindow();
    }

    HWND Handle() const { return FindWindowW(L"Tfrm_main", nullptr); }

    // Runs the thread's messages until the settings start step has loaded the options and
    // bound the trigger key.
    bool PumpUntilStartStepRan() {
        const ULONGLONG deadline = GetTickCount64() + kDeadlineMs;
        while (!GetPropW(Handle(), L"GlimraStartStep") && GetTickCount64() < deadline) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        return GetPropW(Handle(), L"GlimraStartStep") != nullptr;
    }

    LRESULT QueryEndSession() {
        return SendMessageW(Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    }

    std::string DataFile(const char* name) const { return data_.File(name); }

    test::TTempFolder data_{"settings-window"};
    TApplication application_;
    std::optional<TOstrelProgram> program_;
};

// A log-off query that comes before the first turn of the message loop must leave the user's
// files alone and still allow the end; once the options are loaded it saves them.
TEST_F(SettingsWindow, AnEndOfSessionBeforeTheStartStepWritesNothing) {
    // Not the window's initial state (every box unchecked), and no autostart entry written;
    // F24, so no other test's key is in the way.
    const std::string options = "[option]\r\nBeforeExcute=1\r\nCheck_sound=1\r\nAutoExcute=0\r\n"
                                "cboHotkey1=92\r\n";
    WriteFileAtomically(DataFile("Ostrel060216.ini"), options);
    CreateSettingsWindow();
    ASSERT_TRUE(Handle());

    EXPECT_EQ(QueryEndSession(), TRUE);
    EXPECT_EQ(ReadWholeFile(DataFile("Ostrel060216.ini")), options);
    EXPECT_FALSE(FileExists(DataFile("Ostrel060216.dat")));
    EXPECT_FALSE(FileExists(DataFile("Ostrel060217.dat")));

    ASSERT_TRUE(PumpUntilStartStepRan());
    EXPECT_EQ(QueryEndSession(), TRUE);
    const std::string path = DataFile("Ostrel060216.ini");
    EXPECT_EQ(ReadIniValue(path, "option", "Check_sound", "?"), "1");
    EXPECT_EQ(ReadIniValue(path, "option", "Check_Messenger", "?"), "1");
    EXPECT_EQ(ReadIniValue(path, "option", "cboHotkey1", "?"), "92");
    EXPECT_TRUE(FileExists(DataFile("Ostrel060216.dat")));
    EXPECT_TRUE(FileExists(DataFile("Ostrel060217.dat")));
}

// Whatever shows the window first, it shows the designed window: its client size, centred in
// the work area, with a close and a minimise box only, and its controls, built by that first show.
TEST_F(SettingsWindow, HasItsDesignedSizePlaceAndButtonsFromItsCreation) {
    Tfrm_main& window = CreateSettingsWindow();
    const HWND handle = Handle();
    ASSERT_TRUE(handle);
    // Nothing of the pages is built before the window is first shown...
    EXPECT_EQ(FindWindowExW(handle, nullptr, nullptr, nullptr), nullptr);
    ShowWindow(handle, SW_SHOWNORMAL); // as another program would, before any open from the tray
    // ...and whatever shows it finds the tabs and the close button.
    EXPECT_NE(FindWindowExW(handle, nullptr, L"SysTabControl32", nullptr), nullptr);
    EXPECT_NE(FindWindowExW(handle, nullptr, L"Button", L"\uB2EB\uAE30"), nullptr); // "닫기"

    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, window.Scale(391));
    EXPECT_EQ(client.bottom, window.Scale(728));

    RECT frame{}, work{};
    GetWindowRect(handle, &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 1);

    const auto style = static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
}

// The switch lives in the model that the trigger reads, not in the menu's check mark; it starts
// on and is no option of the file.
TEST_F(SettingsWindow, TheTrayMenusHotKeySwitchIsTheModelsState) {
    WriteFileAtomically(DataFile("Ostrel060216.ini"), "[option]\r\nBeforeExcute=1\r\n");
    CreateSettingsWindow();
    const TOptionsModel& options = program_->Options();
    ASSERT_TRUE(options.HotKeyEnabled());
    const HWND trayIconHost = FindWindowW(L"TGlimraTrayIconHost", nullptr);
    ASSERT_TRUE(trayIconHost);

    SendMessageW(trayIconHost, WM_COMMAND, kTrayItemEnableHotKey, 0);
    EXPECT_FALSE(options.HotKeyEnabled());
    ASSERT_TRUE(PumpUntilStartStepRan());
    EXPECT_FALSE(options.HotKeyEnabled()) << "the load leaves the switch alone";
    EXPECT_EQ(QueryEndSession(), TRUE);
    EXPECT_EQ(ReadIniValue(DataFile("Ostrel060216.ini"), "option", "HotKeyEnabled", "none"),
              "none");

    SendMessageW(trayIconHost, WM_COMMAND, kTrayItemEnableHotKey, 0);
    EXPECT_TRUE(options.HotKeyEnabled());
}

} // namespace
} // namespace glimra
