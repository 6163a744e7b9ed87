#pragma once
// ECDSA P-256 signature check and SHA-256 of files through the system's BCrypt.
#include <optional>
#include <string>
#include <string_view>

namespace glimra {

// publicKey: the 65-byte uncompressed point (0x04 || X || Y); signature: 64 bytes r || s, over
// the SHA-256 of the message. False for a key or signature of the wrong form.
bool VerifyEcdsaP256(std::string_view publicKey, std::string_view message,
                     std::string_view signature);

struct TFileDigest {
    long long size = 0;
    std::string sha256; // lower-case hex
};
// Reads the file once; nothing when it cannot be opened or read. Path is UTF-8.
std::optional<TFileDigest> DigestFile(const std::string& path);

} // namespace glimra
