// The server's file list: whatever the text, the result keeps the list's promises (no files
// unless there is no problem, every name safe and saved under a name of its own, the total the
// sum), and a list written out again from the files reads back as the same files.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "FuzzSupport.h"
#include "common/Text.h"
#include "updater/FileList.h"

namespace {

using glimra::fuzz::Check;

// A name that the list's own syntax would change when written as "name;size": a quote opens a
// stretch, blanks before an item are skipped.
bool WritesPlainly(const std::string& name) {
    return name.find_first_of("'\"") == std::string::npos && !name.starts_with(' ');
}

void CheckPromises(const glimra::TFileList& list) {
    if (list.problem != glimra::TFileListProblem::kNone) {
        Check(list.files.empty() && list.totalSize == 0, "a refused list names no files");
        return;
    }
    int64_t total = 0;
    std::unordered_set<std::string> saved;
    for (const glimra::TListedFile& file : list.files) {
        Check(glimra::IsSafeReleaseName(file.name), "every listed name is safe");
        Check(saved.insert(glimra::FoldAscii(file.savedName)).second,
              "no two files are saved under one name");
        total += file.size;
    }
    Check(total == list.totalSize, "the total is the sum of the sizes");
}

void CheckRoundTrip(const glimra::TFileList& list) {
    std::string text;
    for (const glimra::TListedFile& file : list.files) {
        if (!WritesPlainly(file.name))
            return;
        text += file.name + ";" + std::to_string(file.size) + "\r\n";
    }
    const glimra::TFileList again = glimra::ParseFileList(text);
    Check(again.problem == glimra::TFileListProblem::kNone, "a written list is accepted");
    Check(again.files.size() == list.files.size(), "a written list keeps its files");
    for (size_t i = 0; i < list.files.size(); ++i)
        Check(again.files[i].name == list.files[i].name &&
                  again.files[i].savedName == list.files[i].savedName &&
                  again.files[i].size == list.files[i].size,
              "a written list reads back file by file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const glimra::TFileList list = glimra::ParseFileList(glimra::fuzz::BytesOf(data, size));
    CheckPromises(list);
    CheckRoundTrip(list);
    return 0;
}
