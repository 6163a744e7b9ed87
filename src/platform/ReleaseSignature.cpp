#include "platform/ReleaseSignature.h"

#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <cstring>
#include <vector>

#include "common/win/Handles.h"
#include "common/win/WideText.h"

namespace glimra {
namespace {

constexpr size_t CoordinateSize = 32; // one coordinate of a P-256 point, and r and s each
constexpr size_t PointSize = 1 + 2 * CoordinateSize;
constexpr size_t SignatureSize = 2 * CoordinateSize;
constexpr size_t DigestSize = 32;
// Large reads keep a 50 MB download's check short; the buffer lives only during the check.
constexpr DWORD ReadChunk = 1 << 20;

using TDigest = std::array<unsigned char, DigestSize>;

// One SHA-256 provider for the process: opening one is far dearer than hashing a small file.
BCRYPT_ALG_HANDLE Sha256Provider() {
    static const TBCryptAlgorithm provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!BCRYPT_SUCCESS(
                BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            handle = nullptr;
        return TBCryptAlgorithm(handle);
    }();
    return provider.get();
}

class THasher {
public:
    THasher() {
        BCRYPT_HASH_HANDLE handle = nullptr;
        if (BCRYPT_ALG_HANDLE provider = Sha256Provider();
            provider &&
            BCRYPT_SUCCESS(BCryptCreateHash(provider, &handle, nullptr, 0, nullptr, 0, 0)))
            hash_.reset(handle);
    }
    explicit operator bool() const noexcept { return static_cast<bool>(hash_); }

    bool Add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        while (size > 0) {
            const ULONG piece = size > ReadChunk ? ReadChunk : static_cast<ULONG>(size);
            if (!BCRYPT_SUCCESS(BCryptHashData(hash_.get(), const_cast<PUCHAR>(bytes), piece, 0)))
                return false;
            bytes += piece;
            size -= piece;
        }
        return true;
    }

    bool Finish(TDigest& digest) {
        return BCRYPT_SUCCESS(
            BCryptFinishHash(hash_.get(), digest.data(), static_cast<ULONG>(digest.size()), 0));
    }

private:
    TBCryptHash hash_;
};

std::string LowerHex(const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

// BCrypt's public key blob: its header, then X and Y, from the uncompressed point 04 || X || Y.
std::vector<unsigned char> PublicKeyBlob(std::string_view point) {
    std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 2 * CoordinateSize);
    BCRYPT_ECCKEY_BLOB header{};
    header.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
    header.cbKey = CoordinateSize;
    std::memcpy(blob.data(), &header, sizeof(header));
    std::memcpy(blob.data() + sizeof(header), point.data() + 1, 2 * CoordinateSize);
    return blob;
}

} // namespace

bool VerifyEcdsaP256(std::string_view publicKey, std::string_view message,
                     std::string_view signature) {
    if (publicKey.size() != PointSize || publicKey[0] != '\x04' ||
        signature.size() != SignatureSize)
        return false;
    TDigest digest{};
    THasher hasher;
    if (!hasher || !hasher.Add(message.data(), message.size()) || !hasher.Finish(digest))
        return false;

    BCRYPT_ALG_HANDLE algorithmHandle = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&algorithmHandle, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)))
        return false;
    const TBCryptAlgorithm algorithm(algorithmHandle);

    std::vector<unsigned char> blob = PublicKeyBlob(publicKey);
    BCRYPT_KEY_HANDLE keyHandle = nullptr;
    // A point that is not on the curve is refused here.
    if (!BCRYPT_SUCCESS(BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB,
                                            &keyHandle, blob.data(),
                                            static_cast<ULONG>(blob.size()), 0)))
        return false;
    const TBCryptKey key(keyHandle);

    std::array<unsigned char, SignatureSize> rs{};
    std::memcpy(rs.data(), signature.data(), rs.size());
    return BCRYPT_SUCCESS(BCryptVerifySignature(key.get(), nullptr, digest.data(),
                                                static_cast<ULONG>(digest.size()), rs.data(),
                                                static_cast<ULONG>(rs.size()), 0));
}

std::optional<TFileDigest> DigestFile(const std::string& path) {
    const TKernelHandle file(CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                                         nullptr));
    if (!file)
        return std::nullopt;
    THasher hasher;
    if (!hasher)
        return std::nullopt;
    std::vector<unsigned char> buffer(ReadChunk);
    TFileDigest result;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data(), ReadChunk, &got, nullptr))
            return std::nullopt;
        if (got == 0)
            break;
        if (!hasher.Add(buffer.data(), got))
            return std::nullopt;
        result.size += got;
    }
    TDigest digest{};
    if (!hasher.Finish(digest))
        return std::nullopt;
    result.sha256 = LowerHex(digest.data(), digest.size());
    return result;
}

} // namespace glimra
