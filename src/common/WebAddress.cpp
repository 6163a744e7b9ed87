/*
 * Decides whether typed text is a web address and prepares it for the shell, and cuts URLs down to
 * a file name or a loggable form. WebAddressToOpen trims first, then tests the prefixes and the
 * bare host form, and percent-encodes last, so the tests see the text as typed.
 */
#include "common/WebAddress.h"

#include <algorithm>

#include "common/Text.h"

namespace glimra {

namespace {
bool StartsFolded(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsFolded(text.substr(0, prefix.size()), prefix);
}

bool BreaksCommandLine(unsigned char c) {
    // The parameter is unsigned so that bytes of 0x80 and above, as in UTF-8 text, do not count as
    // negative and fall under 0x20.
    return c <= 0x20 || c == '"' || c == 0x7f;
}

std::string PercentEncodeBreaks(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(address.size());
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // A blank, 0x20, becomes "%20" and a double quote, 0x22, "%22". A "%" is left alone, so an
        // address that is already encoded is not encoded twice.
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
bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Labels of letters, digits and "-" joined by single dots, at least two of them.
bool IsDottedHostName(std::string_view host) {
    size_t labels = 0;
    size_t start = 0;
    // The bound includes host.size() so that an empty host or a trailing dot still yields an empty
    // label and fails: for "a." the second round starts at 2, the size, and finds nothing.
    while (start <= host.size()) {
        const size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || !std::all_of(label.begin(), label.end(), IsHostCharacter))
            return false;
        ++labels;
        start = dot + 1;
    }
    return labels >= 2;
}

bool IsPort(std::string_view port) {
    return !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), IsDigit);
}

// "naver.com", "example.co.kr:8080/page": a host name with a dot, then perhaps a port, then
// perhaps a path. Earlier versions opened such an address as it was typed.
bool IsBareHostAddress(std::string_view address) {
    // The path is cut off first, so a colon or odd character after the first "/" cannot spoil the
    // host test.
    const size_t pathStart = std::min(address.find('/'), address.size());
    const std::string_view hostAndPort = address.substr(0, pathStart);
    const size_t colon = hostAndPort.find(':');
    if (colon != std::string_view::npos && !IsPort(hostAndPort.substr(colon + 1)))
        return false;
    return IsDottedHostName(hostAndPort.substr(0, colon));
}
} // namespace

std::optional<std::string> WebAddressToOpen(std::string_view typed) {
    const std::string address = TrimControl(typed);
    if (StartsFolded(address, "http://") || StartsFolded(address, "https://"))
        return PercentEncodeBreaks(address);
    if (StartsFolded(address, "www.") || IsBareHostAddress(address))
        return "http://" + PercentEncodeBreaks(address);
    return std::nullopt;
}

std::string ExtractUrlFileName(std::string_view url) {
    const size_t last = url.find_last_of("&/=\\");
    return std::string(last == std::string_view::npos ? url : url.substr(last + 1));
}

std::string AddressForLog(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return std::string(url);
    const size_t hostStart = scheme + 3;
    const size_t hostEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
    const size_t at = url.substr(0, hostEnd).rfind('@');
    if (at == std::string_view::npos || at < hostStart)
        return std::string(url);
    return std::string(url.substr(0, hostStart)) + "***" + std::string(url.substr(at));
}

} // namespace glimra
