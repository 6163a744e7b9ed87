#pragma once
// The logon autostart entry. It starts the updater, which looks for an update and then starts
// Ostrel. It belongs in the machine-wide Run key, which only an administrator may write; for
// everybody else the user's own Run key does the same for that user.
#include <string>
#include <string_view>

namespace glimra {

enum class TRunKeyScope { kMachine, kUser };

// The Run key of the machine or of the current user.
class TRunKeyPort {
public:
    virtual ~TRunKeyPort() = default;
    // Writes a text value, creating the key when it is missing; false when the system refuses
    // the key or the write.
    virtual bool SetValue(TRunKeyScope scope, const std::string& name, const std::string& data) = 0;
    // A value or key that is not there, or that may not be changed, is left as it is.
    virtual void DeleteValue(TRunKeyScope scope, const std::string& name) = 0;
};

inline constexpr const char* kAutoRunValueName = "Ostrel";

// The command line the entry holds: the updater beside the executable, in quotation marks. Without
// them a directory with a blank, such as "C:\Program Files\...", would let Windows start
// "C:\Program.exe" first, had someone put one there.
std::string AutoRunCommand(std::string_view executableDirectory);

// Writes the entry under the machine's Run key, or under the user's where the machine's refuses
// it. After a machine-wide write a value that an earlier run left in the user's key is removed,
// so that logon does not start the updater twice. Throws TGlimraError when both keys refuse, or
// when the directory is not known.
void AddAutoRun(TRunKeyPort& runKey, std::string_view executableDirectory);
// Removes the entry from both keys.
void RemoveAutoRun(TRunKeyPort& runKey);
// The reaction to the autostart check box, whether the user or the options load set it.
void CheckAutoClick(TRunKeyPort& runKey, std::string_view executableDirectory, bool checked);

} // namespace glimra
