#include "updater/UpdateRun.h"

#include <exception>

#include "common/Cp949.h"
#include "common/Errors.h"
#include "common/Text.h"
#include "common/VersionText.h"
#include "updater/Manifest.h"

namespace glimra {
namespace {

// The commit record: written once every file of a run is staged and checked, before the first
// installed file is touched, and removed only when the run is finished or wholly undone. Its
// presence tells the next start that the staged files are the release to finish. UTF-8, LF
// line ends:
//   glimra-update-commit
//   version;<one line of the version text>      one per line, none for an empty text
//   file;<replace|new>;<saved name>             in list order; "replace" when an installed
//                                               file of that name was there before the commit
//   end
// The version's lines come back joined with CR LF, which is how the version file holds them.
constexpr std::string_view kRecordHeader = "glimra-update-commit";
constexpr std::string_view kRecordEnd = "end";
constexpr std::string_view kRecordVersion = "version;";
constexpr std::string_view kRecordReplace = "file;replace;";
constexpr std::string_view kRecordNew = "file;new;";

struct TCommitFile {
    std::string savedName;
    bool replaces = false; // an installed file of that name was there before
};

struct TCommitRecord {
    std::string version;
    std::vector<TCommitFile> files;
};

std::string Staged(const std::string& savedName) {
    return std::string(kStagingFolder) + "\\" + savedName;
}

std::string Old(const std::string& savedName) {
    return savedName + kOldSuffix;
}

bool EndsWithOldSuffix(std::string_view name) {
    const std::string_view suffix = kOldSuffix;
    return name.size() > suffix.size() &&
           EqualsFolded(name.substr(name.size() - suffix.size()), suffix);
}

std::string RecordText(const TCommitRecord& record) {
    std::string text = std::string(kRecordHeader) + "\n";
    for (const std::string& line : SplitLines(record.version))
        text += std::string(kRecordVersion) + line + "\n";
    for (const TCommitFile& file : record.files)
        text += std::string(file.replaces ? kRecordReplace : kRecordNew) + file.savedName + "\n";
    return text + std::string(kRecordEnd) + "\n";
}

// A saved name as the file list lets through: one plain file name in the program directory.
bool IsPlainSavedName(std::string_view name) {
    return IsSafeReleaseName(name) && ExtractUrlFileName(name) == name;
}

std::optional<TCommitRecord> ParseRecord(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return std::nullopt; // cut short: the "end" line has its line break too
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2 || lines.front() != kRecordHeader || lines.back() != kRecordEnd)
        return std::nullopt;
    TCommitRecord record;
    size_t i = 1;
    for (bool first = true; lines[i].starts_with(kRecordVersion); ++i, first = false)
        record.version +=
            (first ? "" : "\r\n") + std::string(lines[i].substr(kRecordVersion.size()));
    for (; i + 1 < lines.size(); ++i) {
        const std::string_view line = lines[i];
        TCommitFile file;
        file.replaces = line.starts_with(kRecordReplace);
        if (!file.replaces && !line.starts_with(kRecordNew))
            return std::nullopt;
        file.savedName = line.substr((file.replaces ? kRecordReplace : kRecordNew).size());
        if (!IsPlainSavedName(file.savedName))
            return std::nullopt;
        record.files.push_back(std::move(file));
    }
    return record;
}

std::optional<TManifest> FetchCheckedManifest(const TRunPorts& ports,
                                              const std::string& serverVersion,
                                              const std::vector<TListedFile>& files) {
    const auto bytes = ports.server.Get("manifest.txt");
    if (!bytes)
        return std::nullopt;
    const auto signature = ports.server.Get("manifest.sig");
    if (!signature || !ports.signature.Verify(*bytes, *signature))
        return std::nullopt;
    auto manifest = ParseManifest(Cp949ToUtf8(*bytes));
    if (!manifest || !ManifestCoversRelease(*manifest, serverVersion, files))
        return std::nullopt;
    return manifest;
}

// Downloads every file into the staging folder and checks it against the manifest.
bool StageFiles(const TRunPorts& ports, const std::vector<TListedFile>& files,
                const TManifest& manifest) {
    const int count = static_cast<int>(files.size());
    int64_t totalDone = 0;
    for (int k = 0; k < count; ++k) {
        const TListedFile& file = files[k];
        ports.view.BeginFile(k + 1, count, file.name, file.size);
        if (!ports.server.Download(file.name, kStagingFolder))
            return false;
        const auto facts = ports.folder.Facts(Staged(file.savedName));
        const TManifestEntry* entry = FindManifestEntry(manifest, file.name);
        if (!facts || entry == nullptr || facts->size != file.size || facts->size != entry->size ||
            facts->sha256 != entry->sha256)
            return false;
        totalDone += file.size;
        ports.view.SetTotalDone(totalDone);
    }
    return true;
}

// Puts every staged file in place, the installed one of the same name renamed aside first.
// Safe to repeat after an interruption at any point: a file no longer staged is in place.
void RollForward(TProgramFolder& folder, const TCommitRecord& record) {
    for (const TCommitFile& file : record.files) {
        const std::string staged = Staged(file.savedName);
        if (!folder.Exists(staged)) {
            if (!folder.Exists(file.savedName))
                throw TFileError("staged file lost", 0, staged);
            continue;
        }
        if (folder.Exists(file.savedName)) {
            const std::string old = Old(file.savedName);
            if (folder.Exists(old))
                folder.Delete(old);
            folder.Move(file.savedName, old);
        }
        folder.Move(staged, file.savedName);
    }
}

// Puts every old file back, the new one returned to the staging folder so that a later roll
// forward still finds it. False when any step failed: then the record must stay.
bool RollBack(TProgramFolder& folder, const TCommitRecord& record) {
    bool complete = true;
    for (auto file = record.files.rbegin(); file != record.files.rend(); ++file) {
        const std::string staged = Staged(file->savedName);
        const std::string old = Old(file->savedName);
        try {
            if (folder.Exists(old)) {
                if (folder.Exists(file->savedName))
                    folder.Move(file->savedName, staged);
                folder.Move(old, file->savedName);
            } else if (!file->replaces && !folder.Exists(staged) &&
                       folder.Exists(file->savedName)) {
                folder.Move(file->savedName, staged);
            }
        } catch (const std::exception&) {
            complete = false;
        }
    }
    return complete;
}

// The record goes before the staging folder: a record that outlived its staged files would
// make the next start take the old files for the new ones.
bool CloseRecord(TProgramFolder& folder) {
    try {
        folder.Delete(kCommitRecord);
    } catch (const std::exception&) {
        return false;
    }
    folder.RemoveFolder(kStagingFolder);
    return true;
}

// Makes the staged release the installed one: every file moved in, then the version file,
// which is part of the installation: a release whose version file could not be written is
// undone like one whose files could not be moved, so the files and the version always match.
// Throws on the first failure.
void Install(TProgramFolder& folder, const TCommitRecord& record) {
    RollForward(folder, record);
    folder.Write(kVersionFile, VersionFileBytes(record.version));
}

// After the installation: the old files go, then the record. An old file that a running
// program still holds stays and is removed at a later start.
void RemoveOldFiles(TProgramFolder& folder, const TCommitRecord& record) {
    for (const TCommitFile& file : record.files) {
        try {
            folder.Delete(Old(file.savedName));
        } catch (const std::exception&) {
        }
    }
    CloseRecord(folder);
}

// Replaces the installed files with the staged ones; on a failure puts the old ones back.
TRunOutcome Commit(TProgramFolder& folder, const std::vector<TListedFile>& files,
                   const std::string& serverVersion) {
    TCommitRecord record{serverVersion, {}};
    try {
        for (const TListedFile& file : files) {
            // An old file left by an earlier run would be taken for this run's on undo.
            if (folder.Exists(Old(file.savedName)))
                folder.Delete(Old(file.savedName));
            record.files.push_back({file.savedName, folder.Exists(file.savedName)});
        }
        folder.Write(kCommitRecord, RecordText(record));
    } catch (const std::exception&) {
        folder.RemoveFolder(kStagingFolder);
        return TRunOutcome::kRefused;
    }
    try {
        Install(folder, record);
    } catch (const std::exception&) {
        // When the undo is incomplete the record stays, and the next start finishes the run.
        if (RollBack(folder, record))
            CloseRecord(folder);
        return TRunOutcome::kRefused;
    }
    RemoveOldFiles(folder, record);
    return TRunOutcome::kInstalled;
}

// Without a record no installed file was replaced by a finished check; an old file whose
// installed one is missing can only be the installed one itself.
void RestoreLooseOldFiles(TProgramFolder& folder) {
    for (const std::string& name : folder.List("")) {
        if (!EndsWithOldSuffix(name))
            continue;
        const std::string installed =
            name.substr(0, name.size() - std::string_view(kOldSuffix).size());
        try {
            if (!folder.Exists(installed))
                folder.Move(name, installed);
        } catch (const std::exception&) {
        }
    }
}

void DeleteOldFiles(TProgramFolder& folder) {
    for (const std::string& name : folder.List("")) {
        if (!EndsWithOldSuffix(name))
            continue;
        try {
            folder.Delete(name);
        } catch (const std::exception&) {
        }
    }
}

// Finishes the recorded run, or undoes it when it cannot be finished. False when neither
// came to an end: everything then stays for the next start.
bool SettleRecordedRun(TProgramFolder& folder, const TCommitRecord& record) {
    try {
        Install(folder, record);
    } catch (const std::exception&) {
        return RollBack(folder, record) && CloseRecord(folder);
    }
    RemoveOldFiles(folder, record);
    return true;
}

std::string SameLineEnds(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace

TRunOutcome RunUpdate(const TRunPorts& ports, const std::string& serverVersion) {
    TFileList list;
    bool staging = false; // whether this run has begun to use the staging folder
    try {
        list = ParseFileList(Cp949ToUtf8(ports.server.Get("filelist.ini").value_or("")));
        if (list.problem != TFileListProblem::kNone)
            return TRunOutcome::kStopped;
        if (list.files.empty())
            return TRunOutcome::kNothing;
        ports.view.SetTotalMaximum(static_cast<int32_t>(list.totalSize));
        const auto manifest = FetchCheckedManifest(ports, serverVersion, list.files);
        // A record that the last start could not settle holds a run that is not over yet.
        if (!manifest || ports.folder.Exists(kCommitRecord))
            return TRunOutcome::kRefused;
        staging = true;
        ports.folder.RemoveFolder(kStagingFolder);
        ports.folder.CreateFolder(kStagingFolder);
        if (!StageFiles(ports, list.files, *manifest)) {
            ports.folder.RemoveFolder(kStagingFolder);
            return TRunOutcome::kRefused;
        }
    } catch (const std::exception&) {
        if (staging)
            ports.folder.RemoveFolder(kStagingFolder);
        return TRunOutcome::kRefused;
    }
    return Commit(ports.folder, list.files, serverVersion);
}

void RecoverInterruptedUpdate(TProgramFolder& folder) {
    try {
        const auto text = folder.Read(kCommitRecord);
        const auto record = text ? ParseRecord(*text) : std::nullopt;
        if (record) {
            if (!SettleRecordedRun(folder, *record))
                return; // the old files are still needed
        } else {
            RestoreLooseOldFiles(folder);
            folder.RemoveFolder(kStagingFolder);
        }
        DeleteOldFiles(folder);
    } catch (const std::exception&) {
    }
}

bool UpdateDue(std::string_view localVersion, std::string_view serverVersion) {
    return TrimControl(SameLineEnds(localVersion)) != TrimControl(SameLineEnds(serverVersion));
}

} // namespace glimra
