#pragma once
// The one exception type of the project. Handlers never let it cross a window procedure: the
// application-wide guard (platform/ErrorGuard.h) drops it, as the error policy wants.
#include <stdexcept>
#include <string>
#include <utility>

namespace glimra {

class TGlimraError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not a whole number where one is expected.
class TConvertError : public TGlimraError {
public:
    using TGlimraError::TGlimraError;
};

// A file that could not be read, created or written.
class TFileError : public TGlimraError {
public:
    explicit TFileError(const std::string& what, int systemError = 0, std::string path = {})
        : TGlimraError(what), systemError_(systemError), path_(std::move(path)) {}
    // The system's number for what went wrong (GetLastError on Windows, errno elsewhere), so a
    // message to the user can give the system's own words; 0 when there is none.
    int SystemError() const noexcept { return systemError_; }
    // The file it was about, where the thrower knew it.
    const std::string& Path() const noexcept { return path_; }

private:
    int systemError_;
    std::string path_;
};

} // namespace glimra
