#include "settings/Autostart.h"

#include "common/Errors.h"

namespace glimra {

namespace {
constexpr std::string_view kUpdaterFileName = "Brambex.exe";
} // namespace

std::string AutoRunCommand(std::string_view executableDirectory) {
    std::string command = "\"";
    command += executableDirectory;
    if (command.back() != '\\' && command.back() != '/')
        command += '\\';
    command += kUpdaterFileName;
    command += '"';
    return command;
}

void AddAutoRun(TRunKeyPort& runKey, std::string_view executableDirectory) {
    // An entry without its directory would start whatever "\Brambex.exe" the logon drive has.
    if (executableDirectory.empty())
        throw TGlimraError("autostart entry not written: the program's directory is unknown");
    const std::string command = AutoRunCommand(executableDirectory);
    if (runKey.SetValue(TRunKeyScope::kMachine, kAutoRunValueName, command)) {
        runKey.DeleteValue(TRunKeyScope::kUser, kAutoRunValueName);
        return;
    }
    if (!runKey.SetValue(TRunKeyScope::kUser, kAutoRunValueName, command))
        throw TGlimraError("autostart entry refused by the machine's and the user's Run key");
}

void RemoveAutoRun(TRunKeyPort& runKey) {
    runKey.DeleteValue(TRunKeyScope::kMachine, kAutoRunValueName);
    runKey.DeleteValue(TRunKeyScope::kUser, kAutoRunValueName);
}

void CheckAutoClick(TRunKeyPort& runKey, std::string_view executableDirectory, bool checked) {
    if (checked)
        AddAutoRun(runKey, executableDirectory);
    else
        RemoveAutoRun(runKey);
}

} // namespace glimra
