#include "settings/win/UsagePing.h"

#include "platform/HttpClient.h"

namespace glimra {

void SendUsagePing(const std::string& url, std::chrono::seconds timeout) {
    THttpTimeouts timeouts;
    timeouts.connect = timeout;
    timeouts.stall = timeout;
    HttpGet(url, timeouts, THttpWait::kPumpMessages);
}

} // namespace glimra
