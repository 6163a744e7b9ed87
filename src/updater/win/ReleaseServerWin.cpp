/*
 * Fetches the release's texts into memory and its files onto the disk, and checks signatures. Both
 * kinds of request refuse to begin once cancelled, hand the same flag to the running transfer, and
 * get limits worked out from the time-out and a byte count. Window messages are processed while a
 * request waits, which is how closing the window can reach Cancel in the middle of one. A
 * downloaded file stays on disk only if exactly the expected number of bytes came and were
 * flushed.
 */
#include "updater/win/ReleaseServerWin.h"

#include <windows.h>

#include "common/Errors.h"
#include "common/WebAddress.h"
#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "common/win/WriteAll.h"
#include "platform/ReleaseSignature.h"
#include "platform/SystemError.h"
#include "updater/Sha256.h"

namespace glimra {
namespace {

// A fast line brings thousands of pieces a second; the bars need a few hundred at most.
constexpr auto kReportInterval = std::chrono::milliseconds(4);

// The default argument is evaluated at the call, so it takes the last error there; a caller that
// already holds an error code passes it instead.
[[noreturn]] void ThrowWriteError(const std::string& what, const std::string& path,
                                  DWORD error = GetLastError()) {
    throw TFileError(WithSystemError(what + " " + path, error), static_cast<int>(error), path);
}

// The file a download writes, removed again unless the download is kept.
class TDownloadFile {
public:
    // Truncates a leftover of the same name, and shares the file with nobody while it is being
    // written.
    explicit TDownloadFile(std::string path)
        : path_(std::move(path)), wide_(Utf8ToWide(path_)),
          file_(CreateFileW(wide_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
        // Throwing from the constructor means the destructor does not run, so a file that could
        // not be opened is not deleted either.
        if (!file_)
            ThrowWriteError("cannot create", path_);
    }
    ~TDownloadFile() {
        // The handle must go first: it was opened without sharing, so the delete below would fail
        // while it is open.
        file_.reset();
        if (!kept_)
            DeleteFileW(wide_.c_str());
    }
    TDownloadFile(const TDownloadFile&) = delete;
    TDownloadFile& operator=(const TDownloadFile&) = delete;

    void Write(std::string_view piece) {
        if (const DWORD error = WriteAll(file_.get(), piece))
            ThrowWriteError("cannot write", path_, error);
    }
    // The mark is set only after a successful flush; if the flush fails, the destructor still
    // removes the file.
    void Keep() {
        if (!FlushFileBuffers(file_.get()))
            ThrowWriteError("cannot write", path_);
        kept_ = true;
    }

private:
    // The order of these members matters: wide_ is initialised from path_, and file_ from wide_.
    std::string path_;
    std::wstring wide_;
    TKernelHandle file_;
    bool kept_ = false;
};

} // namespace

THttpLimits ReleaseRequestLimits(std::chrono::milliseconds timeout, uint64_t bytes) {
    THttpLimits limits;
    limits.maxBytes = bytes;
    limits.whole = RequestTimeFor(timeout, bytes);
    limits.floorBytesPerSecond = kFloorBytesPerSecond;
    limits.floorWindow = timeout;
    return limits;
}

TReleaseServerWin::TReleaseServerWin(std::string baseUrl, std::string programDirectory,
                                     const THttpTimeouts& timeouts,
                                     std::chrono::milliseconds timeout)
    : baseUrl_(std::move(baseUrl)), programDirectory_(std::move(programDirectory)),
      timeouts_(timeouts), timeout_(timeout) {}

THttpStream TReleaseServerWin::Stream() const {
    THttpStream stream;
    // Reads the flag anew at each call, so a Cancel during the transfer is seen. The stream must
    // not outlive this object.
    stream.cancelled = [this] { return cancelled_; };
    return stream;
}

std::string TReleaseServerWin::Get(const std::string& name, uint64_t maxBytes) {
    if (cancelled_)
        throw TGlimraError("GET " + name + ": cancelled");
    std::string body;
    THttpStream stream = Stream();
    stream.sink = [&body](std::string_view piece) { body.append(piece); };
    HttpGetInto(baseUrl_ + name, timeouts_, THttpWait::kPumpMessages,
                ReleaseRequestLimits(timeout_, maxBytes), stream);
    return body;
}

void TReleaseServerWin::Download(const std::string& name, const std::string& folder, int64_t size,
                                 TDownloadView& view) {
    // Checked before the file is created, so a cancelled run leaves an existing file of that name
    // untouched.
    if (cancelled_)
        throw TGlimraError("GET " + name + ": cancelled");
    TDownloadFile file(programDirectory_ + "\\" + folder + "\\" + ExtractUrlFileName(name));
    int64_t received = 0;
    // Set back by one interval so that the first piece is reported at once.
    auto lastReport = std::chrono::steady_clock::now() - kReportInterval;
    THttpStream stream = Stream();
    stream.sink = [&](std::string_view piece) {
        file.Write(piece);
        received += static_cast<int64_t>(piece.size());
        const auto now = std::chrono::steady_clock::now();
        // Pieces at 0, 1, 2 and 5 ms are reported at 0 and 5. The piece that completes the size is
        // reported whatever the time, so the bar reaches its end.
        if (now - lastReport >= kReportInterval || received == size) {
            lastReport = now;
            view.FileProgress(received);
        }
    };
    // A negative size would convert to a huge cap: -1 would allow 18446744073709551615 bytes. It
    // becomes 0 instead.
    const uint64_t limit = size < 0 ? 0 : static_cast<uint64_t>(size);
    HttpGetInto(baseUrl_ + name, timeouts_, THttpWait::kPumpMessages,
                ReleaseRequestLimits(timeout_, limit), stream);
    // The cap only bounds a body from above; this catches a short one. With 990 of 1000 bytes it
    // throws before Keep, and the partial file is deleted.
    if (received != size)
        throw TGlimraError("GET " + name + ": " + std::to_string(received) + " bytes, " +
                           std::to_string(size) + " expected");
    file.Keep();
}

TSignatureCheckWin::TSignatureCheckWin(std::string publicKeyBase64)
    : publicKeyBase64_(std::move(publicKeyBase64)) {}

bool TSignatureCheckWin::Verify(std::string_view message, std::string_view signatureBase64) {
    const auto key = DecodeBase64(publicKeyBase64_);
    const auto signature = DecodeBase64(signatureBase64);
    // Text that is not valid base64, in the key or the signature, makes the check fail rather than
    // throw; both are tested before they are dereferenced.
    return key && signature && VerifyEcdsaP256(*key, message, *signature);
}

} // namespace glimra
