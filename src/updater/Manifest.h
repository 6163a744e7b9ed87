#pragma once
// The signed description of a release, "manifest.txt" beside the file list:
//   version;<version text>
//   <name>;<size>;<sha256 in lower-case hex>
// one line per file, CR LF line ends (LF alone is read as well; the final line break is
// optional). A version text of several lines takes one "version;" line for each, joined again
// with CR LF. The name is the file list's name exactly; it may hold ";" since the size and the
// hash are the last two fields. "manifest.sig" is the base64 of the raw r||s ECDSA P-256
// signature over the SHA-256 of the manifest's exact bytes. The text is code page 949, as the
// file list; the run converts it to UTF-8 after the signature check.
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

// Nothing when the text is not a manifest: no "version;" line first, a file line without three
// fields, an empty name or one holding a code below 32, a size that is not a non-negative decimal
// number within 64 bits (digits only), a hash that is not 64 lower-case hex digits, a name listed
// twice.
std::optional<TManifest> ParseManifest(std::string_view text);

// The entry of that name (compared exactly), or null.
const TManifestEntry* FindManifestEntry(const TManifest& manifest, std::string_view name);

// Whether the manifest describes this release: its version is the server's version text (as
// UpdateDue compares them) and every listed file is in it, by its listed name, with the same
// size. Entries for files the list does not name are ignored.
bool ManifestCoversRelease(const TManifest& manifest, std::string_view serverVersion,
                           const std::vector<TListedFile>& files);

} // namespace glimra
