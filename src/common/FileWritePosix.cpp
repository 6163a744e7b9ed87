// Crash-safe replacement on the native build: write, fsync, rename over the target.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/Errors.h"
#include "common/FileIO.h"

namespace glimra {
namespace {

class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    ~TFileDescriptor() { Close(); }
    int get() const noexcept { return fd_; }
    bool Close() noexcept {
        const bool ok = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

// target is the file being written; attempted the one the failed call was about, when that was
// the temporary copy.
[[noreturn]] void Fail(const std::string& what, const std::string& target,
                       const std::string& attempted = {}) {
    const int error = errno;
    const std::string& named = attempted.empty() ? target : attempted;
    throw TFileError(what + " '" + named + "': " + std::strerror(error), error, target);
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot write", path);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + ".tmp";
    TFileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0)
        Fail("cannot create", path, temporary);
    try {
        WriteAll(file.get(), bytes, temporary);
        if (::fsync(file.get()) != 0 || !file.Close())
            Fail("cannot flush", path, temporary);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            Fail("cannot replace", path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

} // namespace glimra
