#include "common/Utf16.h"

namespace glimra {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t c) {
    auto put = [&out](char32_t bits) { out += static_cast<char>(bits); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

void AppendUnit(std::string& out, char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

void AppendUtf16Le(std::string& out, char32_t c) {
    if (c < 0x10000) {
        AppendUnit(out, c);
        return;
    }
    c -= 0x10000;
    AppendUnit(out, 0xD800 + (c >> 10));
    AppendUnit(out, 0xDC00 + (c & 0x3FF));
}

struct TUtf8Lead {
    size_t trailBytes;
    char32_t bits;
    char32_t smallest; // anything below is an overlong form
};

bool LeadOf(unsigned char lead, TUtf8Lead& info) {
    if (lead >= 0xC2 && lead <= 0xDF)
        info = {1, lead & 0x1Fu, 0x80};
    else if (lead >= 0xE0 && lead <= 0xEF)
        info = {2, lead & 0x0Fu, 0x800};
    else if (lead >= 0xF0 && lead <= 0xF4)
        info = {3, lead & 0x07u, 0x10000};
    else
        return false;
    return true;
}

// The character at text[at]; moves at past it. A broken sequence gives U+FFFD and ends before
// the first byte that does not continue it.
char32_t NextUtf8(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    TUtf8Lead info;
    if (!LeadOf(lead, info))
        return kReplacement;
    char32_t c = info.bits;
    for (size_t i = 0; i < info.trailBytes; ++i) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return kReplacement;
        c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return c < info.smallest || c > 0x10FFFF || IsSurrogate(c) ? kReplacement : c;
}

char32_t UnitAt(std::string_view bytes, size_t unit) {
    return static_cast<unsigned char>(bytes[2 * unit]) |
           static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * unit + 1])) << 8;
}

// The character at unit `at`; moves at past it. A surrogate without its partner gives U+FFFD.
char32_t NextUtf16(std::string_view bytes, size_t units, size_t& at) {
    const char32_t unit = UnitAt(bytes, at++);
    if (!IsSurrogate(unit))
        return unit;
    if (unit >= 0xDC00 || at >= units)
        return kReplacement;
    const char32_t low = UnitAt(bytes, at);
    if (low < 0xDC00 || low > 0xDFFF)
        return kReplacement;
    ++at;
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace

std::string Utf16LeToUtf8(std::string_view utf16le) {
    std::string out;
    out.reserve(utf16le.size());
    const size_t units = utf16le.size() / 2;
    for (size_t at = 0; at < units;)
        AppendUtf8(out, NextUtf16(utf16le, units, at));
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    for (size_t at = 0; at < utf8.size();)
        AppendUtf16Le(out, NextUtf8(utf8, at));
    return out;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();)
        AppendUtf8(out, NextUtf8(text, at));
    return out;
}

} // namespace glimra
