#pragma once
// The Run keys of the registry, for the autostart entry.
#include <string>
#include <utility>

#include "settings/Autostart.h"

namespace glimra {

inline constexpr const wchar_t* kRunSubKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class TWinRunKey final : public TRunKeyPort {
public:
    // Another sub key than the Run key is for tests only.
    explicit TWinRunKey(std::wstring subKey = kRunSubKey) : subKey_(std::move(subKey)) {}

    bool SetValue(TRunKeyScope scope, const std::string& name, const std::string& data) override;
    void DeleteValue(TRunKeyScope scope, const std::string& name) override;

private:
    std::wstring subKey_;
};

} // namespace glimra
