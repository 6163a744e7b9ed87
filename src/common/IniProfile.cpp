#include "common/IniProfile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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
    unsigned char any = 0; // no early exit, so that the compiler can take many bytes at once
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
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
    if (unit == 1) { // most files: two fast searches instead of a look at every byte
        const size_t size = bytes.size();
        const void* lf =
            from < size ? std::memchr(bytes.data() + from, '\n', size - from) : nullptr;
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) : size;
        if (const void* cr =
                end > from ? std::memchr(bytes.data() + from, '\r', end - from) : nullptr)
            end = static_cast<size_t>(static_cast<const char*>(cr) - bytes.data());
        if (end == size)
            return size;
        const bool crLf = bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n';
        return end + (crLf ? 2 : 1);
    }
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

// Removes bytes of value 0x20 and below from both ends, without a copy.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

bool IsComment(std::string_view trimmed) {
    return !trimmed.empty() && trimmed[0] == ';';
}

// "[name]" (blanks around allowed) → name; anything else is not a header.
bool SectionName(std::string_view line, std::string_view& name) {
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return false;
    const size_t close = trimmed.find(']');
    if (close == std::string_view::npos)
        return false;
    name = Trimmed(trimmed.substr(1, close - 1));
    return true;
}

// The key of a "key=value" line; comments and lines without "=" have none.
bool KeyOf(std::string_view line, std::string_view& key) {
    const std::string_view trimmed = Trimmed(line);
    const size_t equals = trimmed.find('=');
    if (IsComment(trimmed) || equals == std::string_view::npos)
        return false;
    key = Trimmed(trimmed.substr(0, equals));
    return true;
}

std::string_view ValueOf(std::string_view keyLine) {
    return Trimmed(keyLine.substr(keyLine.find('=') + 1));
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

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A character never takes fewer CP949 bytes than UTF-8 ones, and never none: only a value
// longer than the cut in UTF-8 needs converting, and then only its first characters.
std::string CutValue(std::string_view utf8) {
    if (utf8.size() <= kMaxValueBytes)
        return std::string(utf8);
    size_t characters = 0;
    size_t end = 0;
    for (; end < utf8.size(); ++end) {
        const bool starts = (static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80;
        if (starts && characters++ == kMaxValueBytes + 1)
            break;
    }
    const std::string_view head = utf8.substr(0, end);
    const std::string bytes = Utf8ToCp949(head);
    if (bytes.size() <= kMaxValueBytes)
        return std::string(head);
    return Cp949ToUtf8(CutCp949(bytes, kMaxValueBytes));
}

size_t CountOf(std::string_view text, char c) {
    size_t count = 0;
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at != end; ++at, ++count) {
        at = static_cast<const char*>(std::memchr(at, c, static_cast<size_t>(end - at)));
        if (at == nullptr)
            break;
    }
    return count;
}

uint64_t HashOf(std::string_view folded) {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : folded)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash ^ (hash >> 29);
}

} // namespace

// ---- the line index ----

namespace {

constexpr unsigned kOffsetBits = 28;
constexpr uint32_t kOffsetMask = (uint32_t{1} << kOffsetBits) - 1;
static_assert(kMaxIniFileBytes < kOffsetMask);

uint32_t TagOf(uint64_t hash) {
    return static_cast<uint32_t>(hash >> 60) << kOffsetBits;
}

uint32_t OffsetOf(uint32_t slot) {
    return (slot & kOffsetMask) - 1;
}

} // namespace

uint32_t TIniProfile::TLineIndex::Find(std::string_view folded, const TNameAt& nameAt) const {
    if (slots_.empty())
        return kNone;
    const uint64_t hash = HashOf(folded);
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const uint32_t entry = slots_[slot];
        if ((entry & ~kOffsetMask) == TagOf(hash) && nameAt(OffsetOf(entry)) == folded)
            return OffsetOf(entry);
    }
    return kNone;
}

void TIniProfile::TLineIndex::Add(uint32_t offset, std::string_view folded, const TNameAt& nameAt) {
    if ((count_ + 1) * 4 > slots_.size() * 3)
        Grow(nameAt);
    const uint64_t hash = HashOf(folded);
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const uint32_t entry = slots_[slot];
        if ((entry & ~kOffsetMask) == TagOf(hash) && nameAt(OffsetOf(entry)) == folded)
            return;
    }
    slots_[slot] = TagOf(hash) | (offset + 1);
    ++count_;
}

void TIniProfile::TLineIndex::Reserve(size_t names) {
    if (count_ != 0)
        return;
    size_t size = 16;
    while (size * 3 < names * 4)
        size *= 2;
    if (size > slots_.size())
        slots_.assign(size, 0);
}

void TIniProfile::TLineIndex::Grow(const TNameAt& nameAt) {
    std::vector<uint32_t> old(std::max<size_t>(16, slots_.size() * 2), 0);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const uint32_t entry : old) {
        if (entry == 0)
            continue;
        size_t slot = HashOf(nameAt(OffsetOf(entry))) & mask;
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = entry;
    }
}

// ---- lines ----

// The bytes themselves where they are ASCII text, else their decoded copy.
struct TIniProfile::TLineText {
    std::string decoded;
    std::string_view text;
};

size_t TIniProfile::Unit() const {
    return UnitOf(encoding_);
}

TIniProfile::TLine TIniProfile::LineAt(uint32_t at) const {
    const size_t next = NextLineStart(Text(), at, Unit());
    std::string_view content = Text().substr(at, next - at);
    content.remove_suffix(LineEndLength(content, Unit()));
    return {content, static_cast<uint32_t>(next)};
}

TIniProfile::TLineText TIniProfile::TextOf(std::string_view content) const {
    TLineText line;
    if (encoding_ != TTextEncoding::kUtf16LeBom && IsAscii(content)) {
        line.text = content;
    } else {
        line.decoded = Decode(content, encoding_);
        line.text = line.decoded;
    }
    return line;
}

bool TIniProfile::IsHeader(const TLine& line, std::string* foldedName) const {
    if (!StartsWithBracket(line.content, Unit()))
        return false;
    const TLineText text = TextOf(line.content);
    std::string_view name;
    if (!SectionName(text.text, name))
        return false;
    if (foldedName != nullptr)
        *foldedName = FoldAscii(name);
    return true;
}

// The line's bytes up to the first `stop`, when all of them are ASCII: then they read the same
// whatever follows, and nothing after them needs to be looked at. Empty otherwise.
std::string_view TIniProfile::AsciiHead(uint32_t at, char stop) const {
    if (encoding_ == TTextEncoding::kUtf16LeBom)
        return {};
    const std::string_view text = Text();
    for (size_t i = at; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == static_cast<unsigned char>(stop))
            return text.substr(at, i + 1 - at);
        if (c >= 0x80 || c == '\r' || c == '\n')
            return {};
    }
    return {};
}

std::string TIniProfile::FoldedHeaderAt(uint32_t offset) const {
    std::string_view name;
    if (const std::string_view head = AsciiHead(offset, ']'); !head.empty()) {
        SectionName(head, name);
        return FoldAscii(name);
    }
    std::string folded;
    IsHeader(LineAt(offset), &folded);
    return folded;
}

std::string TIniProfile::FoldedKeyAt(uint32_t offset) const {
    std::string_view key;
    if (const std::string_view head = AsciiHead(offset, '='); !head.empty()) {
        KeyOf(head, key);
        return FoldAscii(key);
    }
    const TLineText line = TextOf(LineAt(offset).content);
    KeyOf(line.text, key);
    return FoldAscii(key);
}

// ---- the profile ----

TIniProfile::TIniProfile() : newLineEnd_("\r\n") {}

TIniProfile TIniProfile::FromBytes(std::string bytes) {
    if (bytes.size() > kMaxIniFileBytes)
        throw std::length_error("INI file too large");
    TIniProfile profile;
    profile.encoding_ = EncodingOf(bytes);
    const size_t unit = profile.Unit();
    const size_t begin = BomOf(profile.encoding_).size();
    profile.textBegin_ = static_cast<uint32_t>(begin);
    profile.textEnd_ = static_cast<uint32_t>(bytes.size() - (bytes.size() - begin) % unit);
    profile.read_ = std::move(bytes);
    const bool lf = EndsLinesWithLf(profile.Text().substr(begin), unit);
    profile.newLineEnd_ = profile.Encoded(lf ? "\n" : "\r\n");
    return profile;
}

std::string TIniProfile::Encoded(std::string_view utf8) const {
    return Encode(utf8, encoding_);
}

const TIniProfile::TLineIndex& TIniProfile::Sections() const {
    TLineIndex& index = sections_;
    if (sectionsIndexed_)
        return index;
    sectionsIndexed_ = true;
    const auto nameAt = [this](uint32_t offset) { return FoldedHeaderAt(offset); };
    std::string name;
    for (uint32_t at = textBegin_; at < textEnd_;) {
        const TLine line = LineAt(at);
        if (IsHeader(line, &name))
            index.Add(at, name, nameAt);
        at = line.next;
    }
    return index;
}

// The section's state, made at its first lookup: its key lines indexed up to the next header.
TIniProfile::TSection* TIniProfile::SectionOf(std::string_view section) const {
    const std::string folded = FoldAscii(section);
    if (const auto found = looked_.find(folded); found != looked_.end())
        return &found->second;
    const uint32_t header =
        Sections().Find(folded, [this](uint32_t offset) { return FoldedHeaderAt(offset); });
    if (header == kNone)
        return nullptr;
    TSection& state = looked_[folded];
    state.header = header;
    state.keysEnd = LineAt(header).next;
    // Every key line holds an "=", and with names of their own, takes some bytes: a cheap
    // bound on the section's keys, without reading its lines twice.
    const std::string_view rest = Text().substr(state.keysEnd);
    state.keys.Reserve(std::min(CountOf(rest, '='), rest.size() / 8));
    const auto nameAt = [this](uint32_t offset) { return FoldedKeyAt(offset); };
    for (uint32_t at = state.keysEnd; at < textEnd_;) {
        const TLine line = LineAt(at);
        if (IsHeader(line, nullptr))
            break;
        const TLineText text = TextOf(line.content);
        std::string_view key;
        if (KeyOf(text.text, key)) {
            state.keys.Add(at, FoldAscii(key), nameAt);
            state.keysEnd = line.next;
        }
        at = line.next;
    }
    return &state;
}

bool TIniProfile::Find(std::string_view section, std::string_view key, std::string& value) const {
    const TSection* state = SectionOf(section);
    if (state == nullptr)
        return false;
    const std::string folded = FoldAscii(key);
    for (const TWrittenLine& line : state->written) {
        if (line.foldedKey == folded) {
            value = CutValue(Unquote(ValueOf(Decode(line.bytes, encoding_))));
            return true;
        }
    }
    if (state->header == kNone)
        return false;
    const uint32_t at =
        state->keys.Find(folded, [this](uint32_t offset) { return FoldedKeyAt(offset); });
    if (at == kNone)
        return false;
    const TLineText line = TextOf(LineAt(at).content);
    value = CutValue(Unquote(ValueOf(line.text)));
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
    std::string line = Encoded(std::string(key) + "=" + std::string(value));
    TSection& state = SectionToWrite(section);
    const std::string folded = FoldAscii(key);
    changed_ = true;
    for (TWrittenLine& written : state.written) {
        if (written.foldedKey == folded) {
            written.bytes = std::move(line);
            return;
        }
    }
    TWrittenLine written{folded, std::move(line)};
    if (state.header != kNone) {
        const uint32_t at =
            state.keys.Find(folded, [this](uint32_t offset) { return FoldedKeyAt(offset); });
        if (at != kNone) {
            written.replaces = at;
            written.replacedBytes = static_cast<uint32_t>(LineAt(at).content.size());
        }
    }
    state.written.push_back(std::move(written));
}

TIniProfile::TSection& TIniProfile::SectionToWrite(std::string_view section) {
    if (TSection* state = SectionOf(section))
        return *state;
    const std::string folded = FoldAscii(section);
    TSection& added = looked_[folded];
    added.name = section;
    added_.push_back(folded);
    return added;
}

// Whether the text's last line lacks a line end: the only line that can, and it needs one
// once another line follows it.
bool TIniProfile::EndsOpen(std::string_view text) const {
    return !text.empty() && LineEndLength(text, Unit()) == 0;
}

// The file as read with every written line in its place: replaced lines keep their own line
// ends, added ones go after their section's last key line, added sections at the end, before
// half a UTF-16 unit if the file ended in one.
std::string TIniProfile::ToBytes() const {
    struct TEdit {
        uint32_t at;
        uint32_t length;
        std::string bytes;
    };
    std::vector<TEdit> edits;
    for (const auto& [name, state] : looked_) {
        if (state.header == kNone)
            continue;
        std::string inserted;
        for (const TWrittenLine& line : state.written) {
            if (line.replaces != kNone)
                edits.push_back({line.replaces, line.replacedBytes, line.bytes});
            else
                inserted += line.bytes + newLineEnd_;
        }
        if (inserted.empty())
            continue;
        if (EndsOpen(Text().substr(0, state.keysEnd)))
            inserted.insert(0, newLineEnd_);
        edits.push_back({state.keysEnd, 0, std::move(inserted)});
    }
    std::sort(edits.begin(), edits.end(),
              [](const TEdit& a, const TEdit& b) { return a.at < b.at; });
    std::string bytes;
    bytes.reserve(read_.size() + newLineEnd_.size());
    bytes += std::string_view(read_).substr(0, textBegin_);
    uint32_t at = textBegin_;
    for (const TEdit& edit : edits) {
        bytes += Text().substr(at, edit.at - at);
        bytes += edit.bytes;
        at = edit.at + edit.length;
    }
    bytes += Text().substr(at);
    for (const std::string& folded : added_) {
        if (EndsOpen(std::string_view(bytes).substr(textBegin_)))
            bytes += newLineEnd_;
        const TSection& state = looked_.at(folded);
        bytes += Encoded("[" + state.name + "]") + newLineEnd_;
        for (const TWrittenLine& line : state.written)
            bytes += line.bytes + newLineEnd_;
    }
    bytes += std::string_view(read_).substr(textEnd_);
    return bytes;
}

TIniProfile LoadIniProfile(const std::string& path, const TFileReader& read) {
    TFileContents file = read(path);
    if (file.state == TFileState::kUnreadable)
        throw TFileError("cannot read '" + path + "'", 0, path);
    if (file.bytes.size() > kMaxIniFileBytes)
        throw TFileError("'" + path + "' is too large for an INI file", 0, path);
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
