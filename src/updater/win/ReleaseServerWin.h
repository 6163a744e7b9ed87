#pragma once
// The update server and the release signature over the network and BCrypt.
#include <chrono>
#include <string>

#include "platform/HttpClient.h"
#include "updater/UpdateRun.h"

namespace glimra {

// What a request of the update run for at most bytes may cost: that many bytes, the time-out
// and their time at the floor rate from its start to its last byte (RequestTimeFor), and the
// floor rate over every window of the time-out while the body arrives.
THttpLimits ReleaseRequestLimits(std::chrono::milliseconds timeout, uint64_t bytes);

class TReleaseServerWin : public TReleaseServer {
public:
    // baseUrl ends with "/"; programDirectory without a trailing backslash. Each request is
    // bounded by ReleaseRequestLimits of timeout and its cap or its file's signed size. The
    // window's messages are processed while a request waits, so that it can be closed (which
    // cancels).
    TReleaseServerWin(std::string baseUrl, std::string programDirectory,
                      const THttpTimeouts& timeouts, std::chrono::milliseconds timeout);

    std::string Get(const std::string& name, uint64_t maxBytes) override;
    void Download(const std::string& name, const std::string& folder, int64_t size,
                  TDownloadView& view) override;
    // Makes the request under way, and every later one, fail as soon as its wait turns.
    void Cancel() noexcept { cancelled_ = true; }

private:
    THttpStream Stream() const;

    std::string baseUrl_;
    std::string programDirectory_;
    THttpTimeouts timeouts_;
    std::chrono::milliseconds timeout_;
    bool cancelled_ = false;
};

// Checks with the public key of the settings: base64 of the 65-byte uncompressed point.
class TSignatureCheckWin : public TSignatureCheck {
public:
    explicit TSignatureCheckWin(std::string publicKeyBase64);
    bool Verify(std::string_view message, std::string_view signatureBase64) override;

private:
    std::string publicKeyBase64_;
};

} // namespace glimra
