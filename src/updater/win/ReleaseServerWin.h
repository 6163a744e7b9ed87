#pragma once
// The update server and the release signature over the network and BCrypt.
#include <chrono>
#include <string>
#include <windows.h>

#include "platform/HttpClient.h"
#include "updater/UpdateRun.h"

namespace glimra {

class TReleaseServerWin : public TReleaseServer {
public:
    // baseUrl ends with "/"; programDirectory without a trailing backslash; the download
    // object reports its progress to progressWindow.
    TReleaseServerWin(std::string baseUrl, std::string programDirectory, HWND progressWindow,
                      const THttpTimeouts& timeouts);

    std::optional<std::string> Get(const std::string& name) override;
    bool Download(const std::string& name, const std::string& folder) override;
    // Makes the download under way, and every later one, fail at once.
    void Cancel() {
        cancelled_ = true;
        if (downloadCancelled_)
            *downloadCancelled_ = true;
    }

private:
    std::string baseUrl_;
    std::string programDirectory_;
    HWND progressWindow_;
    THttpTimeouts timeouts_;
    bool cancelled_ = false;
    bool* downloadCancelled_ = nullptr;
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
