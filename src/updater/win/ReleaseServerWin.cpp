#include "updater/win/ReleaseServerWin.h"

#include "platform/ReleaseSignature.h"
#include "platform/URLDownloads.h"
#include "updater/Sha256.h"

namespace glimra {

TReleaseServerWin::TReleaseServerWin(std::string baseUrl, std::string programDirectory,
                                     HWND progressWindow, const THttpTimeouts& timeouts)
    : baseUrl_(std::move(baseUrl)), programDirectory_(std::move(programDirectory)),
      progressWindow_(progressWindow), timeouts_(timeouts) {}

std::optional<std::string> TReleaseServerWin::Get(const std::string& name) {
    if (cancelled_)
        return std::nullopt;
    try {
        return HttpGet(baseUrl_ + name, timeouts_, THttpWait::kBlock);
    } catch (const THttpError&) {
        return std::nullopt;
    }
}

bool TReleaseServerWin::Download(const std::string& name, const std::string& folder) {
    if (cancelled_)
        return false;
    TURLDownload download(progressWindow_, timeouts_.stall);
    download.URL = baseUrl_ + name;
    // A close of the window while this download runs (its messages are processed inside it)
    // cancels it through the flag the object looks at on every report.
    downloadCancelled_ = &download.Cancelled;
    const bool ok = download.Download(programDirectory_ + "\\" + folder + "\\");
    downloadCancelled_ = nullptr;
    return ok && !cancelled_;
}

TSignatureCheckWin::TSignatureCheckWin(std::string publicKeyBase64)
    : publicKeyBase64_(std::move(publicKeyBase64)) {}

bool TSignatureCheckWin::Verify(std::string_view message, std::string_view signatureBase64) {
    const auto key = DecodeBase64(publicKeyBase64_);
    const auto signature = DecodeBase64(signatureBase64);
    return key && signature && VerifyEcdsaP256(*key, message, *signature);
}

} // namespace glimra
