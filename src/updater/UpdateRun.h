#pragma once
// The download run of the updater, staged so that the installed program is never left broken:
// every file is downloaded into a staging folder inside the program directory and checked
// against the signed manifest; only when all pass are the installed files replaced (each old
// one renamed aside, the new one moved in, the old ones removed at the end), and the version
// file is written last. A failure before that leaves the installed files as they were; a
// failure while replacing puts every replaced file back; a run killed at any moment is finished
// or undone by RecoverInterruptedUpdate at the next start.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/FileList.h"

namespace glimra {

// The run's own bookkeeping inside the program directory. ParseFileList refuses a list whose
// saved names would touch it (the staging folder's name, the commit record's file name, a name
// ending in the old-file suffix) or that names one saved file twice. The commit record is
// written once every file is staged and checked, before the first installed file is touched,
// and holds the version text and the saved names; while it exists, the staged files are the
// release to install.
inline constexpr const char* kStagingFolder = "update.staging";
inline constexpr const char* kCommitRecord = "update.staging\\commit";
inline constexpr const char* kOldSuffix = ".update-old";
inline constexpr const char* kVersionFile = "version.ini";

struct TFileFacts {
    int64_t size = 0;
    std::string sha256; // lower-case hex
};

// The program directory. Names are relative to it, with "\" between folder and file.
class TProgramFolder {
public:
    virtual ~TProgramFolder() = default;
    virtual bool Exists(const std::string& name) = 0;
    // Throws TFileError.
    virtual void CreateFolder(const std::string& name) = 0;
    // Renames in one step; fails (throws TFileError) when the target exists.
    virtual void Move(const std::string& from, const std::string& to) = 0;
    // Throws TFileError; a missing file is no error.
    virtual void Delete(const std::string& name) = 0;
    // The folder with everything in it; never throws, whatever is left stays.
    virtual void RemoveFolder(const std::string& name) = 0;
    // The names of the files directly in the folder ("" for the program directory itself).
    virtual std::vector<std::string> List(const std::string& folder) = 0;
    // Size and SHA-256 of the file; nothing when it cannot be read.
    virtual std::optional<TFileFacts> Facts(const std::string& name) = 0;
    virtual std::optional<std::string> Read(const std::string& name) = 0;
    // Crash-safe replacement of the whole file. Throws TFileError.
    virtual void Write(const std::string& name, std::string_view bytes) = 0;
};

// What each kind of answer may hold at most; a longer one is refused while it arrives, so a
// server cannot make the updater keep more. A listed file may hold exactly the size its signed
// manifest gives.
inline constexpr uint64_t kVersionTextMaxBytes = 4 * 1024;
inline constexpr uint64_t kFileListMaxBytes = 256 * 1024;
inline constexpr uint64_t kManifestMaxBytes = 256 * 1024;
inline constexpr uint64_t kSignatureMaxBytes = 4 * 1024;

// How long honest work may take. A fixed limit either cuts off a slow line or lets a hostile
// server hold the run for as long as the limit, so the limits follow the size of the work:
// every request may take the time-out (connecting, the server's first answer) plus its bytes at
// the floor rate, the bytes being the signed size of a file or the cap of a text; the whole run
// kRunTimeoutFactor time-outs (the version check, the texts, the installation) plus the signed
// release's bytes at the floor rate. While the body arrives, every window of the time-out must
// bring the floor rate's worth of it, so that a server dripping below the floor is cut off
// within a window or two, whatever the size it announced.
inline constexpr uint64_t kFloorBytesPerSecond = 16 * 1024;
inline constexpr int kRunTimeoutFactor = 4;
// bytes at the floor rate, rounded up.
std::chrono::milliseconds TimeAtFloor(uint64_t bytes);
// What one request for bytes may take from its start to its last byte.
std::chrono::milliseconds RequestTimeFor(std::chrono::milliseconds timeout, uint64_t bytes);

class TDownloadView;

// The update server below its base URL. Both calls throw a std::exception whose text says why
// (no connection, the status, a size beyond the cap, a time-out, a cancel).
class TReleaseServer {
public:
    virtual ~TReleaseServer() = default;
    // GET of base URL + name: the body's bytes, unchanged (the run checks the manifest's
    // signature over them and reads the texts as code page 949), at most maxBytes of them.
    virtual std::string Get(const std::string& name, uint64_t maxBytes) = 0;
    // Downloads base URL + name into the folder (relative to the program directory) under
    // ExtractUrlFileName of the URL; the file must be exactly size bytes long, and the transfer
    // is refused as soon as it passes that. Progress goes to view.FileProgress. A failed
    // download leaves no file behind.
    virtual void Download(const std::string& name, const std::string& folder, int64_t size,
                          TDownloadView& view) = 0;
};

// Verifies "manifest.sig" (base64 text, as fetched) over the manifest's exact bytes with the
// configured public key.
class TSignatureCheck {
public:
    virtual ~TSignatureCheck() = default;
    virtual bool Verify(std::string_view message, std::string_view signatureBase64) = 0;
};

// The download window's labels and bars.
class TDownloadView {
public:
    virtual ~TDownloadView() = default;
    // progressTotal's maximum: the sum of the sizes, as a 32-bit value.
    virtual void SetTotalMaximum(int32_t maximum) = 0;
    // File number (1-based) of count: progressFile to 0 with the size as maximum, labelFile
    // "파일 : " + name, labelTotal "전체 : " + number + " / " + count.
    virtual void BeginFile(int number, int count, const std::string& name, int32_t size) = 0;
    // Bytes of the files done so far (their listed sizes); progressTotal shows it plus the
    // current file's progress.
    virtual void SetTotalDone(int64_t totalDone) = 0;
    // Bytes of the current file received so far: progressFile, and progressTotal with it.
    virtual void FileProgress(int64_t received) = 0;
};

// Whoever watches the run: the log of its refusals, and the one moment it can no longer be
// abandoned (while the installed files are being replaced).
class TRunWatch {
public:
    virtual ~TRunWatch() = default;
    // Why the run refused, stopped or found nothing to do, in words for a log.
    virtual void Note(const std::string& reason) = 0;
    // Before the first installed file is touched: false when the run has been given up (its
    // deadline passed, the window was closed), and then nothing is touched. After true, the run
    // is not given up until EndCommit.
    virtual bool BeginCommit() = 0;
    virtual void EndCommit() = 0;
    // The signed manifest gives the release this many bytes: the run may take their time at the
    // floor rate longer. Told once, before the first file is downloaded.
    virtual void ReleaseSize(uint64_t bytes) = 0;
};

enum class TRunOutcome {
    kStopped,   // the list itself was unusable: window stays open, Ostrel is not started
    kNothing,   // empty list (or none could be had): nothing touched; start Ostrel and close
    kRefused,   // a download, a check or the installation failed: nothing changed; start Ostrel
                // and close. (If putting the old files back failed too, the commit record stays
                // and the next start finishes the installation.)
    kInstalled, // every file replaced and the version file written; start Ostrel and close
};

struct TRunPorts {
    TProgramFolder& folder;
    TReleaseServer& server;
    TSignatureCheck& signature;
    TDownloadView& view;
    TRunWatch& watch;
};

// One download run for the server's version text (already trimmed, UTF-8). In order: the file
// list (nothing → empty; a problem → kStopped with no further request; no files → kNothing);
// the total bar's maximum; the manifest and its signature, which must cover the list and the
// version (else kRefused, nothing created); the release's size to the watch; every file into the
// staging folder, checked for its size and hash; the commit record; each installed file renamed
// aside and the staged one moved in; the version file (a failure in this or the moves puts every
// old file back and gives kRefused); the old files, the record and the staging folder removed.
// Refuses while a commit record that the last start could not settle is still there, and
// refuses a version text that the version file cannot hold as it is (VersionTextProblem).
// Every outcome but kInstalled is noted with its reason. Never throws a std::exception
// (TGlimraError included); it never catches anything else.
TRunOutcome RunUpdate(const TRunPorts& ports, const std::string& serverVersion);

// Why the server's version text (UTF-8, trimmed) cannot be stored in the version file as it is,
// or nothing when it can: the version file must read back equal to it, or every later start
// would update again. A byte that is not code page 949 (it arrives as U+FFFD) or a NUL byte is
// such a text.
std::optional<std::string> VersionTextProblem(const std::string& serverVersion);

// At every start, before the update check: finishes a run whose files were all checked (its
// commit record is there: the staged files moved in, the version file written) or, when that
// fails, puts the old files back; without a record, undoes a run that was not committed (an
// old file whose installed one is missing is moved back, the staging folder removed). Then
// removes every "*.update-old" left in the program directory. When neither finishing nor
// undoing comes to an end, everything stays as it is for the next start. Never throws a
// std::exception.
void RecoverInterruptedUpdate(TProgramFolder& folder);

// Whether the local version text differs from the server's. CR LF, CR and LF count as the same
// line end and codes 0-32 are trimmed from both ends; otherwise the bytes must be equal (case
// matters, and there is no ordering: any difference is due). Treating the line ends as equal
// keeps a server text with LF line ends from updating again at every start, since the version
// file holds CR LF.
bool UpdateDue(std::string_view localVersion, std::string_view serverVersion);

} // namespace glimra
