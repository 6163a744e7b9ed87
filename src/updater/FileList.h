#pragma once
// The server's file list "filelist.ini": name;size pairs separated by ";" or line breaks, and
// the rules for the names in it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/WebAddress.h"

namespace glimra {

// Appends the items of the text to the list: items end at ";", CR, LF or the end of the text;
// spaces, CR and LF before an item are skipped; a quote (' or ") starts a stretch in which ";"
// and line breaks do not end the item, up to the next of the same quote, the quotes kept; empty
// items are dropped; a NUL byte ends the text.
void SplitFileList(std::string_view text, std::vector<std::string>& items);

// Whether a name from the server (UTF-8) stays inside the program directory and saves as a
// file of its own: not empty; no leading "/" or "\"; no ".." segment and no empty one (segments
// end at "/" and "\"); no segment that ends with a dot or a space (Windows drops them, so the
// name would alias another); no reserved device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9,
// COM and LPT with a superscript 1-3, CONIN$, CONOUT$; any case, with or without an extension
// and trailing spaces or dots) as a segment; none of < > : " | ? *
// or the codes 0-31 (so no drive either); and the name it is saved under, ExtractUrlFileName
// of it, passes the same segment rules. "sub/a.dll" is allowed: it is fetched from the
// server's "sub/" and saved as "a.dll".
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
    kForbiddenName,  // a name IsSafeReleaseName refuses, one saved under a name the run keeps
                     // for itself, or two saved under the same name: stopped the same way
};

struct TFileList {
    TFileListProblem problem = TFileListProblem::kNone;
    std::string problemItem;        // the size text or name at fault; empty for an odd count
    std::vector<TListedFile> files; // empty unless problem is kNone
    int64_t totalSize = 0;          // the sizes, sign-extended, added up
};

// Splits the text and reads the pairs. The first problem found wins, in this order: an odd
// item count, a size that the integer reader refuses (after trimming codes 0-32), a forbidden
// name. The names the run keeps for itself are the staging folder, the commit record's file
// name and any name ending in the old-file suffix (all compared ignoring ASCII case); two
// saved names that differ only in ASCII case are the same file on Windows.
TFileList ParseFileList(std::string_view text);

} // namespace glimra
