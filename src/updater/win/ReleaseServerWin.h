#pragma once
// The update server and the release signature over the network and BCrypt.
#include <chrono>
#include <string>

#include "platform/HttpClient.h"
#include "updater/UpdateRun.h"

namespace glimra {

class TReleaseServerWin : public TReleaseServer {
public:
    // baseUrl ends with "/"; programDirectory without a trailing backslash. Every request may
    // take wholeRequest at most, from its start to its last byte. The window's messages are
    // processed while a request waits, so that it can be closed (which cancels).
    TReleaseServerWin(std::string baseUrl, std::string programDirectory,
                      const THttpTimeouts& timeouts, std::chrono::milliseconds wholeRequest);

    std::string Get(const std::string& name, uint64_t maxBytes) override;
    void Download(const std::string& name, const std::string& folder, int64_t size,
                  TDownloadView& view) override;
    // Makes the request under way, and every later one, fail as soon as its wait turns.
    void Cancel() noexcept { cancelled_ = true; }

private:
    THttpLimits Limits(uint64_t maxBytes) const;
    THttpStream Stream() const;

    std::string baseUrl_;
    std::string programDirectory_;
    THttpTimeouts timeouts_;
    std::chrono::milliseconds wholeRequest_;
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
