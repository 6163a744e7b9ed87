#pragma once
// The usage ping: one GET of the maker's counter page at every start, so that starts of the
// program are counted there. The answer is not used.
#include <chrono>
#include <functional>
#include <string>

namespace glimra {

// Waits for the answer while the thread's window messages go on being processed: the tray
// icon, the timers and the other windows keep working. cancelled is asked after each turn of
// those messages; true ends the wait at once. Throws THttpError when the request fails (no
// connection, a name that does not resolve, a status of 400 or above, a time-out, a cancel).
void SendUsagePing(const std::string& url, std::chrono::seconds timeout,
                   const std::function<bool()>& cancelled = {});

} // namespace glimra
