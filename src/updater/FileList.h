#pragma once
// The server's file list "filelist.ini": name;size pairs separated by ";" or line breaks, and
// the rules for the names in it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimra {

// Appends the items of the text to the list: items end at ";", CR, LF or the end of the text;
// spaces, CR and LF before an item are skipped; a quote (' or ") starts a stretch in which ";"
// and line breaks do not end the item, up to the next of the same quote, the quotes kept; empty
// items are dropped; a NUL byte ends the text.
void SplitFileList(std::string_view text, std::vector<std::string>& items);

// What follows the last "&", "/", "=" or "\" of the URL; the whole URL without any of them.
std::string ExtractUrlFileName(std::string_view url);

// Whether a name from the server stays inside the program directory: not empty, no drive, no
// leading slash or backslash, no ".." segment, no reserved device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with or without an extension) in any segment, no character that a file
// name cannot hold, and a non-empty name to save under.
bool IsSafeReleaseName(std::string_view name);

struct TListedFile {
    std::string name;      // as listed; appended to the base URL
    std::string savedName; // ExtractUrlFileName of the name: the file in the program directory
    int32_t size = 0;
};

enum class TFileListProblem {
    kNone,
    kOddItemCount,   // the run stops, as the list's format demands
    kSizeNotInteger, // the same
    kForbiddenName,  // a name that would leave the program directory: stopped the same way
};

struct TFileList {
    TFileListProblem problem = TFileListProblem::kNone;
    std::vector<TListedFile> files; // empty unless problem is kNone
    int64_t totalSize = 0;          // the sizes, sign-extended, added up
};

TFileList ParseFileList(std::string_view text);

} // namespace glimra
