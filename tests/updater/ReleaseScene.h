#pragma once
// An installed program and a newer release on the fake server, ready for a staged run.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FakeRelease.h"
#include "common/Cp949.h"
#include "common/Text.h"
#include "common/VersionText.h"

namespace glimra::testing {

using TFiles = std::map<std::string, std::string>;

struct TScene {
    TFakeFolder folder;
    TFakeServer server{folder};
    TFakeSignature signature;
    TFakeView view;
    TFakeWatch watch;
    std::string version = "2.7.1";
    // Listed name → bytes. "sub/Glimra.dll" is saved as "Glimra.dll"; "readme.txt" is new.
    std::vector<std::pair<std::string, std::string>> release = {
        {"Ostrel.exe", "new Ostrel build"},
        {"sub/Glimra.dll", "new library!"},
        {"readme.txt", "새 버전"},
    };

    TScene() {
        folder.files = {{"Ostrel.exe", "old Ostrel"},
                        {"Glimra.dll", "old library"},
                        {"version.ini", "2.7.0\r\n"},
                        {"options.ini", "the user's own"}};
        Publish();
    }

    // Puts the release on the server: file list, signed manifest, files. Texts in code page 949.
    void Publish() {
        std::string list;
        std::string manifest;
        for (const std::string& line : SplitLines(version))
            manifest += "version;" + line + "\r\n";
        server.files.clear();
        for (const auto& [name, bytes] : release) {
            const std::string size = std::to_string(bytes.size());
            list += name + ";" + size + "\r\n";
            manifest += name + ";" + size + ";" + Sha256HexOf(bytes) + "\r\n";
            server.files[name] = bytes;
        }
        server.texts["filelist.ini"] = Utf8ToCp949(list);
        server.texts["manifest.txt"] = Utf8ToCp949(manifest);
        Sign();
    }
    // Signs whatever manifest the server holds now.
    void Sign() {
        signature.message = server.texts["manifest.txt"];
        signature.signature = "MEUCIQDsignature==\r\n";
        server.texts["manifest.sig"] = signature.signature;
    }

    TRunOutcome Run() { return RunUpdate({folder, server, signature, view, watch}, version); }

    // What the folder holds after a complete installation of the release.
    TFiles NewInstallation(const TFiles& before) const {
        TFiles after = before;
        for (const auto& [name, bytes] : release)
            after[ExtractUrlFileName(name)] = bytes;
        after["version.ini"] = VersionFileBytes(version);
        return after;
    }
};

inline bool HasRunLeftovers(const TFiles& files) {
    for (const auto& [name, bytes] : files)
        if (name.starts_with("update.staging") || name.ends_with(".update-old"))
            return true;
    return false;
}

} // namespace glimra::testing
