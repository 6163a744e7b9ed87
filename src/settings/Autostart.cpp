#include "settings/Autostart.h"

#include <algorithm>

#include "common/Errors.h"
#include "common/Text.h"

namespace glimra {

namespace {
constexpr std::string_view kUpdaterFileName = "Brambex.exe";
constexpr TRunKeyView kMachineViews[] = {TRunKeyView::kMachine64, TRunKeyView::kMachine32};
constexpr TRunKeyView kEveryView[] = {TRunKeyView::kMachine64, TRunKeyView::kMachine32,
                                      TRunKeyView::kUser};

std::string UpdaterPath(std::string_view executableDirectory) {
    std::string path(executableDirectory);
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += kUpdaterFileName;
    return path;
}

std::string_view WithoutQuotationMarks(std::string_view entry) {
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
        return entry.substr(1, entry.size() - 2);
    return entry;
}

bool IsMachineView(TRunKeyView view) {
    return view != TRunKeyView::kUser;
}

// The key as the registry editor shows it: a 64-bit Windows keeps the 32-bit view of the
// machine's software under WOW6432Node.
const char* RunKeyPath(TRunKeyView view) {
    switch (view) {
    case TRunKeyView::kMachine64:
        return "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    case TRunKeyView::kMachine32:
        return "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
    case TRunKeyView::kUser:
        break;
    }
    return "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}

std::vector<TKeptRunEntry> MachineEntries(TRunKeyPort& runKey) {
    std::vector<TKeptRunEntry> entries;
    for (const TRunKeyView view : kMachineViews)
        if (std::optional<std::string> entry = runKey.Value(view, kAutoRunValueName))
            entries.push_back({view, std::move(*entry)});
    return entries;
}

void AppendEntries(std::string& text, const std::vector<TKeptRunEntry>& entries) {
    for (const TKeptRunEntry& entry : entries) {
        text += "\r\n";
        text += RunKeyPath(entry.view);
        text += "\r\n    ";
        text += kAutoRunValueName;
        text += " = " + entry.data + "\r\n";
    }
}
} // namespace

std::string AutoRunCommand(std::string_view executableDirectory) {
    return '"' + UpdaterPath(executableDirectory) + '"';
}

bool StartsOwnUpdater(std::string_view entry, std::string_view executableDirectory) {
    if (executableDirectory.empty())
        return false;
    return EqualsFolded(WithoutQuotationMarks(TrimControl(entry)),
                        UpdaterPath(executableDirectory));
}

std::vector<TKeptRunEntry> AddAutoRun(TRunKeyPort& runKey, std::string_view executableDirectory) {
    // An entry without its directory would start whatever "\Brambex.exe" the logon drive has.
    if (executableDirectory.empty())
        throw TGlimraError("autostart entry not written: the program's directory is unknown");
    const std::string command = AutoRunCommand(executableDirectory);
    const bool machineHoldsIt =
        runKey.Value(TRunKeyView::kMachine64, kAutoRunValueName) == command ||
        runKey.SetValue(TRunKeyView::kMachine64, kAutoRunValueName, command);
    if (machineHoldsIt) {
        runKey.DeleteValue(TRunKeyView::kMachine32, kAutoRunValueName);
        runKey.DeleteValue(TRunKeyView::kUser, kAutoRunValueName);
        return {};
    }
    // Without administrator rights the machine's entries stay, and logon starts each of them
    // and the user's entry too: the user's would be a second updater beside them.
    std::vector<TKeptRunEntry> machine = MachineEntries(runKey);
    if (!machine.empty()) {
        runKey.DeleteValue(TRunKeyView::kUser, kAutoRunValueName);
        const bool ownStarts =
            std::any_of(machine.begin(), machine.end(), [&](const TKeptRunEntry& entry) {
                return StartsOwnUpdater(entry.data, executableDirectory);
            });
        return ownStarts ? std::vector<TKeptRunEntry>{} : machine;
    }
    if (runKey.Value(TRunKeyView::kUser, kAutoRunValueName) == command)
        return {};
    if (!runKey.SetValue(TRunKeyView::kUser, kAutoRunValueName, command))
        throw TGlimraError("autostart entry refused by the machine's and the user's Run key");
    return {};
}

std::vector<TKeptRunEntry> RemoveAutoRun(TRunKeyPort& runKey) {
    std::vector<TKeptRunEntry> kept;
    for (const TRunKeyView view : kEveryView) {
        if (runKey.DeleteValue(view, kAutoRunValueName))
            continue;
        if (std::optional<std::string> entry = runKey.Value(view, kAutoRunValueName))
            kept.push_back({view, std::move(*entry)});
    }
    return kept;
}

TAutoRunOutcome CheckAutoClick(TRunKeyPort& runKey, std::string_view executableDirectory,
                               bool checked) {
    if (checked)
        return {true, {}, AddAutoRun(runKey, executableDirectory)};
    TAutoRunOutcome outcome;
    outcome.kept = RemoveAutoRun(runKey);
    outcome.on = !outcome.kept.empty();
    return outcome;
}

std::string KeptRunEntriesMessage(const std::vector<TKeptRunEntry>& kept) {
    std::string text = "자동 실행을 끌 수 없습니다. 아래 항목이 남아 있어서, 윈도우 시작시 "
                       "Glimra 업데이트 프로그램이 계속 실행됩니다.\r\n";
    AppendEntries(text, kept);
    const bool machineWide = std::any_of(
        kept.begin(), kept.end(), [](const TKeptRunEntry& e) { return IsMachineView(e.view); });
    text += machineWide ? "\r\n모든 사용자에게 적용되는 항목은 관리자 권한이 있어야 지울 수 "
                          "있습니다. Glimra를 종료하고 관리자 권한으로 다시 실행한 다음, "
                          "체크를 해제해 주세요."
                        : "\r\n윈도우가 이 항목을 지우는 것을 허락하지 않았습니다.";
    return text;
}

std::string EntriesInTheWayMessage(const std::vector<TKeptRunEntry>& inTheWay) {
    std::string text = "자동 실행을 이 폴더로 바꿀 수 없습니다. 아래 항목이 윈도우 시작시 다른 "
                       "폴더의 Glimra 업데이트 프로그램을 실행합니다.\r\n";
    AppendEntries(text, inTheWay);
    text += "\r\n모든 사용자에게 적용되는 항목은 관리자 권한이 있어야 바꿀 수 있습니다. "
            "업데이트 프로그램이 두 번 실행되지 않도록 이 사용자의 항목은 추가하지 않았습니다. "
            "Glimra를 종료하고 관리자 권한으로 다시 실행하면 이 폴더의 항목으로 바뀝니다.";
    return text;
}

} // namespace glimra
