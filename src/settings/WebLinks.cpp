/*
 * Reads the addresses behind the link labels, shortens an address for display, and words the
 * message for a typed address that will not be opened. Both addresses come from one reading of the
 * profile.
 */
#include "settings/WebLinks.h"

#include "common/IniProfile.h"
#include "common/WebAddress.h"
#include "common/Text.h"

namespace glimra {

namespace {
constexpr const char* kWebSection = "web";

std::string ValueOrDefault(const TIniProfile& config, const char* key, const char* fallback) {
    // With an empty default, a missing key looks like an empty value, so one test covers both.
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

std::optional<std::string> RefusedWebAddressMessage(std::string_view typed) {
    // Trimmed first, so that an entry of blanks counts as empty and gives no message.
    const std::string address = TrimControl(typed);
    if (address.empty() || WebAddressToOpen(address))
        return std::nullopt;
    return "입력하신 웹사이트 주소는 열 수 없습니다.\r\n\r\n주소: " + address +
           "\r\n\r\n창을 감출 때 이 주소로 이동하지 않습니다. http:// 나 https:// 로 시작하는 "
           "주소, 또는 naver.com 처럼 점이 들어간 주소를 입력해 주세요.";
}

} // namespace glimra
