// The download window's look that no other program can see: the face and size of its font.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/UiFont.h"
#include "updater/win/MainWindow.h"
#include "updater/win/RunGuardWin.h"

namespace glimra {
namespace {

using namespace std::chrono_literals;

LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    EXPECT_NE(handle, nullptr);
    EXPECT_NE(GetObjectW(handle, sizeof(font), &font), 0);
    return font;
}

TEST(DownloadWindow, LabelsAreInTheFixedPitchFaceAtTwelvePixels) {
    // The test environment has the face, as a Korean Windows does.
    ASSERT_TRUE(IsFontInstalled(L"굴림체"));
    TRunGuardWin guard(60s);
    // Never shown: the run starts at the first activation.
    TMainForm form(nullptr, {"2.8.0", "C:\\nowhere", "http://127.0.0.1:1/", "", {1s, 1s}, 1s},
                   guard);
    int labels = 0;
    for (HWND child = GetWindow(form.Handle(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        if (_wcsicmp(className, L"Static") != 0)
            continue;
        ++labels;
        const LOGFONTW font = FontOf(child);
        EXPECT_EQ(std::wstring(font.lfFaceName), L"굴림체");
        EXPECT_EQ(font.lfHeight, -MulDiv(12, form.Dpi(), 96));
    }
    EXPECT_EQ(labels, 2);
    guard.Finish();
}

} // namespace
} // namespace glimra
