#pragma once
// The signed description of a release, "manifest.txt" beside the file list:
//   version;<version text>
//   <name>;<size>;<sha256 in lower-case hex>
// one line per file, CR LF line ends. "manifest.sig" is the base64 of the raw r||s ECDSA P-256
// signature over the SHA-256 of the manifest's exact bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/FileList.h"

namespace glimra {

struct TManifestEntry {
    std::string name;
    int64_t size = 0;
    std::string sha256; // 64 lower-case hex digits
};

struct TManifest {
    std::string version;
    std::vector<TManifestEntry> files;
};

// Nothing when the text is not a manifest (first line not "version;...", a line without three
// fields, a size that is not a whole number, a hash that is not 64 lower-case hex digits, a
// name listed twice).
std::optional<TManifest> ParseManifest(std::string_view text);

// The entry of that name (compared exactly), or null.
const TManifestEntry* FindManifestEntry(const TManifest& manifest, std::string_view name);

// Whether the manifest describes this release: its version is the server's version text (line
// ends made equal) and every listed file is in it with the same size.
bool ManifestCoversRelease(const TManifest& manifest, std::string_view serverVersion,
                           const std::vector<TListedFile>& files);

} // namespace glimra
