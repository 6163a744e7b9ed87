#pragma once
// One small move-only holder per kind of handle. Each frees its handle with the one function
// that fits it, so no handle outlives the object that opened it.
#include <utility>
// Before <windows.h>: built without WIN32_LEAN_AND_MEAN, that brings the old Winsock 1 header.
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>
#include <commctrl.h>
#include <objbase.h>
// WinINet, not WinHTTP: the two headers cannot share a source file, and this header goes
// everywhere.
#include <wininet.h>

namespace glimra {

template <class Handle, class Traits> class THandleHolder {
public:
    THandleHolder() noexcept = default;
    explicit THandleHolder(Handle handle) noexcept : handle_(handle) {}
    THandleHolder(THandleHolder&& other) noexcept : handle_(other.release()) {}
    THandleHolder& operator=(THandleHolder&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    THandleHolder(const THandleHolder&) = delete;
    THandleHolder& operator=(const THandleHolder&) = delete;
    ~THandleHolder() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return Traits::IsValid(handle_); }
    Handle release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
    void reset(Handle handle = Traits::Invalid()) noexcept {
        if (Traits::IsValid(handle_))
            Traits::Close(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = Traits::Invalid();
};

// Kernel objects: a null handle and INVALID_HANDLE_VALUE both mean "none".
struct TKernelHandleTraits {
    static HANDLE Invalid() noexcept { return nullptr; }
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { CloseHandle(h); }
};
using TKernelHandle = THandleHolder<HANDLE, TKernelHandleTraits>;

template <class H, auto CloseFn> struct TNullInvalidTraits {
    static H Invalid() noexcept { return nullptr; }
    static bool IsValid(H h) noexcept { return h != nullptr; }
    static void Close(H h) noexcept { CloseFn(h); }
};

using TIconHolder = THandleHolder<HICON, TNullInvalidTraits<HICON, &DestroyIcon>>;
using TMenuHolder = THandleHolder<HMENU, TNullInvalidTraits<HMENU, &DestroyMenu>>;
using TWinEventHookHolder =
    THandleHolder<HWINEVENTHOOK, TNullInvalidTraits<HWINEVENTHOOK, &UnhookWinEvent>>;
// A registry key this program opened; never one of the predefined roots (HKEY_LOCAL_MACHINE ...).
using TRegKeyHolder = THandleHolder<HKEY, TNullInvalidTraits<HKEY, &RegCloseKey>>;
using TImageListHolder =
    THandleHolder<HIMAGELIST, TNullInvalidTraits<HIMAGELIST, &ImageList_Destroy>>;
// A memory device context of our own (CreateCompatibleDC); a window's DC goes back by ReleaseDC.
using TMemoryDcHolder = THandleHolder<HDC, TNullInvalidTraits<HDC, &DeleteDC>>;
// Pens, brushes, fonts and bitmaps all go by DeleteObject, once no device context holds them.
template <class H> using TGdiObjectHolder = THandleHolder<H, TNullInvalidTraits<H, &DeleteObject>>;
using TFontHolder = TGdiObjectHolder<HFONT>;
using TBitmapHolder = TGdiObjectHolder<HBITMAP>;
using TPenHolder = TGdiObjectHolder<HPEN>;
using TBrushHolder = TGdiObjectHolder<HBRUSH>;

// WinINet handles of every level (session, connection, request) go by InternetCloseHandle.
using TInternetHandle =
    THandleHolder<HINTERNET, TNullInvalidTraits<HINTERNET, &InternetCloseHandle>>;

// A socket; closesocket also ends its WSAAsyncSelect registration. Only a program that uses
// a holder links Winsock (ws2_32).
struct TSocketTraits {
    static SOCKET Invalid() noexcept { return INVALID_SOCKET; }
    static bool IsValid(SOCKET s) noexcept { return s != INVALID_SOCKET; }
    static void Close(SOCKET s) noexcept { closesocket(s); }
};
using TSocketHolder = THandleHolder<SOCKET, TSocketTraits>;

// Winsock for the life of the object. The system counts start-ups, so every user of sockets
// holds one of its own; balanced only when the start succeeded.
class TWinsockStartup {
public:
    TWinsockStartup() noexcept {
        WSADATA data{};
        ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    TWinsockStartup(const TWinsockStartup&) = delete;
    TWinsockStartup& operator=(const TWinsockStartup&) = delete;
    ~TWinsockStartup() {
        if (ok_)
            WSACleanup();
    }
    bool Started() const noexcept { return ok_; }

private:
    bool ok_ = false;
};

// BCrypt's handles are all void pointers; each kind has its own closing call, and the holders
// are distinct types through their traits.
inline void CloseBCryptAlgorithm(BCRYPT_ALG_HANDLE h) noexcept {
    BCryptCloseAlgorithmProvider(h, 0);
}
using TBCryptAlgorithm =
    THandleHolder<BCRYPT_ALG_HANDLE, TNullInvalidTraits<BCRYPT_ALG_HANDLE, &CloseBCryptAlgorithm>>;
using TBCryptKey =
    THandleHolder<BCRYPT_KEY_HANDLE, TNullInvalidTraits<BCRYPT_KEY_HANDLE, &BCryptDestroyKey>>;
using TBCryptHash =
    THandleHolder<BCRYPT_HASH_HANDLE, TNullInvalidTraits<BCRYPT_HASH_HANDLE, &BCryptDestroyHash>>;

// Selects a GDI object into a device context for one scope and puts the previous one back, so
// the object is free again before its holder deletes it.
class TSelection {
public:
    TSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;
    ~TSelection() { SelectObject(dc_, previous_); }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A COM interface pointer that releases its reference when it goes.
template <class I> class TComPtr {
public:
    TComPtr() noexcept = default;
    TComPtr(TComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    TComPtr& operator=(TComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    ~TComPtr() { reset(); }

    // Holds p with a reference of its own, such as an interface a callback was handed.
    static TComPtr Share(I* p) noexcept {
        TComPtr held;
        if (p) {
            p->AddRef();
            held.p_ = p;
        }
        return held;
    }

    I* get() const noexcept { return p_; }
    I* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // For the out-parameter of a creating call; drops what was held.
    I** put() noexcept {
        reset();
        return &p_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
    void reset() noexcept {
        if (p_)
            std::exchange(p_, nullptr)->Release();
    }

private:
    I* p_ = nullptr;
};

// COM for the life of the object on this thread; balanced only when the start succeeded.
class TComApartment {
public:
    TComApartment() noexcept : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;
    ~TComApartment() {
        if (ok_)
            CoUninitialize();
    }

private:
    bool ok_;
};

} // namespace glimra
