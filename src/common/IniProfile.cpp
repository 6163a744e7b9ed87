#include "common/IniProfile.h"

#include "common/Cp949.h"
#include "common/Errors.h"
#include "common/Text.h"
#include "common/Utf16.h"

namespace glimra {
namespace {

constexpr size_t kMaxValueBytes = 2047; // what the system's profile reader returns at most
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

TTextEncoding EncodingOf(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LeBom))
        return TTextEncoding::kUtf16LeBom;
    if (bytes.starts_with(kUtf8Bom))
        return TTextEncoding::kUtf8Bom;
    return TTextEncoding::kCp949;
}

std::string_view BomOf(TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::kUtf16LeBom:
        return kUtf16LeBom;
    case TTextEncoding::kUtf8Bom:
        return kUtf8Bom;
    case TTextEncoding::kCp949:
        break;
    }
    return {};
}

// Bytes per code unit: line ends are found unit by unit, never inside a UTF-16 character.
size_t UnitOf(TTextEncoding encoding) {
    return encoding == TTextEncoding::kUtf16LeBom ? 2 : 1;
}

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string Decode(std::string_view bytes, TTextEncoding encoding) {
    if (encoding == TTextEncoding::kUtf16LeBom)
        return Utf16LeToUtf8(bytes);
    if (IsAscii(bytes)) // most lines: no conversion needed
        return std::string(bytes);
    return encoding == TTextEncoding::kUtf8Bom ? ValidUtf8(bytes) : Cp949ToUtf8(bytes);
}

std::string Encode(std::string_view utf8, TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::kUtf16LeBom:
        return Utf8ToUtf16Le(utf8);
    case TTextEncoding::kUtf8Bom:
        return std::string(utf8);
    case TTextEncoding::kCp949:
        break;
    }
    return Utf8ToCp949(utf8);
}

bool IsUnit(std::string_view bytes, size_t at, size_t unit, char c) {
    return bytes[at] == c && (unit == 1 || bytes[at + 1] == '\0');
}

// Where the next line starts: after the first CR LF, LF or lone CR from `from` on.
size_t NextLineStart(std::string_view bytes, size_t from, size_t unit) {
    for (size_t at = from; at < bytes.size(); at += unit) {
        if (IsUnit(bytes, at, unit, '\n'))
            return at + unit;
        if (IsUnit(bytes, at, unit, '\r')) {
            const bool crLf = at + unit < bytes.size() && IsUnit(bytes, at + unit, unit, '\n');
            return at + (crLf ? 2 : 1) * unit;
        }
    }
    return bytes.size();
}

// How many bytes at the end of the line are its line end.
size_t LineEndLength(std::string_view line, size_t unit) {
    size_t length = 0;
    if (line.size() >= unit && IsUnit(line, line.size() - unit, unit, '\n'))
        length = unit;
    if (line.size() >= length + unit && IsUnit(line, line.size() - length - unit, unit, '\r'))
        length += unit;
    return length;
}

// Lines added to a file end like its first line when that one ends in a bare LF, else in CR LF.
bool EndsLinesWithLf(std::string_view bytes, size_t unit) {
    const std::string_view first = bytes.substr(0, NextLineStart(bytes, 0, unit));
    return LineEndLength(first, unit) == unit && IsUnit(first, first.size() - unit, unit, '\n');
}

bool IsComment(std::string_view trimmed) {
    return !trimmed.empty() && trimmed[0] == ';';
}

// "[name]" (blanks around allowed) → name; anything else is not a header.
bool SectionName(std::string_view line, std::string& name) {
    const std::string trimmed = TrimControl(line);
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return false;
    const size_t close = trimmed.find(']');
    if (close == std::string::npos)
        return false;
    name = TrimControl(std::string_view(trimmed).substr(1, close - 1));
    return true;
}

// The key of a "key=value" line; comments and lines without "=" have none.
bool KeyOf(std::string_view line, std::string& key) {
    const std::string trimmed = TrimControl(line);
    const size_t equals = trimmed.find('=');
    if (IsComment(trimmed) || equals == std::string::npos)
        return false;
    key = TrimControl(std::string_view(trimmed).substr(0, equals));
    return true;
}

std::string ValueOf(std::string_view keyLine) {
    return TrimControl(keyLine.substr(keyLine.find('=') + 1));
}

// Whether the first character that is not blank is "[": only such lines are decoded while a
// file is parsed. Bytes below 0x80 are never part of a two-byte character at a line's start.
bool StartsWithBracket(std::string_view bytes, size_t unit) {
    for (size_t at = 0; at + unit <= bytes.size(); at += unit) {
        const bool ascii = unit == 1 || bytes[at + 1] == '\0';
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (!ascii || c > 0x20)
            return ascii && c == '[';
    }
    return false;
}

std::string Unquote(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string CutValue(const std::string& utf8) {
    const std::string bytes = Utf8ToCp949(utf8);
    if (bytes.size() <= kMaxValueBytes)
        return utf8;
    return Cp949ToUtf8(CutCp949(bytes, kMaxValueBytes));
}

} // namespace

TIniProfile::TIniProfile() : newLineEnd_("\r\n"), sections_(1) {}

TIniProfile TIniProfile::FromBytes(std::string bytes) {
    TIniProfile profile;
    profile.encoding_ = EncodingOf(bytes);
    const size_t unit = UnitOf(profile.encoding_);
    const size_t begin = BomOf(profile.encoding_).size();
    const size_t end = bytes.size() - (bytes.size() - begin) % unit;
    profile.oddByte_ = bytes.substr(end);
    profile.read_ = std::move(bytes);
    const std::string_view text = std::string_view(profile.read_).substr(0, end);
    for (size_t at = begin; at < end;) {
        const size_t next = NextLineStart(text, at, unit);
        profile.AddLine({false, false, at, next - at});
        at = next;
    }
    const bool lf = EndsLinesWithLf(text.substr(begin), unit);
    profile.newLineEnd_ = profile.Encoded(lf ? "\n" : "\r\n");
    return profile;
}

void TIniProfile::AddLine(const TLine& line) {
    std::string name;
    if (StartsWithBracket(BytesOf(line), UnitOf(encoding_)) && SectionName(TextOf(line), name)) {
        sectionIndex_.try_emplace(FoldAscii(name), sections_.size());
        sections_.emplace_back();
    }
    sections_.back().lines.push_back(line);
}

std::string_view TIniProfile::BytesOf(const TLine& line) const {
    return std::string_view(line.written ? written_ : read_).substr(line.offset, line.length);
}

std::string TIniProfile::TextOf(const TLine& line) const {
    std::string_view bytes = BytesOf(line);
    bytes.remove_suffix(LineEndLength(bytes, UnitOf(encoding_)));
    return Decode(bytes, encoding_);
}

std::string TIniProfile::Encoded(std::string_view utf8) const {
    return Encode(utf8, encoding_);
}

TIniProfile::TLine TIniProfile::Stored(std::string_view bytes) {
    const TLine line{true, false, written_.size(), bytes.size()};
    written_ += bytes;
    return line;
}

std::string TIniProfile::ToBytes() const {
    std::string bytes(BomOf(encoding_));
    bytes.reserve(read_.size() + written_.size() + newLineEnd_.size());
    for (const TSection& section : sections_) {
        for (const TLine& line : section.lines) {
            bytes += BytesOf(line);
            if (line.endAdded)
                bytes += newLineEnd_;
        }
    }
    bytes += oddByte_;
    return bytes;
}

TIniProfile::TKeyIndex& TIniProfile::KeysOf(const TSection& section) const {
    if (section.keys)
        return *section.keys;
    TKeyIndex& index = section.keys.emplace();
    for (size_t i = 1; i < section.lines.size(); ++i) {
        std::string key;
        if (KeyOf(TextOf(section.lines[i]), key)) {
            index.lines.try_emplace(FoldAscii(key), i);
            index.keysEnd = i + 1;
        }
    }
    return index;
}

const TIniProfile::TLine* TIniProfile::KeyLine(std::string_view section,
                                               std::string_view key) const {
    const auto found = sectionIndex_.find(FoldAscii(section));
    if (found == sectionIndex_.end())
        return nullptr;
    const TSection& lines = sections_[found->second];
    const TKeyIndex& keys = KeysOf(lines);
    const auto line = keys.lines.find(FoldAscii(key));
    return line == keys.lines.end() ? nullptr : &lines.lines[line->second];
}

bool TIniProfile::Find(std::string_view section, std::string_view key, std::string& value) const {
    const TLine* line = KeyLine(section, key);
    if (line == nullptr)
        return false;
    value = CutValue(Unquote(ValueOf(TextOf(*line))));
    return true;
}

std::string TIniProfile::Read(std::string_view section, std::string_view key,
                              std::string_view defaultValue) const {
    std::string value;
    return Find(section, key, value) ? value : std::string(defaultValue);
}

void TIniProfile::Write(std::string_view section, std::string_view key, std::string_view value) {
    // A line that already says this is left alone, so that whatever the codec could not carry
    // through a read and a write (a value in another encoding) is never replaced by "?".
    std::string current;
    if (Find(section, key, current) && current == value)
        return;
    const std::string line = Encoded(std::string(key) + "=" + std::string(value));
    TSection& target = SectionToWrite(section);
    const TKeyIndex& keys = KeysOf(target);
    if (const auto found = keys.lines.find(FoldAscii(key)); found != keys.lines.end())
        ReplaceLine(target.lines[found->second], line);
    else
        InsertKey(target, key, line);
    changed_ = true;
}

// The new text keeps the old line's own line end.
void TIniProfile::ReplaceLine(TLine& old, std::string_view text) {
    const std::string_view bytes = BytesOf(old);
    const std::string end(bytes.substr(bytes.size() - LineEndLength(bytes, UnitOf(encoding_))));
    const bool endAdded = old.endAdded;
    old = Stored(std::string(text) + end);
    old.endAdded = endAdded;
}

TIniProfile::TSection& TIniProfile::SectionToWrite(std::string_view section) {
    const auto [entry, added] = sectionIndex_.try_emplace(FoldAscii(section), sections_.size());
    if (added) {
        if (!sections_.back().lines.empty())
            EndLine(sections_.back().lines.back());
        sections_.emplace_back().lines.push_back(
            Stored(Encoded("[" + std::string(section) + "]") + newLineEnd_));
    }
    return sections_[entry->second];
}

// After the section's last key line, so that a comment or blank line closing the section stays
// where it was; no key line comes later, so no index moves.
void TIniProfile::InsertKey(TSection& section, std::string_view key, std::string_view line) {
    TKeyIndex& keys = KeysOf(section);
    EndLine(section.lines[keys.keysEnd - 1]);
    const TLine stored = Stored(std::string(line) + newLineEnd_);
    section.lines.insert(section.lines.begin() + static_cast<std::ptrdiff_t>(keys.keysEnd), stored);
    keys.lines.emplace(FoldAscii(key), keys.keysEnd++);
}

// Only the file's last line can lack a line end; it needs one once another line follows.
void TIniProfile::EndLine(TLine& line) const {
    if (LineEndLength(BytesOf(line), UnitOf(encoding_)) == 0)
        line.endAdded = true;
}

TIniProfile LoadIniProfile(const std::string& path, const TFileReader& read) {
    TFileContents file = read(path);
    if (file.state == TFileState::kUnreadable)
        throw TFileError("cannot read '" + path + "'", 0, path);
    return TIniProfile::FromBytes(std::move(file.bytes));
}

TIniProfile ReadIniProfile(const std::string& path, const TFileReader& read) {
    try {
        return LoadIniProfile(path, read);
    } catch (...) {
        return {};
    }
}

std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view defaultValue) {
    try {
        return ReadIniProfile(path).Read(section, key, defaultValue);
    } catch (...) {
        return std::string(defaultValue);
    }
}

void WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
    WriteIniValues(path, section, {{std::string(key), std::string(value)}});
}

void WriteIniValues(const std::string& path, std::string_view section,
                    const std::vector<TIniValue>& values) {
    TIniProfile profile = LoadIniProfile(path);
    for (const TIniValue& value : values)
        profile.Write(section, value.key, value.value);
    if (profile.Changed())
        WriteFileAtomically(path, profile.ToBytes());
}

} // namespace glimra
