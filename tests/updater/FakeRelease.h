#pragma once
// In-memory stand-ins for the staged run's ports: a program folder that logs every operation
// and can fail one or be "killed" at the Nth, a release server that downloads into it, a
// signature that accepts one text over one message, and a view that records what it shows.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/Errors.h"
#include "updater/FileList.h"
#include "updater/Sha256.h"
#include "updater/UpdateRun.h"

namespace glimra::testing {

// The end of the process at an operation: not a std::exception, so nothing in the run can
// catch it, just as nothing runs after a real kill.
struct TKilled {};

class TFakeFolder : public TProgramFolder {
public:
    std::map<std::string, std::string> files; // "name" or "folder\\name" → bytes
    std::set<std::string> folders;
    std::vector<std::string> log;                          // "Op name" or "Move from>to"
    std::set<std::pair<std::string, std::string>> failing; // (op, first name): throws
    int killAt = -1; // index of the operation that never happens; -1 for none
    int operations = 0;

    // A restarted process: nothing fails, nothing is killed.
    void Restart() {
        killAt = -1;
        operations = 0;
        failing.clear();
        log.clear();
    }

    bool Exists(const std::string& name) override {
        Op("Exists", name);
        return files.count(name) > 0 || folders.count(name) > 0;
    }
    void CreateFolder(const std::string& name) override {
        Op("CreateFolder", name);
        folders.insert(name);
    }
    void Move(const std::string& from, const std::string& to) override {
        Op("Move", from, to);
        const auto source = files.find(from);
        if (source == files.end() || files.count(to) > 0 || !ParentExists(to))
            throw TFileError("cannot move", 2, from);
        files[to] = std::move(source->second);
        files.erase(from);
    }
    void Delete(const std::string& name) override {
        Op("Delete", name);
        files.erase(name);
    }
    void RemoveFolder(const std::string& name) override {
        Op("RemoveFolder", name);
        std::erase_if(files, [&](const auto& file) { return file.first.starts_with(name + "\\"); });
        folders.erase(name);
    }
    std::vector<std::string> List(const std::string& folder) override {
        Op("List", folder);
        const std::string prefix = folder.empty() ? "" : folder + "\\";
        std::vector<std::string> names;
        for (const auto& [name, bytes] : files)
            if (name.starts_with(prefix) && name.find('\\', prefix.size()) == std::string::npos)
                names.push_back(name.substr(prefix.size()));
        return names;
    }
    std::optional<TFileFacts> Facts(const std::string& name) override {
        Op("Facts", name);
        const auto file = files.find(name);
        if (file == files.end())
            return std::nullopt;
        return TFileFacts{static_cast<int64_t>(file->second.size()), Sha256HexOf(file->second)};
    }
    std::optional<std::string> Read(const std::string& name) override {
        Op("Read", name);
        const auto file = files.find(name);
        if (file == files.end())
            return std::nullopt;
        return file->second;
    }
    void Write(const std::string& name, std::string_view bytes) override {
        Op("Write", name);
        if (!ParentExists(name))
            throw TFileError("no folder", 3, name);
        files[name] = std::string(bytes);
    }

    // The operations that change something, in order.
    std::vector<std::string> Changes() const {
        std::vector<std::string> changes;
        for (const std::string& entry : log)
            if (!entry.starts_with("Exists") && !entry.starts_with("List") &&
                !entry.starts_with("Facts") && !entry.starts_with("Read"))
                changes.push_back(entry);
        return changes;
    }

private:
    void Op(const std::string& op, const std::string& name, const std::string& to = {}) {
        if (const int index = operations++; killAt >= 0 && index >= killAt)
            throw TKilled{};
        log.push_back(op + " " + name + (to.empty() ? "" : ">" + to));
        if (failing.count({op, name}) > 0)
            throw TFileError(op + " failed", 5, name);
    }
    bool ParentExists(const std::string& name) const {
        const size_t slash = name.rfind('\\');
        return slash == std::string::npos || folders.count(name.substr(0, slash)) > 0;
    }
};

class TFakeServer : public TReleaseServer {
public:
    explicit TFakeServer(TFakeFolder& folder) : folder_(folder) {}

    std::map<std::string, std::string> texts; // what Get answers
    std::map<std::string, std::string> files; // what Download writes, by listed name
    std::set<std::string> failing;            // names whose download fails
    std::vector<std::string> requests;

    // What a request may bring at most, by name, as the run asked.
    std::map<std::string, uint64_t> caps;

    std::string Get(const std::string& name, uint64_t maxBytes) override {
        requests.push_back("GET " + name);
        caps[name] = maxBytes;
        const auto text = texts.find(name);
        if (text == texts.end())
            throw TGlimraError("GET " + name + ": answered with status 404");
        if (text->second.size() > maxBytes)
            throw TGlimraError("GET " + name + ": the body goes on past the cap");
        return text->second;
    }
    void Download(const std::string& name, const std::string& folder, int64_t size,
                  TDownloadView& view) override {
        requests.push_back("DOWNLOAD " + name);
        caps[name] = static_cast<uint64_t>(size);
        const auto file = files.find(name);
        if (failing.count(name) > 0 || file == files.end())
            throw TGlimraError("GET " + name + ": answered with status 404");
        if (static_cast<int64_t>(file->second.size()) > size)
            throw TGlimraError("GET " + name + ": the body goes on past the cap");
        view.FileProgress(static_cast<int64_t>(file->second.size()));
        folder_.Write(folder + "\\" + ExtractUrlFileName(name), file->second);
    }

private:
    TFakeFolder& folder_;
};

class TFakeSignature : public TSignatureCheck {
public:
    std::string message;   // the manifest that was signed
    std::string signature; // the one signature text accepted over it

    bool Verify(std::string_view signed_, std::string_view signatureBase64) override {
        return signed_ == message && signatureBase64 == signature;
    }
};

class TFakeView : public TDownloadView {
public:
    std::vector<std::string> shown;

    void SetTotalMaximum(int32_t maximum) override {
        shown.push_back("max " + std::to_string(maximum));
    }
    void BeginFile(int number, int count, const std::string& name, int32_t size) override {
        shown.push_back("file " + std::to_string(number) + "/" + std::to_string(count) + " " +
                        name + " " + std::to_string(size));
    }
    void SetTotalDone(int64_t totalDone) override {
        shown.push_back("done " + std::to_string(totalDone));
    }
    void FileProgress(int64_t received) override {
        shown.push_back("progress " + std::to_string(received));
    }
};

class TFakeWatch : public TRunWatch {
public:
    std::vector<std::string> notes;
    bool givenUp = false; // BeginCommit answers false
    int commits = 0;      // BeginCommit answered true, and EndCommit not yet called
    int ended = 0;

    void Note(const std::string& reason) override { notes.push_back(reason); }
    bool BeginCommit() override {
        if (givenUp)
            return false;
        ++commits;
        return true;
    }
    void EndCommit() override { ++ended; }
    void ReleaseSize(uint64_t bytes) override { releaseSizes.push_back(bytes); }
    std::vector<uint64_t> releaseSizes;
};

} // namespace glimra::testing
