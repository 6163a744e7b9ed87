#pragma once
// The two user lists (programs by executable name, title words) each live in a file of their
// own, in the layout that earlier installations wrote and still read: a resource header, then
// the list-view control's binary component stream, whose binary property "Items.Data" carries
// the items. Captions are UTF-8 inside the program and CP949 in the file.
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

// The captions of the stored items, in order, as UTF-8. Never throws for what the bytes hold:
// a file that is damaged in any way (cut short, a size that lies, an unknown value type, a wrong
// header) reads as an empty list. The image indexes are not returned: each list has its own.
std::vector<std::string> ReadListFile(std::string_view bytes);

// The captions stored in the file at path; a missing, unreadable or damaged file gives an empty
// list.
std::vector<std::string> LoadListFile(const std::string& path,
                                      const TFileReader& read = ReadFileContents);

// Replaces the file at path in one step (a crash leaves the old or the new file). Throws
// TFileError when it cannot be written; the file is then left as it was.
void SaveListFile(const std::string& path, const std::string& componentName,
                  const std::vector<std::string>& captionsUtf8, int imageIndex);

} // namespace glimra
