#include "updater/FileList.h"

#include <array>
#include <unordered_set>

#include "common/Text.h"
#include "updater/UpdateRun.h"

namespace glimra {
namespace {

bool IsItemEnd(char c) {
    return c == ';' || c == '\r' || c == '\n';
}

bool IsSkippedBeforeItem(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

// The end of the item that starts at `start`: the next separator outside a quoted stretch.
size_t ItemEnd(std::string_view text, size_t start) {
    size_t i = start;
    while (i < text.size() && !IsItemEnd(text[i])) {
        if (text[i] == '\'' || text[i] == '"') {
            const size_t close = text.find(text[i], i + 1);
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            ++i;
        }
    }
    return i;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsForbiddenCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
}

// Windows opens the device, not a file, for these names whatever extension follows them, and
// ignores spaces and dots after the stem. COM and LPT also take the superscript digits 1-3;
// COM0 and LPT0 are refused as well, being listed as reserved though not always treated so.
bool IsDeviceName(std::string_view segment) {
    std::string_view stem = segment.substr(0, segment.find('.'));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.'))
        stem.remove_suffix(1);
    const std::string folded = FoldAscii(stem);
    static constexpr std::array<std::string_view, 6> kFixed = {"con", "prn",    "aux",
                                                               "nul", "conin$", "conout$"};
    for (std::string_view device : kFixed)
        if (folded == device)
            return true;
    if (folded.size() < 4)
        return false;
    const std::string_view prefix = std::string_view(folded).substr(0, 3);
    if (prefix != "com" && prefix != "lpt")
        return false;
    const std::string_view digit = std::string_view(folded).substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// One folder or file name: Windows strips a trailing dot or space, so such a name would alias
// another file; ".." climbs out; an empty one comes from a doubled separator.
bool IsSafeSegment(std::string_view segment) {
    if (segment.empty() || segment == "..")
        return false;
    if (segment.back() == '.' || segment.back() == ' ')
        return false;
    return !IsDeviceName(segment);
}

// Names that the staged run keeps for itself in the program directory or its staging folder.
bool IsReservedSavedName(std::string_view saved) {
    const std::string_view suffix = kOldSuffix;
    const std::string_view record =
        std::string_view(kCommitRecord).substr(std::string_view(kCommitRecord).rfind('\\') + 1);
    return EqualsFolded(saved, kStagingFolder) || EqualsFolded(saved, record) ||
           (saved.size() >= suffix.size() &&
            EqualsFolded(saved.substr(saved.size() - suffix.size()), suffix));
}

// The first name the run must not save, or null.
const TListedFile* ForbiddenName(const std::vector<TListedFile>& files) {
    std::unordered_set<std::string> seen;
    for (const TListedFile& file : files) {
        if (!IsSafeReleaseName(file.name) || IsReservedSavedName(file.savedName))
            return &file;
        // Windows file names ignore the case of ASCII letters.
        if (!seen.insert(FoldAscii(file.savedName)).second)
            return &file;
    }
    return nullptr;
}

} // namespace

void SplitFileList(std::string_view text, std::vector<std::string>& items) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSkippedBeforeItem(text[i]))
            ++i;
        const size_t end = ItemEnd(text, i);
        if (end > i)
            items.emplace_back(text.substr(i, end - i));
        i = end + 1; // past the separator, or past the end
    }
}

bool IsSafeReleaseName(std::string_view name) {
    if (name.empty() || IsSeparator(name.front()))
        return false;
    for (char c : name)
        if (IsForbiddenCharacter(c))
            return false;
    size_t start = 0;
    while (true) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (!IsSafeSegment(name.substr(start, end - start)))
            return false;
        if (end == name.size())
            break;
        start = end + 1;
    }
    // "&" and "=" also end the URL's file name, so the saved name can be a part of the last
    // segment that the check above did not see on its own.
    return IsSafeSegment(ExtractUrlFileName(name));
}

TFileList ParseFileList(std::string_view text) {
    std::vector<std::string> items;
    SplitFileList(text, items);
    TFileList list;
    if (items.size() % 2 != 0) {
        list.problem = TFileListProblem::kOddItemCount;
        return list;
    }
    std::vector<TListedFile> files;
    int64_t total = 0;
    for (size_t k = 0; k < items.size(); k += 2) {
        const std::optional<int> size = TryStrToInt(TrimControl(items[k + 1]));
        if (!size) {
            list.problem = TFileListProblem::kSizeNotInteger;
            list.problemItem = items[k + 1];
            return list;
        }
        files.push_back({items[k], ExtractUrlFileName(items[k]), *size});
        total += *size;
    }
    if (const TListedFile* forbidden = ForbiddenName(files)) {
        list.problem = TFileListProblem::kForbiddenName;
        list.problemItem = forbidden->name;
        return list;
    }
    list.files = std::move(files);
    list.totalSize = total;
    return list;
}

} // namespace glimra
