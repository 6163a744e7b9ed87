#pragma once
// INI files with the system's profile semantics: section and key names compared without ASCII
// case, values read without surrounding blanks and quotation marks and cut to 2047 characters,
// a missing file or key reads as the default, the first write creates the file. The files are
// stored in code page 949 with CR LF line ends; every write replaces the file in one step.
#include <string>
#include <string_view>
#include <vector>

namespace glimra {

// One file's lines, held in memory between load and save.
class TIniProfile {
public:
    // Parses the file's bytes (code page 949).
    static TIniProfile FromBytes(std::string_view cp949);
    std::string ToBytes() const;

    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    std::string Read(std::string_view section, std::string_view key,
                     std::string_view defaultValue) const;
    // Replaces the key's line in place, or adds it at the end of its section, or adds the
    // section at the end of the file.
    void Write(std::string_view section, std::string_view key, std::string_view value);

private:
    struct TLocation {
        size_t sectionEnd = 0; // index after the last key line of the section
        bool sectionFound = false;
        size_t keyLine = 0;
        bool keyFound = false;
    };
    TLocation Locate(std::string_view section, std::string_view key) const;

    std::vector<std::string> lines_; // UTF-8, without line ends
};

// One value per call; the file is opened and released each time. Reading never throws.
std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view defaultValue);
// Throws TFileError when the file cannot be written.
void WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);

struct TIniValue {
    std::string key;
    std::string value;
};
// Writes the values in their order, as that many WriteIniValue calls would, but replaces the
// file once: all of them reach the disk or none does. Throws TFileError.
void WriteIniValues(const std::string& path, std::string_view section,
                    const std::vector<TIniValue>& values);

} // namespace glimra
