#include "settings/FirstRunNotice.h"

#include "common/IniProfile.h"
#include "settings/OptionsStore.h"

namespace glimra {

namespace {
constexpr const char* kFirstRunKey = "BeforeExcute";
} // namespace

bool ClaimFirstRunNotice(const std::string& optionsPath) {
    if (ReadIniValue(optionsPath, kOptionSection, kFirstRunKey, "0") != "0")
        return false;
    WriteIniValue(optionsPath, kOptionSection, kFirstRunKey, "1");
    return true;
}

} // namespace glimra
