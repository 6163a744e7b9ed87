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
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/FileIO.h"

namespace glimra {

enum class TTextEncoding {
    kCp949,
    kUtf8Bom,
    kUtf16LeBom,
};

// One file, held in memory between load and save: its bytes as read and the lines that writes
// made. Nothing is kept per line of the file: the sections are indexed at the first lookup and
// a section's keys when it is first looked up, each as four bytes per name, the name being read
// again from the line when needed. A file takes at most 3 times its size in memory to load
// and look up, in time linear in its size (see the README for the figures).
class TIniProfile {
public:
    TIniProfile();
    // Throws std::length_error for more than kMaxIniFileBytes.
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
    static constexpr uint32_t kNone = UINT32_MAX;

    // Offsets of lines, found by a name read from the line itself (a header's section name,
    // a key line's key), ASCII case folded; the first line of each name is kept. Four bytes a
    // slot: 28 bits of offset and 4 bits of the name's hash, so that a line is read again (for
    // the usual ASCII name, its first bytes only) for one in 16 of the other names met.
    class TLineIndex {
    public:
        using TNameAt = std::function<std::string(uint32_t offset)>;
        uint32_t Find(std::string_view folded, const TNameAt& nameAt) const; // kNone if absent
        void Add(uint32_t offset, std::string_view folded, const TNameAt& nameAt);
        // Room for that many names, so that the index is not rebuilt while it fills: a rebuild
        // reads every line again, all over the file.
        void Reserve(size_t names);

    private:
        void Grow(const TNameAt& nameAt);
        std::vector<uint32_t> slots_; // hash bits, offset + 1; 0 is a free slot
        size_t count_ = 0;
    };
    struct TWrittenLine {
        std::string foldedKey;
        std::string bytes;          // encoded "key=value", without its line end
        uint32_t replaces = kNone;  // the file's line it replaces; kNone: added after the keys
        uint32_t replacedBytes = 0; // that line's bytes before its line end
    };
    // A section that was looked up or written.
    struct TSection {
        uint32_t header = kNone; // its header line in the file; kNone for one that a write added
        std::string name;        // as the write that added it gave it
        uint32_t keysEnd = 0;    // after its last key line, or its header line
        TLineIndex keys;
        std::vector<TWrittenLine> written; // in the order of their first writes
    };

    std::string_view Text() const { return std::string_view(read_).substr(0, textEnd_); }
    size_t Unit() const;
    // The line that starts there: its bytes without the line end, and where the next begins.
    struct TLine {
        std::string_view content;
        uint32_t next;
    };
    TLine LineAt(uint32_t at) const;
    struct TLineText;
    TLineText TextOf(std::string_view content) const;
    bool IsHeader(const TLine& line, std::string* foldedName) const;
    std::string_view AsciiHead(uint32_t at, char stop) const;
    std::string FoldedHeaderAt(uint32_t offset) const;
    std::string FoldedKeyAt(uint32_t offset) const;
    std::string Encoded(std::string_view utf8) const;
    const TLineIndex& Sections() const;
    TSection* SectionOf(std::string_view section) const;
    TSection& SectionToWrite(std::string_view section);
    bool EndsOpen(std::string_view text) const;

    TTextEncoding encoding_ = TTextEncoding::kCp949;
    std::string read_;            // the file as read, byte order mark included
    uint32_t textBegin_ = 0;      // after the byte order mark
    uint32_t textEnd_ = 0;        // before half a UTF-16 unit at the very end, if there is one
    std::string newLineEnd_;      // encoded; ends the lines that writes add
    mutable TLineIndex sections_; // built at the first lookup
    mutable bool sectionsIndexed_ = false;
    mutable std::map<std::string, TSection, std::less<>> looked_; // by folded name
    std::vector<std::string> added_; // folded names of the sections writes added, in order
    bool changed_ = false;
};

// The largest file a profile holds (200 MiB): lines are found by 28-bit offsets.
inline constexpr size_t kMaxIniFileBytes = size_t{200} << 20;

// The file's profile; a missing file gives an empty one. A file that is there but cannot be read,
// or is larger than kMaxIniFileBytes, throws TFileError, so that no write replaces what it
// could not see.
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
