#include "settings/WebLinks.h"

#include "common/IniProfile.h"
#include "common/Text.h"

namespace glimra {

namespace {
constexpr const char* kWebSection = "web";

std::string ValueOrDefault(const TIniProfile& config, const char* key, const char* fallback) {
    std::string value = config.Read(kWebSection, key, "");
    return value.empty() ? std::string(fallback) : value;
}

std::string_view WithoutPrefixFolded(std::string_view text, std::string_view prefix) {
    if (text.size() >= prefix.size() && EqualsFolded(text.substr(0, prefix.size()), prefix))
        text.remove_prefix(prefix.size());
    return text;
}
} // namespace

TWebLinks ReadWebLinks(const std::string& configPath) {
    const TIniProfile config = ReadIniProfile(configPath);
    TWebLinks links;
    links.HomePage = ValueOrDefault(config, "HomePage", kDefaultHomePage);
    links.VideoGuidePage = ValueOrDefault(config, "VideoGuidePage", kDefaultVideoGuidePage);
    return links;
}

std::string WebLinkCaption(std::string_view address) {
    std::string_view caption = WithoutPrefixFolded(address, "http://");
    if (caption.size() == address.size())
        caption = WithoutPrefixFolded(address, "https://");
    if (!caption.empty() && caption.back() == '/')
        caption.remove_suffix(1);
    return std::string(caption);
}

} // namespace glimra
