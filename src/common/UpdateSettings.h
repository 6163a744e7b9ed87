#pragma once
// Where the update server, the usage counter and the maker's home page are: section "update" of
// "Config.ini" beside the programs, so that a machine can be pointed at another server by hand
// without a new build. Both programs read it; the updater for the server and the key that
// signs its releases, Ostrel for the counter and the home page of its update notice.
#include <chrono>
#include <string>

namespace glimra {

inline constexpr const char* kUpdateSection = "update";
inline constexpr const char* kDefaultUpdateBaseUrl = "http://www.glimra.co.kr/update/glimra/";
inline constexpr const char* kDefaultCounterHost = "www.glimra.co.kr";
inline constexpr const char* kDefaultNoticeHomePage = "http://www.glimra.co.kr";
// Base64 of the 65-byte uncompressed P-256 point of the maker's release key: only manifests
// signed with its private half are installed. The private half never enters this tree.
inline constexpr const char* kDefaultReleasePublicKey =
    "BEK9xTSoIQKjw+m+cPjKL+mCLGHtGCEv7ddRRcbuUQvVHxKyYONTS3UxI6Tx2i5W3QIEDVu0uUvzhWwAQLcBdVU=";
inline constexpr std::chrono::seconds kDefaultUpdateTimeout{30};
// A larger value would only let a dead server hold a start for longer.
inline constexpr std::chrono::seconds kLongestUpdateTimeout{3600};

struct TUpdateSettings {
    std::string BaseUrl = kDefaultUpdateBaseUrl;
    // Host, optionally with ":port"; empty turns the usage ping off.
    std::string CounterHost = kDefaultCounterHost;
    std::string HomePage = kDefaultNoticeHomePage;
    std::string PublicKey = kDefaultReleasePublicKey;
    // How long a connection may take to open, and how long an answer may stall.
    std::chrono::seconds Timeout = kDefaultUpdateTimeout;
};

// Keys BaseUrl, CounterHost, HomePage, PublicKey and TimeoutSeconds. A missing file or key, or
// an empty value, gives the default; except CounterHost, which present but empty means that no
// usage ping is sent. A time-out that is no whole number of seconds above zero gives the
// default; one above an hour is cut to an hour. Never throws.
TUpdateSettings ReadUpdateSettings(const std::string& configPath);

} // namespace glimra
