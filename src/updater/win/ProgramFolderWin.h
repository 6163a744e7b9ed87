#pragma once
// The program directory on the real file system, for the staged update run.
#include "updater/UpdateRun.h"

namespace glimra {

class TProgramFolderWin : public TProgramFolder {
public:
    // directory: without a trailing backslash.
    explicit TProgramFolderWin(std::string directory);

    bool Exists(const std::string& name) override;
    void CreateFolder(const std::string& name) override;
    void Move(const std::string& from, const std::string& to) override;
    void Delete(const std::string& name) override;
    void RemoveFolder(const std::string& name) override;
    std::vector<std::string> List(const std::string& folder) override;
    std::optional<TFileFacts> Facts(const std::string& name) override;
    std::optional<std::string> Read(const std::string& name) override;
    void Write(const std::string& name, std::string_view bytes) override;

private:
    std::string PathOf(const std::string& name) const;
    std::string directory_;
};

} // namespace glimra
