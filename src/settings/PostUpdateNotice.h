#pragma once
// The end of the settings start step: the usage ping, which counts the program's starts on the
// maker's web counter, then the notice that tells the user what an update brought. The notice
// belongs to one version and shows on the first two starts of it whose ping went through.
#include <functional>
#include <string>
#include <string_view>

namespace glimra {

inline constexpr const char* kNoticeVersion = "2.7.0";
inline constexpr const char* kNoticeCounterKey = "PopupIncData";
inline constexpr const char* kPostUpdateNoticeTitle = "Glimra 알림이";
inline constexpr const char* kPostUpdateNoticeText =
    "Glimra가 새 기능으로 업데이트 되었습니다. Glimra 홈페이지를 방문하셔서 Glimra의 새로운 "
    "기능을 확인하세요.";

// The counter's address on the host ("name" or "name:port").
std::string UsagePingUrl(std::string_view counterHost);

// One value of the options file's section "option": read with its default, or written (a write
// may throw).
using TNoticeCounterRead =
    std::function<std::string(std::string_view key, std::string_view defaultValue)>;
using TNoticeCounterWrite = std::function<void(std::string_view key, std::string_view value)>;

// Whether this start shows the notice. Only the version text "2.7.0" (exactly) looks at the
// counter at all; its "1" (the default) becomes "2" and "2" becomes "3", each shown; any other
// value shows nothing. The new value is written before this returns true: a notice whose count
// could not be kept would show at every start, so a write that throws goes on to the caller.
bool ClaimPostUpdateNotice(std::string_view versionText, const TNoticeCounterRead& read,
                           const TNoticeCounterWrite& write);
// The same on the options file, through one ReadIniValue or WriteIniValue per value.
bool ClaimPostUpdateNotice(std::string_view versionText, const std::string& optionsPath);

struct TStartStepEnd {
    std::function<void(const std::string& url)> sendUsagePing; // throws when it fails
    std::function<bool()> claimNotice;
    std::function<void()> showNotice;
    // Whether the program is ending (a quit was asked for, perhaps while the ping waited).
    std::function<bool()> ending;
};

// The ping (none when the counter host is empty), then the notice. A ping that fails throws on
// to the caller and the notice waits for a start whose ping goes through. A program that is
// ending sends no ping, and claims no notice that it would never show.
void FinishStartStep(const std::string& counterHost, const TStartStepEnd& steps);

} // namespace glimra
