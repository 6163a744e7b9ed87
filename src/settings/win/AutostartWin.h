#pragma once
// The Run keys of the registry, for the autostart entry: the machine's in its 64-bit and its
// 32-bit view, and the current user's.
#include <optional>
#include <string>
#include <utility>

#include "settings/Autostart.h"

namespace glimra {

inline constexpr const wchar_t* kRunSubKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class TWinRunKey final : public TRunKeyPort {
public:
    // Another sub key than the Run key is for tests only.
    explicit TWinRunKey(std::wstring subKey = kRunSubKey) : subKey_(std::move(subKey)) {}

    std::optional<std::string> Value(TRunKeyView view, const std::string& name) override;
    bool SetValue(TRunKeyView view, const std::string& name, const std::string& data) override;
    bool DeleteValue(TRunKeyView view, const std::string& name) override;

private:
    std::wstring subKey_;
};

} // namespace glimra
