#pragma once
// INI files with the system's profile semantics: section and key names compared without ASCII
// case, values read without surrounding blanks and quotation marks and cut to 2047 characters,
// a missing file or key reads as the default, the first write creates the file.
//
// A file is read in the encodings the system's profile functions read: UTF-16LE or UTF-8 when
// it starts with that byte order mark, code page 949 otherwise; a new file is code page 949
// with CR LF line ends. A write changes only the lines of the keys it writes and gives back every
// other byte as it was read, in the file's own encoding: a file is often the only copy of what
// its user set, and much of what is in it (other sections, comments, a crash's NUL bytes, bytes
// that are not text at all) means nothing to this program but something to someone else.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/FileIO.h"

namespace glimra {

enum class TTextEncoding {
    kCp949,
    kUtf8Bom,
    kUtf16LeBom,
};

// One file's lines, held in memory between load and save.
class TIniProfile {
public:
    TIniProfile();
    static TIniProfile FromBytes(std::string bytes);
    std::string ToBytes() const;
    // Whether a write changed a line since the bytes were parsed.
    bool Changed() const { return changed_; }

    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    std::string Read(std::string_view section, std::string_view key,
                     std::string_view defaultValue) const;
    // A key that already reads as the value keeps its line byte for byte. Otherwise its line is
    // replaced in place, or a new line goes after the last key line of its section, or the
    // section is added at the end of the file.
    void Write(std::string_view section, std::string_view key, std::string_view value);

private:
    // Where a line's bytes are, its line end included: in the file as read, or among the lines
    // that writes made.
    struct TLine {
        bool written = false;
        bool endAdded = false; // the file's last line, once another line follows it
        size_t offset = 0;
        size_t length = 0;
    };
    struct TKeyIndex {
        // A constructor rather than member initializers: clang refuses to default-construct a
        // nested class with those inside std::optional before the enclosing class is complete.
        TKeyIndex() : keysEnd(1) {}
        std::unordered_map<std::string, size_t> lines; // folded key -> its first line
        size_t keysEnd;                                // after the last key line
    };
    // The first line is the header, except in the part before the first header, which no
    // lookup ever reaches. Keys are indexed at the first lookup: a large file is mostly lines
    // that nobody asks for.
    struct TSection {
        std::vector<TLine> lines;
        mutable std::optional<TKeyIndex> keys;
    };

    void AddLine(const TLine& line);
    std::string_view BytesOf(const TLine& line) const;
    std::string TextOf(const TLine& line) const;
    std::string Encoded(std::string_view utf8) const;
    TLine Stored(std::string_view bytes);
    // Builds the index on the first call; writes extend it through the reference.
    TKeyIndex& KeysOf(const TSection& section) const;
    const TLine* KeyLine(std::string_view section, std::string_view key) const;
    TSection& SectionToWrite(std::string_view section);
    void ReplaceLine(TLine& old, std::string_view text);
    void InsertKey(TSection& section, std::string_view key, std::string_view line);
    void EndLine(TLine& line) const;

    TTextEncoding encoding_ = TTextEncoding::kCp949;
    std::string read_;       // the file as read, byte order mark included
    std::string written_;    // the lines that writes made, one after another
    std::string newLineEnd_; // encoded; ends the lines that writes add
    std::string oddByte_;    // half a UTF-16 unit at the very end of a file
    std::vector<TSection> sections_;
    std::unordered_map<std::string, size_t> sectionIndex_; // folded name -> first such section
    bool changed_ = false;
};

// The file's profile; a missing file gives an empty one. A file that is there but cannot be read
// throws TFileError, so that no write replaces what it could not see.
TIniProfile LoadIniProfile(const std::string& path, const TFileReader& read = ReadFileContents);
// The same for readers, which never throw: a file that cannot be read gives an empty profile.
TIniProfile ReadIniProfile(const std::string& path, const TFileReader& read = ReadFileContents);

// One value per call; the file is opened and released each time. Reading never throws.
std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view defaultValue);
// Throws TFileError when the file cannot be read or written.
void WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);

struct TIniValue {
    std::string key;
    std::string value;
};
// Writes the values in their order, as that many WriteIniValue calls would, but reads and
// replaces the file once: all of them reach the disk or none does. A file in which every value
// already reads as written is not touched. Throws TFileError.
void WriteIniValues(const std::string& path, std::string_view section,
                    const std::vector<TIniValue>& values);

} // namespace glimra
