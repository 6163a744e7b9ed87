// Our INI reader against the system's own (GetPrivateProfileStringW): generated files with
// sections, duplicates, blanks, comments, long lines, odd bytes, every line end and encoding,
// every key looked up in every section by both. Each key line is generated from a kind; the
// kinds in kKeptDifferences may read differently, for the reason given there, and every other
// lookup must give the same value or the same "missing".
#include <windows.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Cp949.h"
#include "common/FileIO.h"
#include "common/IniProfile.h"
#include "common/Text.h"
#include "common/Utf16.h"
#include "common/win/WideText.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

enum class TKind {
    kPlain,         // key=value
    kSpaced,        // blanks and tabs around the key, the "=" and the value
    kQuoted,        // "value" or 'value'
    kHalfQuoted,    // "value
    kEqualsInValue, // key=a=b
    kEmptyValue,    // key=
    kHangul,        // CP949 (or the file's encoding) in key and value
    kLongValue,     // a value longer than the 2047 that a read gives back, ASCII
    kLongHangul,    // the same in Hangul
    kInvalidLead,   // a CP949 lead byte without a valid second byte in the value
    kLeadBeforeEq,  // a lead byte right before the "="
    kNul,           // a NUL byte inside the value
    kNoEquals,      // a line with no "="
    kComment,       // "; key=value"
    kDuplicate,     // a key that an earlier line of the section already has
    kCaseVariant,   // the key again in other ASCII case
};

// Where our reader and the system's read apart, and why we keep ours. Every other kind,
// broken CP949 pairs included, must read the same.
const std::map<TKind, const char*> kKeptDifferences = {
    {TKind::kLongHangul,
     "the cut counts CP949 bytes, as the ANSI profile functions that wrote these files do; the "
     "wide function counts UTF-16 units"},
    {TKind::kNoEquals, "a line without \"=\" is no key for us; the system reads it as a key "
                       "with an empty value, which hides a later line of the same key"},
    {TKind::kNul, "the system's reader ends the line at a NUL byte; ours keeps the bytes, so "
                  "that a write gives back the rest of the file unchanged"},
};

// Fixed-seed generator: the same files on every run.
class TRandom {
public:
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    size_t Below(size_t n) { return Next() % n; }
    bool Chance(size_t percent) { return Below(100) < percent; }

private:
    uint32_t state_ = 2463534242u;
};

struct TGeneratedKey {
    std::string section; // as generated
    std::string key;     // UTF-8, as looked up
    TKind kind;
};

struct TGenerated {
    std::string bytes;
    std::vector<TGeneratedKey> keys;
    std::set<std::string> sections;
};

const char* const kSectionNames[] = {"option", "Other", "설정", "a b", "x"};
const char* const kKeyNames[] = {"Check_sound", "ChatNick", "k", "키", "a b", "x1"};

enum class TEncoding { kCp949, kUtf8, kUtf16 };

class TFileMaker {
public:
    TFileMaker(TRandom& random, TEncoding encoding) : random_(random), encoding_(encoding) {}

    TGenerated Make() {
        const char* ends[] = {"\r\n", "\n", "\r"};
        lineEnd_ = ends[random_.Below(random_.Chance(70) ? 1 : 3)];
        const size_t sections = 1 + random_.Below(4);
        if (random_.Chance(30))
            Line("; before any section");
        for (size_t s = 0; s < sections; ++s)
            Section();
        if (random_.Chance(30) && !text_.empty()) // no line end after the last line
            text_.resize(text_.size() - lineEnd_.size());
        TGenerated file{Encode(text_), keys_, sections_};
        return file;
    }

private:
    void Line(const std::string& text) { text_ += text + lineEnd_; }

    void Section() {
        std::string name = kSectionNames[random_.Below(std::size(kSectionNames))];
        if (random_.Chance(20))
            name = FoldAscii(name);
        sections_.insert(name);
        const bool spaced = random_.Chance(30);
        Line(spaced ? "  [ " + name + " ]  " : "[" + name + "]");
        current_ = name;
        std::set<std::string> seen;
        const size_t lines = random_.Below(8);
        for (size_t i = 0; i < lines; ++i) {
            if (random_.Chance(15)) {
                Line(random_.Chance(50) ? "" : "; a comment=1");
                continue;
            }
            KeyLine(seen);
        }
    }

    void KeyLine(std::set<std::string>& seen) {
        std::string key = kKeyNames[random_.Below(std::size(kKeyNames))];
        auto kind = static_cast<TKind>(random_.Below(static_cast<size_t>(TKind::kCaseVariant) + 1));
        const std::string folded = FoldAscii(key);
        if (seen.count(folded))
            kind = TKind::kDuplicate;
        std::string value = "v" + std::to_string(random_.Below(1000));
        std::string line;
        switch (kind) {
        case TKind::kPlain:
        case TKind::kDuplicate:
            line = key + "=" + value;
            break;
        case TKind::kSpaced:
            line = " \t" + key + " \t= \t" + value + " \t";
            break;
        case TKind::kQuoted:
            line = key + "=" + (random_.Chance(50) ? "\"" + value + " \"" : "'" + value + "'");
            break;
        case TKind::kHalfQuoted:
            line = key + "=\"" + value;
            break;
        case TKind::kEqualsInValue:
            line = key + "=a=" + value;
            break;
        case TKind::kEmptyValue:
            line = key + "=";
            break;
        case TKind::kHangul:
            key += "한";
            line = key + "=값 " + value;
            break;
        case TKind::kLongValue:
            line = key + "=" + std::string(2000 + random_.Below(200), 'L') + value;
            break;
        case TKind::kLongHangul: {
            std::string hangul;
            for (size_t i = 0; i < 1100; ++i)
                hangul += "가";
            line = key + "=" + hangul;
            break;
        }
        case TKind::kInvalidLead:
            line = key + "=a" + Raw("\x81") + " " + value;
            break;
        case TKind::kLeadBeforeEq:
            line = key + Raw("\x81") + "=" + value;
            break;
        case TKind::kNul:
            line = key + "=a" + std::string(1, '\0') + value;
            break;
        case TKind::kNoEquals:
            line = key;
            break;
        case TKind::kComment:
            line = "; " + key + "=" + value;
            break;
        case TKind::kCaseVariant:
            key = random_.Chance(50) ? FoldAscii(key) : Upper(key);
            line = key + "=" + value;
            break;
        }
        if (kind != TKind::kComment && kind != TKind::kNoEquals)
            seen.insert(FoldAscii(key));
        keys_.push_back({current_, key, kind});
        Line(line);
    }

    static std::string Upper(const std::string& text) {
        std::string upper = text;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return upper;
    }

    // Bytes that stay as they are in a CP949 file; in the other encodings they are marked so
    // that Encode passes them through.
    std::string Raw(const std::string& bytes) { return "\x01RAW" + bytes + "\x01"; }

    std::string Encode(const std::string& text) {
        std::string out;
        for (size_t at = 0; at < text.size();) {
            const size_t raw = text.find("\x01RAW", at);
            const std::string plain = text.substr(at, raw - at);
            out += EncodeText(plain);
            if (raw == std::string::npos)
                break;
            const size_t close = text.find('\x01', raw + 4);
            const std::string bytes = text.substr(raw + 4, close - raw - 4);
            out += encoding_ == TEncoding::kUtf16 ? bytes + '\0' : bytes;
            at = close + 1;
        }
        switch (encoding_) {
        case TEncoding::kUtf8:
            return "\xEF\xBB\xBF" + out;
        case TEncoding::kUtf16:
            return "\xFF\xFE" + out;
        case TEncoding::kCp949:
            break;
        }
        return out;
    }

    std::string EncodeText(const std::string& utf8) const {
        switch (encoding_) {
        case TEncoding::kUtf8:
            return utf8;
        case TEncoding::kUtf16:
            return Utf8ToUtf16Le(utf8);
        case TEncoding::kCp949:
            break;
        }
        return Utf8ToCp949(utf8);
    }

    TRandom& random_;
    TEncoding encoding_;
    std::string lineEnd_;
    std::string text_;
    std::string current_;
    std::vector<TGeneratedKey> keys_;
    std::set<std::string> sections_;
};

constexpr const char* kMissing = "\x01missing";

std::string SystemRead(const std::string& path, const std::string& section,
                       const std::string& key) {
    wchar_t buffer[2048];
    const std::wstring fallback = Utf8ToWide(kMissing);
    const DWORD length =
        GetPrivateProfileStringW(Utf8ToWide(section).c_str(), Utf8ToWide(key).c_str(),
                                 fallback.c_str(), buffer, 2048, Utf8ToWide(path).c_str());
    return WideToUtf8(std::wstring_view(buffer, length));
}

TEST(IniProfileSystem, ReadsAsTheSystemDoes) {
    test::TTempFolder temp("ini-system");
    TRandom random;
    std::map<TKind, int> differences;
    int compared = 0;
    for (int file = 0; file < 300; ++file) {
        const auto encoding = file % 10 == 8   ? TEncoding::kUtf8
                              : file % 10 == 9 ? TEncoding::kUtf16
                                               : TEncoding::kCp949;
        TGenerated generated = TFileMaker(random, encoding).Make();
        // A new name for every file: the system keeps profiles it has read in a cache.
        const std::string path = temp.File("f" + std::to_string(file) + ".ini");
        WriteFileAtomically(path, generated.bytes);
        const TIniProfile ours = ReadIniProfile(path);
        std::set<std::string> sections = generated.sections;
        sections.insert("missing");
        for (const std::string& section : sections) {
            for (const TGeneratedKey& entry : generated.keys) {
                // The kind that decides is that of the key's first line in this section that is
                // no comment.
                TKind kind = entry.kind;
                for (const TGeneratedKey& first : generated.keys)
                    if (first.kind != TKind::kComment && EqualsFolded(first.section, section) &&
                        EqualsFolded(first.key, entry.key)) {
                        kind = first.kind;
                        break;
                    }
                const std::string mine = ours.Read(section, entry.key, kMissing);
                const std::string system = SystemRead(path, section, entry.key);
                ++compared;
                if (mine == system)
                    continue;
                if (kKeptDifferences.count(kind)) {
                    ++differences[kind];
                    continue;
                }
                if (kKeptDifferences.count(entry.kind)) {
                    ++differences[entry.kind];
                    continue;
                }
                ADD_FAILURE() << "file " << file << " [" << section << "] " << entry.key << " kind "
                              << static_cast<int>(kind) << ": ours '" << mine << "', the system's '"
                              << system << "'";
            }
        }
    }
    for (const auto& [kind, count] : differences)
        std::printf("kept difference %d (%s): %d lookups\n", static_cast<int>(kind),
                    kKeptDifferences.at(kind), count);
    std::printf("%d lookups compared\n", compared);
}

} // namespace
} // namespace glimra
