#include "common/WebAddress.h"

#include "common/Text.h"

namespace glimra {

namespace {
bool StartsFolded(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsFolded(text.substr(0, prefix.size()), prefix);
}

bool BreaksCommandLine(unsigned char c) {
    return c <= 0x20 || c == '"' || c == 0x7f;
}

std::string PercentEncodeBreaks(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(address.size());
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (BreaksCommandLine(byte)) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0f];
        } else {
            encoded += c;
        }
    }
    return encoded;
}
} // namespace

std::optional<std::string> WebAddressToOpen(std::string_view typed) {
    const std::string address = TrimControl(typed);
    if (StartsFolded(address, "http://") || StartsFolded(address, "https://"))
        return PercentEncodeBreaks(address);
    if (StartsFolded(address, "www."))
        return "http://" + PercentEncodeBreaks(address);
    return std::nullopt;
}

std::string ExtractUrlFileName(std::string_view url) {
    const size_t last = url.find_last_of("&/=\\");
    return std::string(last == std::string_view::npos ? url : url.substr(last + 1));
}

} // namespace glimra
