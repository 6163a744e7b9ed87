/*
 * Runs the tail of a start: the ping goes out first, and only when it returns without throwing is
 * the notice claimed and shown. The claim is a counter kept as text, reached through two callbacks
 * so that the decision itself touches no file. The overload that takes a path supplies callbacks
 * for the options file.
 */
#include "settings/PostUpdateNotice.h"

#include "common/IniProfile.h"
#include "settings/OptionsStore.h"

namespace glimra {

std::string UsagePingUrl(std::string_view counterHost) {
    return "http://" + std::string(counterHost) + "/bluecount/count.cgi?path=link1254&id=glimra";
}

bool ClaimPostUpdateNotice(std::string_view versionText, const TNoticeCounterRead& read,
                           const TNoticeCounterWrite& write) {
    if (versionText != kNoticeVersion)
        return false;
    // A third claim finds "3" and gives false without writing, so the counter never moves past it.
    const std::string shown = read(kNoticeCounterKey, "1");
    if (shown == "1")
        write(kNoticeCounterKey, "2");
    else if (shown == "2")
        write(kNoticeCounterKey, "3");
    else
        return false;
    return true;
}

bool ClaimPostUpdateNotice(std::string_view versionText, const std::string& optionsPath) {
    return ClaimPostUpdateNotice(
        versionText,
        [&](std::string_view key, std::string_view defaultValue) {
            return ReadIniValue(optionsPath, kOptionSection, key, defaultValue);
        },
        [&](std::string_view key, std::string_view value) {
            WriteIniValue(optionsPath, kOptionSection, key, value);
        });
}

void FinishStartStep(const std::string& counterHost, const TStartStepEnd& steps) {
    // An empty ending callback counts as not ending. It is asked again after the ping, since a
    // claim made during a quit would move the counter with no notice on the screen.
    const auto ending = [&] { return steps.ending && steps.ending(); };
    if (ending())
        return;
    if (!counterHost.empty())
        steps.sendUsagePing(UsagePingUrl(counterHost));
    if (!ending() && steps.claimNotice())
        steps.showNotice();
}

} // namespace glimra
