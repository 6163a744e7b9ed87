// The codec on the native build: glibc's iconv, whose CP949 table matches the system's.
#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

#include "common/Cp949.h"

namespace glimra {
namespace {

class TIconv {
public:
    TIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert between CP949 and UTF-8");
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    ~TIconv() { iconv_close(cd_); }

    // Converts all of input; at a sequence it cannot take it skips the bytes that skipLength
    // says belong to that sequence and emits what replacementFor gives for them.
    template <class Skip, class Replacement>
    std::string Convert(std::string_view input, Skip skipLength, Replacement replacementFor) {
        std::string output;
        char buffer[256];
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<size_t>(out - buffer));
            if (result == static_cast<size_t>(-1) && errno != E2BIG) {
                const size_t skip = std::min(inLeft, skipLength(std::string_view(in, inLeft)));
                output += replacementFor(skip);
                in += skip;
                inLeft -= skip;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return output;
    }

private:
    iconv_t cd_;
};

size_t Utf8SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A broken sequence is skipped up to the next lead byte.
    for (size_t i = 1; i < length && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return i;
    return length;
}

size_t Cp949SequenceLength(std::string_view text) {
    return static_cast<unsigned char>(text[0]) >= 0x81 && text.size() >= 2 ? 2 : 1;
}

} // namespace

std::string Utf8ToCp949(std::string_view utf8) {
    thread_local TIconv codec("CP949", "UTF-8");
    // The system converts per UTF-16 unit: a character beyond the basic plane gives two marks.
    return codec.Convert(utf8, Utf8SequenceLength,
                         [](size_t skipped) { return skipped == 4 ? "??" : "?"; });
}

std::string Cp949ToUtf8(std::string_view cp949) {
    thread_local TIconv codec("UTF-8", "CP949");
    return codec.Convert(cp949, Cp949SequenceLength, [](size_t) { return "\xEF\xBF\xBD"; });
}

} // namespace glimra
