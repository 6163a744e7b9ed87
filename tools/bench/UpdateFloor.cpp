// The floor under the update run's download: the system's URL download service fetching one
// file with a callback that does nothing, then the SHA-256 of what arrived, timed apart.
//   UpdateFloor URL TARGET_PATH     prints "download MS" and "sha256 MS"
#include <windows.h>
#include <urlmon.h>

#include <chrono>
#include <cstdio>

#include "common/win/Handles.h"
#include "common/win/WideText.h"
#include "platform/ReleaseSignature.h"

namespace {

// Lives on the heap: the service may call it after the download has returned. COM objects end
// through Release, never through a delete of the interface, so its destructor need not be
// virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
class TSilentCallback final : public IBindStatusCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IBindStatusCallback) {
            *object = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

private:
    LONG references_ = 1;
};
#pragma GCC diagnostic pop

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: UpdateFloor URL TARGET_PATH\n", stderr);
        return 2;
    }
    glimra::TComApartment com;
    auto* callback = new TSilentCallback;
    auto start = std::chrono::steady_clock::now();
    const HRESULT result = URLDownloadToFileW(nullptr, argv[1], argv[2], 0, callback);
    const double download = MillisecondsSince(start);
    callback->Release();
    start = std::chrono::steady_clock::now();
    const auto digest = glimra::DigestFile(glimra::WideToUtf8(argv[2]));
    const double hash = MillisecondsSince(start);
    if (FAILED(result) || !digest)
        return 1;
    std::printf("download %.0f\nsha256 %.0f\n", download, hash);
    return 0;
}
