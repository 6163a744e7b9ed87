#pragma once
// The two user lists (programs by executable name, title words) each live in a file of their
// own, in the layout that earlier installations wrote and still read: a resource header, then
// the list-view control's binary component stream, whose binary property "Items.Data" carries
// the items. Captions are UTF-8 inside the program and CP949 in the file.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/FileIO.h"

namespace glimra {

// The controls' names, which the files carry, and the image each list's items show.
inline constexpr const char* kProgramListComponent = "ProgramListView";
inline constexpr const char* kTitleListComponent = "TitleList";
inline constexpr int kProgramListImageIndex = 4;
inline constexpr int kTitleListImageIndex = 7;

// The file stores a caption's length in one byte: a longer caption keeps its first 255 CP949
// bytes, fewer where the 255th byte would split a two-byte character.
inline constexpr size_t kMaxCaptionBytes = 255;

// The whole file for one list. componentName is kProgramListComponent or kTitleListComponent
// (anything else throws std::invalid_argument); each item gets imageIndex.
std::string ListFileBytes(const std::string& componentName,
                          const std::vector<std::string>& captionsUtf8, int imageIndex);

// What is read of a list file at most: far more than anyone keeps by hand (each caption costs
// a look at every window in every pass), and the bytes such a list can take.
inline constexpr size_t kMaxListItems = 4096;
inline constexpr size_t kMaxListFileBytes = 4 * 1024 * 1024;

// A list as read, and whether its file holds more than that (items past kMaxListItems, or
// bytes past kMaxListFileBytes).
struct TListRead {
    std::vector<std::string> captions;
    bool cut = false;
};

// The captions of the stored items, in order, as UTF-8, the first kMaxListItems of them. Never
// throws for what the bytes hold: a file that is damaged in any way (cut short, a size that
// lies, an unknown value type, a wrong header) reads as an empty list. The image indexes are not
// returned: each list has its own.
std::vector<std::string> ReadListFile(std::string_view bytes);
// The same of the first bytes of a longer file: the items that lie whole within them count,
// the rest of the file unseen.
TListRead ReadListFileHead(std::string_view head);

// How a list file is read: at most maxBytes of it (ReadFileHead); tests count the reads.
using TFileHeadReader = std::function<TFileContents(const std::string& path, std::size_t maxBytes)>;

// The captions stored in the file at path, as far as the bounds above reach; a missing,
// unreadable or damaged file gives an empty list.
TListRead LoadListFileBounded(const std::string& path, const TFileHeadReader& read = ReadFileHead);
inline std::vector<std::string> LoadListFile(const std::string& path) {
    return LoadListFileBounded(path).captions;
}

// Replaces the file at path in one step (a crash leaves the old or the new file). Throws
// TFileError when it cannot be written; the file is then left as it was.
void SaveListFile(const std::string& path, const std::string& componentName,
                  const std::vector<std::string>& captionsUtf8, int imageIndex);

} // namespace glimra
