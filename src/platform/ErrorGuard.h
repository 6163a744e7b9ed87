#pragma once
// The application-wide error policy: every event handler runs inside RunGuarded. An error that
// escapes the handler goes to the one handler the program body installed (Ostrel drops it and
// notes it in its log, the updater starts Ostrel); the rest of the handler is skipped and the
// program goes on.
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace glimra {

// error is null for something thrown that is no std::exception; where names the handler.
using TApplicationErrorHandler =
    std::function<void(const std::exception* error, const std::string& where)>;

inline TApplicationErrorHandler& ApplicationErrorHandler() {
    static TApplicationErrorHandler handler;
    return handler;
}

inline void SetApplicationErrorHandler(TApplicationErrorHandler handler) {
    ApplicationErrorHandler() = std::move(handler);
}

// Reports an escaped error; the handler itself may not throw further.
template <class Where>
void ReportApplicationError(const std::exception* error, Where&& describeWhere) noexcept {
    try {
        if (auto& handler = ApplicationErrorHandler())
            handler(error, describeWhere());
    } catch (...) {
    }
}

// Runs one event handler; returns false when it ended by an error. describeWhere is asked only
// when there is an error to report.
template <class F, class Where> bool RunGuarded(F&& handler, Where&& describeWhere) noexcept {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception& error) {
        ReportApplicationError(&error, describeWhere);
    } catch (...) {
        ReportApplicationError(nullptr, describeWhere);
    }
    return false;
}

} // namespace glimra
