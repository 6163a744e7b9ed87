#include "common/IniProfile.h"

#include "common/Cp949.h"
#include "common/FileIO.h"
#include "common/Text.h"

namespace glimra {
namespace {

constexpr size_t kMaxValueBytes = 2047; // what the system's profile reader returns at most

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

bool KeyAndValue(std::string_view line, std::string& key, std::string& value) {
    const std::string trimmed = TrimControl(line);
    const size_t equals = trimmed.find('=');
    if (IsComment(trimmed) || equals == std::string::npos)
        return false;
    key = TrimControl(std::string_view(trimmed).substr(0, equals));
    value = TrimControl(std::string_view(trimmed).substr(equals + 1));
    return true;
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

TIniProfile TIniProfile::FromBytes(std::string_view cp949) {
    TIniProfile profile;
    profile.lines_ = SplitLines(Cp949ToUtf8(cp949));
    return profile;
}

std::string TIniProfile::ToBytes() const {
    std::string text;
    for (const std::string& line : lines_)
        text += line + "\r\n";
    return Utf8ToCp949(text);
}

TIniProfile::TLocation TIniProfile::Locate(std::string_view section, std::string_view key) const {
    TLocation location;
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string name;
        std::string lineKey;
        std::string value;
        if (SectionName(lines_[i], name)) {
            // The first section of that name is the one that counts, as with the system.
            if (location.sectionFound)
                break;
            inSection = EqualsFolded(name, section);
            if (inSection) {
                location.sectionFound = true;
                location.sectionEnd = i + 1;
            }
        } else if (inSection && KeyAndValue(lines_[i], lineKey, value)) {
            location.sectionEnd = i + 1;
            if (!location.keyFound && EqualsFolded(lineKey, key)) {
                location.keyFound = true;
                location.keyLine = i;
            }
        }
    }
    return location;
}

bool TIniProfile::Find(std::string_view section, std::string_view key, std::string& value) const {
    const TLocation location = Locate(section, key);
    if (!location.keyFound)
        return false;
    std::string lineKey;
    KeyAndValue(lines_[location.keyLine], lineKey, value);
    value = CutValue(Unquote(value));
    return true;
}

std::string TIniProfile::Read(std::string_view section, std::string_view key,
                              std::string_view defaultValue) const {
    std::string value;
    return Find(section, key, value) ? value : std::string(defaultValue);
}

void TIniProfile::Write(std::string_view section, std::string_view key, std::string_view value) {
    const std::string line = std::string(key) + "=" + std::string(value);
    const TLocation location = Locate(section, key);
    if (location.keyFound) {
        lines_[location.keyLine] = line;
    } else if (location.sectionFound) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(location.sectionEnd), line);
    } else {
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(line);
    }
}

std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view defaultValue) {
    try {
        const auto bytes = ReadWholeFile(path);
        if (!bytes)
            return std::string(defaultValue);
        return TIniProfile::FromBytes(*bytes).Read(section, key, defaultValue);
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
    TIniProfile profile;
    if (const auto bytes = ReadWholeFile(path))
        profile = TIniProfile::FromBytes(*bytes);
    for (const TIniValue& value : values)
        profile.Write(section, value.key, value.value);
    WriteFileAtomically(path, profile.ToBytes());
}

} // namespace glimra
