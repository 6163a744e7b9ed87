// The list files: whatever the bytes, the reader returns (an empty list for damage), and what the
// writer makes of a list reads back as that list.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/Cp949.h"
#include "settings/ListFile.h"

namespace {

using glimra::fuzz::Check;
using TCaptions = std::vector<std::string>;

constexpr size_t kMaxCaptions = 2000;

TCaptions WrittenAndRead(const TCaptions& captions, bool titles) {
    const std::string bytes = titles
                                  ? glimra::ListFileBytes(glimra::kTitleListComponent, captions,
                                                          glimra::kTitleListImageIndex)
                                  : glimra::ListFileBytes(glimra::kProgramListComponent, captions,
                                                          glimra::kProgramListImageIndex);
    return glimra::ReadListFile(bytes);
}

// The caption as the file can hold it: CP949, at most 255 bytes, back in UTF-8.
std::string Storable(const std::string& utf8) {
    const std::string cp949 = glimra::Utf8ToCp949(utf8);
    return glimra::Cp949ToUtf8(glimra::CutCp949(cp949, glimra::kMaxCaptionBytes));
}

bool HoldsReplacement(const TCaptions& captions) {
    for (const std::string& caption : captions)
        if (caption.find("\xEF\xBF\xBD") != std::string::npos)
            return true;
    return false;
}

// The input as a file: a list read from it survives a save and a load unchanged, unless the
// file held bytes that are not CP949 text (then the second save is stable).
void CheckFile(std::string_view bytes) {
    const TCaptions read = glimra::ReadListFile(bytes);
    for (const bool titles : {false, true}) {
        const TCaptions again = WrittenAndRead(read, titles);
        Check(again.size() == read.size(), "a saved list keeps its item count");
        if (!HoldsReplacement(read))
            Check(again == read, "a list read from a file saves and loads unchanged");
        Check(WrittenAndRead(again, titles) == again, "a saved list loads as saved");
    }
}

// The input as captions: each reads back as the file can hold it.
void CheckCaptions(std::string_view bytes) {
    TCaptions captions;
    for (const std::string& piece : glimra::fuzz::Pieces(bytes)) {
        if (captions.size() == kMaxCaptions)
            break;
        captions.push_back(glimra::Cp949ToUtf8(piece));
    }
    TCaptions expected;
    for (const std::string& caption : captions)
        expected.push_back(Storable(caption));
    Check(WrittenAndRead(captions, false) == expected, "captions load as saved");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = glimra::fuzz::BytesOf(data, size);
    CheckFile(bytes);
    CheckCaptions(bytes);
    return 0;
}
