#pragma once
// The application-wide error policy: every event handler runs inside RunGuarded. An error that
// escapes the handler goes to the one handler the program installed (Ostrel drops it, the
// updater starts Ostrel); the rest of the handler is skipped and the program goes on.
#include <exception>
#include <functional>
#include <utility>

namespace glimra {

using TApplicationErrorHandler = std::function<void(const std::exception* error)>;

inline TApplicationErrorHandler& ApplicationErrorHandler() {
    static TApplicationErrorHandler handler;
    return handler;
}

inline void SetApplicationErrorHandler(TApplicationErrorHandler handler) {
    ApplicationErrorHandler() = std::move(handler);
}

// Reports an escaped error; the handler itself may not throw further.
inline void ReportApplicationError(const std::exception* error) noexcept {
    try {
        if (auto& handler = ApplicationErrorHandler())
            handler(error);
    } catch (...) {
    }
}

// Runs one event handler; returns false when it ended by an error.
template <class F> bool RunGuarded(F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception& error) {
        ReportApplicationError(&error);
    } catch (...) {
        ReportApplicationError(nullptr);
    }
    return false;
}

} // namespace glimra
