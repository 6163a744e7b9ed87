/*
 * Checks the file and icon helpers against the real system: the running test program must appear
 * in the map of running executables, paths with environment variables must expand, and icons must
 * have the pixel width asked for. Names and paths are folded before they are compared, because
 * Windows treats paths that differ only in case as the same file.
 */
#include "platform/FileIcons.h"

#include <gtest/gtest.h>

#include "common/Text.h"
#include "common/win/ExecutablePath.h"
#include "common/win/WideText.h"

namespace glimra {
namespace {

// The width of the icon's colour bitmap: what the check boxes show at their DPI.
int IconWidth(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap{};
    // A monochrome icon has no colour bitmap; its mask is as wide as the icon, so the width still
    // holds.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    // GetIconInfo creates both bitmaps for the caller, who has to delete them or leak GDI objects
    // on each call.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

std::string FileNameOf(const std::string& path) {
    // Without a separator, npos + 1 wraps to 0 and the whole string is the name.
    return path.substr(path.find_last_of("\\/") + 1);
}

TEST(FileIcons, ARunningProgramIsFoundUnderItsFoldedName) {
    const auto paths = RunningExecutablePaths();
    const std::string self = ExecutablePath();
    const auto found = paths.find(FoldAscii(FileNameOf(self)));
    ASSERT_NE(found, paths.end());
    EXPECT_EQ(FoldAscii(WideToUtf8(found->second)), FoldAscii(self));
}

TEST(FileIcons, PathsWithVariablesExpandOrGiveNothing) {
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    const struct {
        const char* path;
        std::wstring expanded;
    } cases[] = {
        {"%SystemRoot%\\notepad.exe", std::wstring(windows) + L"\\notepad.exe"},
        {"C:\\Program Files\\x.exe", L"C:\\Program Files\\x.exe"},
        {"%GLIMRA_NO_SUCH_VARIABLE%\\x.exe", L""},
        {"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldAscii(WideToUtf8(ExpandedPath(c.path))), FoldAscii(WideToUtf8(c.expanded)))
            << c.path;
}

TEST(FileIcons, IconsComeAtTheSizeAskedForAndAMissingFileGivesNone) {
    const std::wstring withIcon = ExpandedPath("%SystemRoot%\\system32\\notepad.exe");
    for (int size : {16, 24, 32}) {
        SCOPED_TRACE(size);
        const TIconHolder icon = FileIcon(withIcon, size);
        ASSERT_TRUE(icon);
        EXPECT_EQ(IconWidth(icon.get()), size);
        const TIconHolder plain = PlainProgramIcon(size);
        ASSERT_TRUE(plain);
        EXPECT_EQ(IconWidth(plain.get()), size);
    }
    EXPECT_FALSE(FileIcon(L"C:\\no such folder\\KakaoTalk.exe", 16));
    EXPECT_FALSE(FileIcon(L"", 16));
}

} // namespace
} // namespace glimra
