#include "updater/Manifest.h"

#include <limits>
#include <unordered_set>

#include "updater/UpdateRun.h"

namespace glimra {
namespace {

constexpr std::string_view kVersionPrefix = "version;";

// Lines end at LF, with or without a CR before it; a final line break adds no line. A CR
// elsewhere stays part of its line, where it makes the line fail the field checks.
std::vector<std::string_view> ManifestLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

std::optional<int64_t> ParseSize(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool IsSha256Hex(std::string_view text) {
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// No file name holds one, and a CR alone in the text would otherwise hide a line in a name.
bool HasControlCode(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    return false;
}

// "<name>;<size>;<sha256>". The two fields after the name are cut from the right, so a name
// may hold ";" (the file list allows it inside quotes).
std::optional<TManifestEntry> ParseEntry(std::string_view line) {
    const size_t hashSeparator = line.rfind(';');
    if (hashSeparator == std::string_view::npos || hashSeparator == 0)
        return std::nullopt;
    const size_t sizeSeparator = line.rfind(';', hashSeparator - 1);
    if (sizeSeparator == std::string_view::npos || sizeSeparator == 0)
        return std::nullopt;
    const std::string_view hash = line.substr(hashSeparator + 1);
    const auto size = ParseSize(line.substr(sizeSeparator + 1, hashSeparator - sizeSeparator - 1));
    const std::string_view name = line.substr(0, sizeSeparator);
    if (!size || !IsSha256Hex(hash) || HasControlCode(name))
        return std::nullopt;
    return TManifestEntry{std::string(name), *size, std::string(hash)};
}

} // namespace

std::optional<TManifest> ParseManifest(std::string_view text) {
    const std::vector<std::string_view> lines = ManifestLines(text);
    TManifest manifest;
    size_t i = 0;
    for (; i < lines.size() && lines[i].starts_with(kVersionPrefix); ++i) {
        if (i > 0)
            manifest.version += "\r\n";
        manifest.version += lines[i].substr(kVersionPrefix.size());
    }
    if (i == 0)
        return std::nullopt;
    std::unordered_set<std::string> names;
    for (; i < lines.size(); ++i) {
        auto entry = ParseEntry(lines[i]);
        if (!entry || !names.insert(entry->name).second)
            return std::nullopt;
        manifest.files.push_back(std::move(*entry));
    }
    return manifest;
}

const TManifestEntry* FindManifestEntry(const TManifest& manifest, std::string_view name) {
    for (const TManifestEntry& entry : manifest.files)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool ManifestCoversRelease(const TManifest& manifest, std::string_view serverVersion,
                           const std::vector<TListedFile>& files) {
    if (UpdateDue(manifest.version, serverVersion))
        return false;
    for (const TListedFile& file : files) {
        const TManifestEntry* entry = FindManifestEntry(manifest, file.name);
        if (entry == nullptr || entry->size != file.size)
            return false;
    }
    return true;
}

} // namespace glimra
