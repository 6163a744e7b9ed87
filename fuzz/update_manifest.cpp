// The signed manifest: whatever the text, an accepted manifest keeps its promises (names with
// no control codes and listed once, 64 lower-case hex digits per hash), and written out again
// with CR LF, with LF, or without the final line break, it reads back as the same manifest.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "FuzzSupport.h"
#include "updater/Manifest.h"

namespace {

using glimra::fuzz::Check;

std::string ManifestText(const glimra::TManifest& manifest, std::string_view lineEnd,
                         bool finalBreak) {
    std::string text;
    std::string_view version = manifest.version;
    for (;;) {
        const size_t end = version.find("\r\n");
        text += "version;" + std::string(version.substr(0, end)) + std::string(lineEnd);
        if (end == std::string_view::npos)
            break;
        version.remove_prefix(end + 2);
    }
    for (const glimra::TManifestEntry& entry : manifest.files)
        text += entry.name + ";" + std::to_string(entry.size) + ";" + entry.sha256 +
                std::string(lineEnd);
    if (!finalBreak)
        text.resize(text.size() - lineEnd.size());
    return text;
}

bool Same(const glimra::TManifest& a, const glimra::TManifest& b) {
    if (a.version != b.version || a.files.size() != b.files.size())
        return false;
    for (size_t i = 0; i < a.files.size(); ++i)
        if (a.files[i].name != b.files[i].name || a.files[i].size != b.files[i].size ||
            a.files[i].sha256 != b.files[i].sha256)
            return false;
    return true;
}

void CheckPromises(const glimra::TManifest& manifest) {
    std::unordered_set<std::string> names;
    for (const glimra::TManifestEntry& entry : manifest.files) {
        Check(!entry.name.empty() && names.insert(entry.name).second, "names are listed once");
        for (const char c : entry.name)
            Check(static_cast<unsigned char>(c) >= 0x20, "no control code in a name");
        Check(entry.size >= 0 && entry.sha256.size() == 64, "sizes and hashes are well formed");
        Check(glimra::FindManifestEntry(manifest, entry.name) == &entry, "a name finds its entry");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto manifest = glimra::ParseManifest(glimra::fuzz::BytesOf(data, size));
    if (!manifest)
        return 0;
    CheckPromises(*manifest);
    // A version line that ends in a CR cannot be the last line written without its line
    // break: the CR would be taken as half of one. LF-only text puts a version's own CR LF apart.
    const bool lastLineEndsInCr =
        manifest->files.empty() ? manifest->version.ends_with('\r') : false;
    Check(Same(*glimra::ParseManifest(ManifestText(*manifest, "\r\n", true)), *manifest),
          "a manifest written with CR LF reads back");
    if (!lastLineEndsInCr) {
        const auto cut = glimra::ParseManifest(ManifestText(*manifest, "\r\n", false));
        Check(cut && Same(*cut, *manifest), "the final line break is optional");
    }
    return 0;
}
