// Writing a whole buffer: a write that stores only part of a piece is followed by one for the
// rest, so the error that ends it is the system's own, never "success".
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "common/win/WriteAll.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

// A disk that stores at most `each` bytes a write and `room` bytes in all, then fails with
// `error` (0: succeeds having stored nothing).
struct TDisk {
    DWORD each;
    size_t room;
    DWORD error;
    std::string stored;

    BOOL Write(const char* data, DWORD size, DWORD* written) {
        SetLastError(ERROR_SUCCESS); // what a successful write leaves behind
        const size_t left = room - stored.size();
        if (left == 0 && error != ERROR_SUCCESS) {
            SetLastError(error);
            *written = 0;
            return FALSE;
        }
        const DWORD n = static_cast<DWORD>(std::min<size_t>({size, each, left}));
        stored.append(data, n);
        *written = n;
        return TRUE;
    }
};

TEST(WriteAll, PartialWritesGoOnUntilEverythingIsStoredOrTheSystemSaysWhy) {
    const std::string bytes(100000, 'w');
    const struct {
        const char* name;
        TDisk disk;
        DWORD result;
        size_t stored;
    } cases[] = {
        {"room for all, in small pieces", {4096, 1 << 20, ERROR_DISK_FULL, ""}, 0, 100000},
        {"full in the middle of a piece",
         {65536, 70000, ERROR_DISK_FULL, ""},
         ERROR_DISK_FULL,
         70000},
        {"full, and the system says nothing",
         {65536, 70000, ERROR_SUCCESS, ""},
         ERROR_DISK_FULL,
         70000},
        {"refused at once", {65536, 0, ERROR_ACCESS_DENIED, ""}, ERROR_ACCESS_DENIED, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD result = WriteAll(bytes, [&c](const char* data, DWORD size, DWORD* written) {
            return c.disk.Write(data, size, written);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(c.disk.stored, bytes.substr(0, c.stored));
    }
}

TEST(WriteAll, ARealFileTakesEverythingAndARefusedHandleGivesItsError) {
    test::TTempFolder folder;
    const std::wstring path = Utf8ToWide(folder.File("written.bin"));
    const std::string bytes(3 << 20, 'x'); // more than one write of 1 MiB
    {
        TKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        EXPECT_EQ(WriteAll(file.get(), bytes), static_cast<DWORD>(ERROR_SUCCESS));
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, bytes.size());

    TKernelHandle readOnly(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(WriteAll(readOnly.get(), "more"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

} // namespace
} // namespace glimra
