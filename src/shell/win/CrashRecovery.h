#pragma once
// Ostrel's side of a crash: the trace goes into the data folder, and the windows the last hide
// took down come back. Doing that inside the crashed process would mean running the showing
// rules (which windows, minimised or not, in what order) on a heap that may be broken; instead
// the crashed process only starts a fresh copy of itself with "/restore-hidden", which brings
// the windows back from the record on disk ("Ostrel.hidden") with the same code a restart after
// a killed run uses, and ends. Where even that start fails, the record is still there for the
// next start.
namespace glimra {

// Early at start, before any window: the crash reporter with the data folder and Ostrel's log.
void InstallOstrelCrashReport();

// The "/restore-hidden" run: shows what the record names as the options say, drops the record,
// and returns the exit code (0). It takes no lock; the crashed copy may not be gone yet.
int RestoreWindowsLeftHiddenAndEnd();

} // namespace glimra
