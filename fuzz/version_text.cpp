// The version file: whatever its bytes, the text read from it is trimmed and holds no NUL, and
// the file written for that text reads back as the same text.
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "common/Cp949.h"
#include "common/VersionText.h"
#include "support/TempFolder.h"

namespace {

using glimra::fuzz::Check;

const std::string& FilePath() {
    static const glimra::test::TTempFolder folder("fuzz-version");
    static const std::string path = folder.File("version.ini");
    return path;
}

// A plain write: the atomic one flushes to the disk, which a fuzzing run cannot afford.
void Put(const std::string& bytes) {
    std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << bytes;
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Put(std::string(glimra::fuzz::BytesOf(data, size)));
    const std::string text = glimra::ReadVersionText(FilePath());
    Check(text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back())), "the text is trimmed");
    Check(text.find('\0') == std::string::npos, "a NUL byte ends the text");
    const std::string bytes = glimra::VersionFileBytes(text);
    Put(bytes);
    const std::string again = glimra::ReadVersionText(FilePath());
    // Bytes that are not CP949 text read as U+FFFD, which the file then holds as "?".
    if (text.find("\xEF\xBF\xBD") == std::string::npos)
        Check(again == text, "the written text reads back");
    Check(glimra::VersionFileBytes(again) == bytes || text != again,
          "writing the text again gives the same bytes");
    return 0;
}
