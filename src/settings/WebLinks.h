#pragma once
// The maker's web pages that the link labels open. They are a setting in "Config.ini" beside the
// executable, so a new web server needs no new build.
#include <optional>
#include <string>
#include <string_view>

namespace glimra {

inline constexpr const char* kDefaultHomePage = "http://www.glimra.co.kr";
inline constexpr const char* kDefaultVideoGuidePage = "http://www.glimra.co.kr/pg_glimra_play.htm";

struct TWebLinks {
    std::string HomePage = kDefaultHomePage;
    std::string VideoGuidePage = kDefaultVideoGuidePage;
};

// Keys HomePage and VideoGuidePage of section "web". A missing file or key, or an empty value,
// gives the default: a label must never lead nowhere.
TWebLinks ReadWebLinks(const std::string& configPath);

// What a link label shows for an address: without "http://" or "https://" in front and without
// one slash at the end, as in "www.glimra.co.kr".
std::string WebLinkCaption(std::string_view address);

// What the settings window tells the user about an address typed for the hide action that will
// not be opened; nothing for an address that will be, or for an empty one.
std::optional<std::string> RefusedWebAddressMessage(std::string_view typed);

} // namespace glimra
