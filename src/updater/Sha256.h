#pragma once
// SHA-256, for checking what was downloaded against the signed manifest.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimra {

class TSha256 {
public:
    TSha256();
    void Add(const void* data, size_t size);
    // The digest; the object is spent afterwards.
    std::array<uint8_t, 32> Finish();

private:
    void Block(const uint8_t* block);
    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};

std::array<uint8_t, 32> Sha256Of(std::string_view bytes);
// Lower-case hex, two digits per byte.
std::string HexOf(const uint8_t* bytes, size_t size);
std::string Sha256HexOf(std::string_view bytes);

// Standard base64 with padding. Trailing CR, LF, spaces and tabs are skipped (a ".sig" file may
// end with a line break); nothing on any other character outside the alphabet, a length that is
// not a multiple of four, or padding bits that are not zero.
std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

} // namespace glimra
