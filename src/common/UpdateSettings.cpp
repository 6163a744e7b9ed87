#include "common/UpdateSettings.h"

#include <algorithm>
#include <optional>

#include "common/IniProfile.h"
#include "common/Text.h"

namespace glimra {

namespace {

std::string ValueOrDefault(const TIniProfile& config, const char* key, const char* fallback) {
    std::string value = config.Read(kUpdateSection, key, "");
    return value.empty() ? std::string(fallback) : value;
}

std::chrono::seconds TimeoutOf(const TIniProfile& config) {
    const std::optional<int> seconds =
        TryStrToInt(config.Read(kUpdateSection, "TimeoutSeconds", ""));
    if (!seconds || *seconds <= 0)
        return kDefaultUpdateTimeout;
    return std::min(std::chrono::seconds(*seconds), kLongestUpdateTimeout);
}

} // namespace

TUpdateSettings ReadUpdateSettings(const std::string& configPath) {
    const TIniProfile config = ReadIniProfile(configPath);
    TUpdateSettings settings;
    settings.BaseUrl = ValueOrDefault(config, "BaseUrl", kDefaultUpdateBaseUrl);
    // The one key whose empty value means something: the ping is off.
    std::string counterHost;
    if (config.Find(kUpdateSection, "CounterHost", counterHost))
        settings.CounterHost = counterHost;
    settings.HomePage = ValueOrDefault(config, "HomePage", kDefaultNoticeHomePage);
    settings.PublicKey = ValueOrDefault(config, "PublicKey", kDefaultReleasePublicKey);
    settings.Timeout = TimeoutOf(config);
    return settings;
}

} // namespace glimra
