#pragma once
// Where the options file and the two list files live. Earlier installations kept them in the
// Windows system directory, and that stays the place while the program may write there; where
// it may not (a standard user on a current Windows), a folder of the user's own takes over.
#include <string>
#include <vector>

namespace glimra {

inline constexpr const char* kOptionsFileName = "Ostrel060216.ini";
inline constexpr const char* kProgramListFileName = "Ostrel060216.dat";
inline constexpr const char* kTitleListFileName = "Ostrel060217.dat";
// Files no earlier installation had: what the error policy dropped, for diagnosing a user's
// report, and the record of the windows the last hide took down.
inline constexpr const char* kDiagnosticLogFileName = "Ostrel.log";
inline constexpr const char* kHiddenRecordFileName = "Ostrel.hidden";

// What the choice depends on, gathered by the platform side.
struct TDataDirectoryFacts {
    std::string overrideDirectory; // GLIMRA_DATA_DIR, empty when not set
    std::string systemDirectory;
    bool systemDirectoryWritable = false;
    std::string userDirectory; // the per-user folder under the application data
    // Where the system put what an earlier 32-bit installation wrote into the system directory:
    // the 32-bit system directory, and the user's virtual store when it ran without a manifest.
    std::vector<std::string> redirectedSystemDirectories;
};

struct TDataDirectoryChoice {
    std::string directory;
    // Where files of an earlier installation may still be found.
    std::vector<std::string> legacyDirectories;
};

TDataDirectoryChoice ChooseDataDirectory(const TDataDirectoryFacts& facts);

// The file's path in the chosen directory, which is created when it is missing. A file that
// exists there not yet is copied over from the legacy directories first, the newest copy where
// several have one, so the user's earlier settings and lists are kept.
std::string DataFilePath(const TDataDirectoryChoice& choice, const std::string& fileName);

// The paths the program uses (the platform side gathers the facts once per run).
std::string OptionsFilePath();
std::string ProgramListFilePath();
std::string TitleListFilePath();
std::string DiagnosticLogFilePath();
std::string HiddenRecordFilePath();
// "Config.ini" beside the executable: the switches a user edits by hand.
std::string ConfigFilePath();

} // namespace glimra
