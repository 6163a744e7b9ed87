// INI files and the options store. The input is a file, then optionally writes, each three
// pieces (section, key, value) after a 0xFE byte. Whatever the file: an unchanged profile gives
// back every byte; a written value reads back, also after a save and a load, and no other key
// changes; the options store's save of what it loaded loads as the same values.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "common/Cp949.h"
#include "common/FileIO.h"
#include "common/IniProfile.h"
#include "common/Text.h"
#include "settings/Options.h"
#include "settings/OptionsStore.h"
#include "support/TempFolder.h"

namespace {

using glimra::TIniProfile;
using glimra::fuzz::Check;
using TName = std::pair<std::string, std::string>; // folded section and key

struct TWrite {
    std::string section, key, value;
};

bool HasByte(std::string_view text, std::string_view bytes) {
    return text.find_first_of(bytes) != std::string_view::npos;
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

bool TrimmedAlready(std::string_view text) {
    return text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back()));
}

// What a write can state and a read give back unchanged: one line, no blanks at the ends, no
// quotes around, within the read's cut, and text that CP949 holds.
bool Writable(const TWrite& write) {
    const std::string_view value = write.value;
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return !HasByte(write.section, "\r\n]") && !HasByte(write.key, "\r\n=") &&
           !HasByte(value, "\r\n") && !write.key.starts_with('[') && !write.key.starts_with(';') &&
           TrimmedAlready(write.section) && TrimmedAlready(write.key) && TrimmedAlready(value) &&
           !quoted && glimra::Utf8ToCp949(value).size() <= 2047 &&
           (write.section + write.key + write.value).find("\xEF\xBF\xBD") == std::string::npos;
}

std::vector<TWrite> WritesOf(const std::vector<std::string>& pieces) {
    std::vector<TWrite> writes;
    for (size_t i = 1; i + 2 < pieces.size() && writes.size() < 16; i += 3) {
        TWrite write{glimra::Cp949ToUtf8(pieces[i]), glimra::Cp949ToUtf8(pieces[i + 1]),
                     glimra::Cp949ToUtf8(pieces[i + 2])};
        if (Writable(write))
            writes.push_back(std::move(write));
    }
    return writes;
}

TName Folded(const std::string& section, const std::string& key) {
    return {glimra::FoldAscii(section), glimra::FoldAscii(key)};
}

// Every section and key that the writes name, in every pairing, with their values before.
std::map<TName, std::string> ValuesOf(const TIniProfile& profile,
                                      const std::vector<TWrite>& writes) {
    std::map<TName, std::string> values;
    for (const TWrite& section : writes)
        for (const TWrite& key : writes)
            values[Folded(section.section, key.key)] =
                profile.Read(section.section, key.key, "\x01missing");
    return values;
}

void CheckProfile(const std::string& file, const std::vector<TWrite>& writes) {
    TIniProfile profile = TIniProfile::FromBytes(file);
    Check(profile.ToBytes() == file, "an unchanged profile gives back every byte");
    std::map<TName, std::string> expected = ValuesOf(profile, writes);
    for (const TWrite& write : writes) {
        profile.Write(write.section, write.key, write.value);
        expected[Folded(write.section, write.key)] = write.value;
        Check(profile.Read(write.section, write.key, "\x01missing") == write.value,
              "a written value reads back");
    }
    const TIniProfile saved = TIniProfile::FromBytes(profile.ToBytes());
    for (const auto& [name, value] : expected) {
        Check(profile.Read(name.first, name.second, "\x01missing") == value,
              "a write changes no other key");
        Check(saved.Read(name.first, name.second, "\x01missing") == value,
              "values read the same after a save and a load");
    }
    Check(profile.Changed() || saved.ToBytes() == file, "a profile without changes saves as read");
}

class TNoHooks : public glimra::TOptionsLoadHooks {
    void HideTrayIcon() override {}
    void LoadLists() override {}
};

void CheckOptionsStore(const std::string& file) {
    static const glimra::test::TTempFolder folder("fuzz-ini");
    const std::string path = folder.File("options.ini");
    const std::string config = folder.File("Config.ini");
    glimra::WriteFileAtomically(path, file);
    glimra::TOptionsModel model;
    TNoHooks hooks;
    glimra::ApplyOptionValues(glimra::ReadOptionValues(path, config), model, hooks);
    glimra::SaveOptions(model, path);
    glimra::TOptionFileValues saved = glimra::OptionValuesOf(model);
    saved.TrayAutoHideN = "0"; // Config.ini is not there, and a save does not write it
    Check(glimra::ReadOptionValues(path, config) == saved,
          "the options saved load as they were saved");
    std::filesystem::remove(glimra::PathFromUtf8(path));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> pieces = glimra::fuzz::Pieces(glimra::fuzz::BytesOf(data, size));
    CheckProfile(pieces[0], WritesOf(pieces));
    CheckOptionsStore(pieces[0]);
    return 0;
}
