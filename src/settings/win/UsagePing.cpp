#include "settings/win/UsagePing.h"

#include "platform/HttpClient.h"

namespace glimra {

// The answer is not kept: only that it came matters.
void SendUsagePing(const std::string& url, std::chrono::seconds timeout,
                   const std::function<bool()>& cancelled) {
    THttpTimeouts timeouts;
    timeouts.connect = timeout;
    timeouts.stall = timeout;
    HttpGetInto(url, timeouts, THttpWait::kPumpMessages, {}, {[](std::string_view) {}, cancelled});
}

} // namespace glimra
