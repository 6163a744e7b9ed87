#pragma once
// The usage ping: one GET of the maker's counter page at every start, so that starts of the
// program are counted there. The answer is not used.
#include <chrono>
#include <string>

namespace glimra {

// Waits for the answer while the thread's window messages go on being processed: the tray
// icon, the timers and the other windows keep working. Throws THttpError when the request fails
// (no connection, a name that does not resolve, a status of 400 or above, a time-out).
void SendUsagePing(const std::string& url, std::chrono::seconds timeout);

} // namespace glimra
