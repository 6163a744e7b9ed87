#pragma once
// The logon autostart entry. It starts the updater, which looks for an update and then starts
// Ostrel. It belongs in the machine-wide Run key, which only an administrator may write; for
// everybody else the user's own Run key does the same for that user.
//
// The machine's key has two views on a 64-bit Windows: the programs are 64-bit and write the
// 64-bit one, but an earlier 32-bit installation left its entry in the 32-bit one, and logon
// starts both. The two views and the user's key are therefore one setting: after a change there
// is one entry, or none, as far as the rights of the user allow.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimra {

enum class TRunKeyView { kMachine64, kMachine32, kUser };

// The Run key of the machine (either view) or of the current user.
class TRunKeyPort {
public:
    virtual ~TRunKeyPort() = default;
    // The text of a value; nothing when the value or its key is missing or cannot be read.
    virtual std::optional<std::string> Value(TRunKeyView view, const std::string& name) = 0;
    // Writes a text value, creating the key when it is missing; false when the system refuses
    // the key or the write.
    virtual bool SetValue(TRunKeyView view, const std::string& name, const std::string& data) = 0;
    // True when the value is gone afterwards (also when it was never there); false when the
    // system refuses the deletion.
    virtual bool DeleteValue(TRunKeyView view, const std::string& name) = 0;
};

inline constexpr const char* kAutoRunValueName = "Ostrel";

// The command line the entry holds: the updater beside the executable, in quotation marks. Without
// them a directory with a blank, such as "C:\Program Files\...", would let Windows start
// "C:\Program.exe" first, had someone put one there.
std::string AutoRunCommand(std::string_view executableDirectory);

// Whether an entry starts the updater beside the executable: with or without the quotation marks
// (earlier versions wrote none), letters of either case.
bool StartsOwnUpdater(std::string_view entry, std::string_view executableDirectory);

// An entry that a change could not remove, so that autostart stays on through it.
struct TKeptRunEntry {
    TRunKeyView view;
    std::string data;
};

// Writes the entry into the machine's 64-bit view and removes it from the 32-bit view and the
// user's key. Where the machine refuses the write, a machine-wide entry (either view) is left as
// the one entry, and the user's is removed: logon starts every entry, so one beside it would
// start a second updater. Only without a machine-wide entry is the entry written into the user's
// key. Returns the machine-wide entries that start another updater (another folder's) and
// stand in the way of this one; empty when this updater is the one that starts. Throws
// TGlimraError when no key takes the entry, or when the directory is not known.
std::vector<TKeptRunEntry> AddAutoRun(TRunKeyPort& runKey, std::string_view executableDirectory);
// Removes the entry from both views and the user's key. Returns the entries that stay because
// the system refused their removal (a machine-wide one, for a user without administrator rights).
std::vector<TKeptRunEntry> RemoveAutoRun(TRunKeyPort& runKey);
struct TAutoRunOutcome {
    bool on = false; // whether autostart is on afterwards
    std::vector<TKeptRunEntry> kept;
    // What a checked box could not replace: another folder's machine-wide entries.
    std::vector<TKeptRunEntry> inTheWay;
};
// The reaction to the autostart check box, whether the user or the options load set it. An
// unchecked box that could not remove every entry leaves autostart on.
TAutoRunOutcome CheckAutoClick(TRunKeyPort& runKey, std::string_view executableDirectory,
                               bool checked);

// What the user is told when unchecking the box left entries in place: which entries stay and
// why, and what would remove them.
std::string KeptRunEntriesMessage(const std::vector<TKeptRunEntry>& kept);

// What the user is told when checking the box found another folder's machine-wide entries it
// cannot replace: which they are, that this folder's updater is therefore not added beside
// them, and what would move autostart to this folder.
std::string EntriesInTheWayMessage(const std::vector<TKeptRunEntry>& inTheWay);

} // namespace glimra
