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

// A refusal on the way to the commit, with its reason.
class TRefusal : public TGlimraError {
public:
    using TGlimraError::TGlimraError;
};

// A note must not turn a refusal into an escaping error.
void NoteQuietly(TRunWatch& watch, const std::string& reason) {
    try {
        watch.Note(reason);
    } catch (const std::exception&) {
    }
}

// The text for a log line: control bytes as \xNN.
std::string Printable(const std::string& text) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

TManifest FetchCheckedManifest(const TRunPorts& ports, const std::string& serverVersion,
                               const std::vector<TListedFile>& files) {
    const std::string bytes = ports.server.Get("manifest.txt", kManifestMaxBytes);
    const std::string signature = ports.server.Get("manifest.sig", kSignatureMaxBytes);
    if (!ports.signature.Verify(bytes, signature))
        throw TRefusal("manifest.sig does not verify over manifest.txt with the release key");
    auto manifest = ParseManifest(Cp949ToUtf8(bytes));
    if (!manifest)
        throw TRefusal("manifest.txt cannot be read");
    if (!ManifestCoversRelease(*manifest, serverVersion, files))
        throw TRefusal("manifest.txt is not the manifest of version \"" + Printable(serverVersion) +
                       "\" with the listed files and sizes");
    return *manifest;
}

void CheckStagedFile(const TRunPorts& ports, const TListedFile& file, const TManifestEntry& entry) {
    const auto facts = ports.folder.Facts(Staged(file.savedName));
    if (!facts)
        throw TRefusal(file.name + ": the downloaded file cannot be read");
    if (facts->size != entry.size)
        throw TRefusal(file.name + ": " + std::to_string(facts->size) +
                       " bytes downloaded, the manifest gives " + std::to_string(entry.size));
    if (facts->sha256 != entry.sha256)
        throw TRefusal(file.name + ": SHA-256 " + facts->sha256 + ", the manifest gives " +
                       entry.sha256);
}

// Downloads every file into the staging folder and checks it against the manifest. Throws
// the reason of the first failure.
void StageFiles(const TRunPorts& ports, const std::vector<TListedFile>& files,
                const TManifest& manifest) {
    const int count = static_cast<int>(files.size());
    int64_t totalDone = 0;
    for (int k = 0; k < count; ++k) {
        const TListedFile& file = files[k];
        const TManifestEntry* entry = FindManifestEntry(manifest, file.name);
        if (entry == nullptr || entry->size != file.size)
            throw TRefusal(file.name + ": not in the manifest with its listed size");
        ports.view.BeginFile(k + 1, count, file.name, file.size);
        try {
            ports.server.Download(file.name, kStagingFolder, entry->size, ports.view);
        } catch (const std::exception& error) {
            throw TRefusal(file.name + ": " + error.what());
        }
        CheckStagedFile(ports, file, *entry);
        totalDone += file.size;
        ports.view.SetTotalDone(totalDone);
    }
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
TRunOutcome Commit(TRunWatch& watch, TProgramFolder& folder, const std::vector<TListedFile>& files,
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
    } catch (const std::exception& error) {
        folder.RemoveFolder(kStagingFolder);
        NoteQuietly(watch, std::string("the commit record cannot be written: ") + error.what());
        return TRunOutcome::kRefused;
    }
    try {
        Install(folder, record);
    } catch (const std::exception& error) {
        // When the undo is incomplete the record stays, and the next start finishes the run.
        const bool undone = RollBack(folder, record) && CloseRecord(folder);
        NoteQuietly(watch, std::string("installing failed: ") + error.what() +
                               (undone ? "; the old files are back"
                                       : "; not every old file could be put back, the next "
                                         "start finishes the installation"));
        return TRunOutcome::kRefused;
    }
    RemoveOldFiles(folder, record);
    return TRunOutcome::kInstalled;
}

// Commits unless the run has been given up meanwhile.
TRunOutcome CommitUnlessGivenUp(const TRunPorts& ports, const std::vector<TListedFile>& files,
                                const std::string& serverVersion) {
    if (!ports.watch.BeginCommit()) {
        ports.folder.RemoveFolder(kStagingFolder);
        NoteQuietly(ports.watch, "given up before installing: nothing installed");
        return TRunOutcome::kRefused;
    }
    struct TCommitEnd {
        TRunWatch& watch;
        ~TCommitEnd() { watch.EndCommit(); }
    } end{ports.watch};
    return Commit(ports.watch, ports.folder, files, serverVersion);
}

// The item at fault, as a log shows it: a list may hold a name of any length.
std::string QuotedItem(const std::string& item) {
    constexpr size_t kShown = 200;
    std::string shown = item.substr(0, kShown);
    // Not in the middle of a UTF-8 sequence.
    if (item.size() > kShown) {
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back();
        if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0)
            shown.pop_back();
    }
    return " \"" + Printable(shown) + (item.size() > kShown ? "\"..." : "\"");
}

std::string ProblemText(const TFileList& list) {
    switch (list.problem) {
    case TFileListProblem::kOddItemCount:
        return "filelist.ini has an odd number of items";
    case TFileListProblem::kSizeNotInteger:
        return "filelist.ini has a size that is not a whole number:" + QuotedItem(list.problemItem);
    case TFileListProblem::kForbiddenName:
        return "filelist.ini names a file outside the program folder, a device, one of the "
               "updater's own names, or one file twice:" +
               QuotedItem(list.problemItem);
    case TFileListProblem::kNone:
        break;
    }
    return "filelist.ini is usable";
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
        if (const auto problem = VersionTextProblem(serverVersion)) {
            NoteQuietly(ports.watch, *problem);
            return TRunOutcome::kRefused;
        }
        std::string listText;
        try {
            listText = ports.server.Get("filelist.ini", kFileListMaxBytes);
        } catch (const std::exception& error) {
            NoteQuietly(ports.watch, std::string("no file list: ") + error.what());
            return TRunOutcome::kNothing;
        }
        list = ParseFileList(Cp949ToUtf8(listText));
        if (list.problem != TFileListProblem::kNone) {
            NoteQuietly(ports.watch, ProblemText(list));
            return TRunOutcome::kStopped;
        }
        if (list.files.empty()) {
            NoteQuietly(ports.watch, "filelist.ini lists no file");
            return TRunOutcome::kNothing;
        }
        ports.view.SetTotalMaximum(static_cast<int32_t>(list.totalSize));
        const TManifest manifest = FetchCheckedManifest(ports, serverVersion, list.files);
        ports.watch.ReleaseSize(list.totalSize > 0 ? static_cast<uint64_t>(list.totalSize) : 0);
        // A record that the last start could not settle holds a run that is not over yet.
        if (ports.folder.Exists(kCommitRecord))
            throw TRefusal("the last update is not settled yet (update.staging\\commit)");
        staging = true;
        ports.folder.RemoveFolder(kStagingFolder);
        ports.folder.CreateFolder(kStagingFolder);
        StageFiles(ports, list.files, manifest);
    } catch (const std::exception& error) {
        if (staging)
            ports.folder.RemoveFolder(kStagingFolder);
        NoteQuietly(ports.watch, error.what());
        return TRunOutcome::kRefused;
    }
    return CommitUnlessGivenUp(ports, list.files, serverVersion);
}

std::optional<std::string> VersionTextProblem(const std::string& serverVersion) {
    std::string stored;
    try {
        stored = VersionTextOfBytes(VersionFileBytes(serverVersion));
    } catch (const std::exception&) {
        return "the version text \"" + Printable(serverVersion) +
               "\" cannot be written in code page 949";
    }
    if (UpdateDue(stored, serverVersion))
        return "the version text \"" + Printable(serverVersion) +
               "\" would not read back as it is from version.ini (a byte that is not code page "
               "949, or a NUL): refused, or every start would update again";
    return std::nullopt;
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

std::chrono::milliseconds TimeAtFloor(uint64_t bytes) {
    // Sizes are below 2^31 (the list's) or small caps: the product cannot overflow.
    return std::chrono::milliseconds((bytes * 1000 + kFloorBytesPerSecond - 1) /
                                     kFloorBytesPerSecond);
}

std::chrono::milliseconds RequestTimeFor(std::chrono::milliseconds timeout, uint64_t bytes) {
    return timeout + TimeAtFloor(bytes);
}

bool UpdateDue(std::string_view localVersion, std::string_view serverVersion) {
    return TrimControl(SameLineEnds(localVersion)) != TrimControl(SameLineEnds(serverVersion));
}

} // namespace glimra
