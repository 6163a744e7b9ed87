// The Run keys against the real registry. Each test writes under a value name (or a key) of its
// own and removes it again, so the entry of an installed copy is never touched.
#include "settings/win/AutostartWin.h"

#include <cwchar>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "common/win/Handles.h"

namespace glimra {
namespace {

// Where each view keeps its values, as the 64-bit registry functions see it: the machine's 32-bit
// view lives under WOW6432Node.
struct TScopeCase {
    const char* name;
    TRunKeyView scope;
    HKEY root;
};

const TScopeCase kScopes[] = {
    {"machine 64-bit", TRunKeyView::kMachine64, HKEY_LOCAL_MACHINE},
    {"machine 32-bit", TRunKeyView::kMachine32, HKEY_LOCAL_MACHINE},
    {"user", TRunKeyView::kUser, HKEY_CURRENT_USER},
};

// The key of a view under the 64-bit view; subKey starts with "Software\\".
std::wstring StoredKey(const TScopeCase& c, const std::wstring& subKey) {
    if (c.scope != TRunKeyView::kMachine32)
        return subKey;
    return L"Software\\WOW6432Node" + subKey.substr(std::wstring(L"Software").size());
}

std::wstring UniqueName(const wchar_t* purpose) {
    return std::wstring(L"GlimraTest-") + purpose + L"-" + std::to_wstring(GetCurrentProcessId()) +
           L"-" + std::to_wstring(GetTickCount64());
}

std::string Narrow(const std::wstring& ascii) {
    return std::string(ascii.begin(), ascii.end());
}

// The text as the registry hands it out, with the type it was stored as.
struct TReadBack {
    DWORD type = REG_NONE;
    std::wstring text;
};

std::optional<TReadBack> ReadWithGetValue(HKEY root, const std::wstring& subKey,
                                          const std::wstring& name) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegGetValueW(root, subKey.c_str(), name.c_str(), RRF_RT_REG_SZ, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring buffer(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, subKey.c_str(), name.c_str(), RRF_RT_REG_SZ, &type, buffer.data(),
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
    return TReadBack{type, buffer};
}

// The bytes exactly as stored: RegGetValueW would add a missing terminating zero itself.
std::vector<BYTE> StoredBytes(HKEY root, const std::wstring& subKey, const std::wstring& name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return {};
    const TRegKeyHolder key(opened);
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return {};
    std::vector<BYTE> bytes(size);
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, bytes.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    bytes.resize(size);
    return bytes;
}

std::vector<BYTE> BytesWithTerminatingZero(const std::wstring& text) {
    const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(first, first + (text.size() + 1) * sizeof(wchar_t));
}

bool KeyExists(HKEY root, const std::wstring& subKey) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

class RunKeyWin : public ::testing::Test {
protected:
    void TearDown() override {
        for (const TScopeCase& c : kScopes)
            RegDeleteKeyValueW(c.root, StoredKey(c, kRunSubKey).c_str(), valueName_.c_str());
    }

    const std::wstring valueName_ = UniqueName(L"value");
    const std::string name_ = Narrow(valueName_);
    // Quotation marks, blanks and Hangul, as an install folder may have them.
    const std::string command_ = "\"C:\\Program Files\\글림라 설치\\Brambex.exe\"";
    const std::wstring wideCommand_ = L"\"C:\\Program Files\\글림라 설치\\Brambex.exe\"";
};

TEST_F(RunKeyWin, WritesTextWithItsTerminatingZeroAndDeletesIt) {
    TWinRunKey runKey;
    for (const TScopeCase& c : kScopes) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runKey.SetValue(c.scope, name_, command_));
        EXPECT_EQ(runKey.Value(c.scope, name_), std::optional<std::string>(command_));
        const std::optional<TReadBack> stored =
            ReadWithGetValue(c.root, StoredKey(c, kRunSubKey), valueName_);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(stored->text, wideCommand_);
        EXPECT_EQ(StoredBytes(c.root, StoredKey(c, kRunSubKey), valueName_),
                  BytesWithTerminatingZero(wideCommand_));

        EXPECT_TRUE(runKey.DeleteValue(c.scope, name_));
        EXPECT_FALSE(runKey.Value(c.scope, name_).has_value());
        EXPECT_FALSE(ReadWithGetValue(c.root, StoredKey(c, kRunSubKey), valueName_).has_value());
    }
}

TEST_F(RunKeyWin, OverwritesAnExistingValue) {
    TWinRunKey runKey;
    for (const TScopeCase& c : kScopes) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runKey.SetValue(c.scope, name_, "\"C:\\Before\\Brambex.exe\""));
        ASSERT_TRUE(runKey.SetValue(c.scope, name_, command_));
        const std::optional<TReadBack> stored =
            ReadWithGetValue(c.root, StoredKey(c, kRunSubKey), valueName_);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->text, wideCommand_);
    }
}

TEST_F(RunKeyWin, DeletingAMissingValueLeavesTheOthers) {
    TWinRunKey runKey;
    const std::string otherName = name_ + "-other";
    const std::wstring otherWide = valueName_ + L"-other";
    for (const TScopeCase& c : kScopes) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runKey.SetValue(c.scope, otherName, "other.exe"));
        EXPECT_TRUE(runKey.DeleteValue(c.scope, name_));
        EXPECT_TRUE(runKey.DeleteValue(c.scope, name_));
        EXPECT_TRUE(ReadWithGetValue(c.root, StoredKey(c, kRunSubKey), otherWide).has_value());
        RegDeleteKeyValueW(c.root, StoredKey(c, kRunSubKey).c_str(), otherWide.c_str());
    }
}

// A key of the test's own stands in for a Run key that a cleaner tool removed.
class RunKeyWinMissingKey : public ::testing::Test {
protected:
    void TearDown() override {
        for (const TScopeCase& c : kScopes)
            RegDeleteTreeW(c.root, StoredKey(c, parent_).c_str());
    }

    const std::wstring parent_ = L"Software\\" + UniqueName(L"key");
    const std::wstring subKey_ = parent_ + L"\\Run";
};

TEST_F(RunKeyWinMissingKey, WriteCreatesTheKeyAndDeleteDoesNot) {
    TWinRunKey runKey(subKey_);
    for (const TScopeCase& c : kScopes) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(KeyExists(c.root, StoredKey(c, subKey_)));
        EXPECT_TRUE(runKey.DeleteValue(c.scope, "Ostrel"));
        EXPECT_FALSE(KeyExists(c.root, StoredKey(c, subKey_)));

        ASSERT_TRUE(runKey.SetValue(c.scope, "Ostrel", "\"C:\\Glimra\\Brambex.exe\""));
        const std::optional<TReadBack> stored =
            ReadWithGetValue(c.root, StoredKey(c, subKey_), L"Ostrel");
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->text, L"\"C:\\Glimra\\Brambex.exe\"");
    }
}

// Each view holds a value of its own: a write into one is not seen in the others.
TEST_F(RunKeyWinMissingKey, TheViewsAreApart) {
    TWinRunKey runKey(subKey_);
    for (const TScopeCase& c : kScopes)
        ASSERT_TRUE(runKey.SetValue(c.scope, "Ostrel", c.name));
    for (const TScopeCase& c : kScopes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runKey.Value(c.scope, "Ostrel"), std::optional<std::string>(c.name));
        const std::optional<TReadBack> stored =
            ReadWithGetValue(c.root, StoredKey(c, subKey_), L"Ostrel");
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(Narrow(stored->text), c.name);
    }
}

// What an earlier 32-bit installation and a run without rights left: one entry remains.
TEST_F(RunKeyWinMissingKey, AddAndRemoveThroughBothViews) {
    TWinRunKey runKey(subKey_);
    ASSERT_TRUE(runKey.SetValue(TRunKeyView::kMachine32, "Ostrel",
                                "C:\\Program Files (x86)\\Glimra\\Brambex.exe"));
    ASSERT_TRUE(runKey.SetValue(TRunKeyView::kUser, "Ostrel", "\"C:\\Old\\Brambex.exe\""));
    AddAutoRun(runKey, "C:\\Program Files\\글림라");
    EXPECT_EQ(runKey.Value(TRunKeyView::kMachine64, "Ostrel"),
              std::optional<std::string>("\"C:\\Program Files\\글림라\\Brambex.exe\""));
    EXPECT_FALSE(runKey.Value(TRunKeyView::kMachine32, "Ostrel").has_value());
    EXPECT_FALSE(runKey.Value(TRunKeyView::kUser, "Ostrel").has_value());

    ASSERT_TRUE(runKey.SetValue(TRunKeyView::kMachine32, "Ostrel", "C:\\Glimra\\Brambex.exe"));
    EXPECT_TRUE(RemoveAutoRun(runKey).empty());
    for (const TScopeCase& c : kScopes)
        EXPECT_FALSE(runKey.Value(c.scope, "Ostrel").has_value()) << c.name;
}

} // namespace
} // namespace glimra
