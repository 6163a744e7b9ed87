#include "common/Cp949.h"

namespace glimra {

size_t Cp949Length(std::string_view utf8) {
    return Utf8ToCp949(utf8).size();
}

std::string_view CutCp949(std::string_view cp949, size_t maxBytes) {
    if (cp949.size() <= maxBytes)
        return cp949;
    // Walk whole characters: a lead byte of 0x81 and above starts a two-byte character.
    size_t at = 0;
    while (at < maxBytes) {
        const size_t width = static_cast<unsigned char>(cp949[at]) >= 0x81 ? 2 : 1;
        if (at + width > maxBytes)
            break;
        at += width;
    }
    return cp949.substr(0, at);
}

} // namespace glimra
