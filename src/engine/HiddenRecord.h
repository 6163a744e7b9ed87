#pragma once
// The record of what the last hide took down, and how each window looked then. A program that
// is killed while windows are hidden leaves them hidden; at the next start the record brings
// back those that still belong to the processes that owned them then. A process id alone may
// have been reused since, so the process's start time goes with it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DesktopPort.h"
#include "engine/HideShow.h"

namespace glimra {

struct THiddenWindow {
    THiddenWindow() = default;
    THiddenWindow(WindowHandle window, TProcessIdentity owner, TWindowLook looked = {})
        : handle(window), process(owner), look(looked) {}

    WindowHandle handle = 0;
    TProcessIdentity process;
    TWindowLook look;
    friend bool operator==(const THiddenWindow&, const THiddenWindow&) = default;
};

// The most windows one record holds: a pass takes down at most the window list's 256, and the
// new-window watcher adds the chat windows created while hidden. Far more than that is no
// desktop, but a program making windows without end.
inline constexpr std::size_t kMaxRecordedWindows = 4096;
// Every line of a record is at most 60 bytes: the most that a record of its most windows needs.
inline constexpr std::size_t kMaxHiddenRecordBytes = 256 * 1024;

// One line per window; lines that cannot be read are passed over, and lines past the most
// windows a record holds are not read. A record written before the windows' looks were kept
// reads as windows of normal size whose place in the stacking order is unknown.
std::string FormatHiddenRecord(const std::vector<THiddenWindow>& windows);
std::vector<THiddenWindow> ParseHiddenRecord(std::string_view text);

// Where the record is kept between runs.
class THiddenRecordStore {
public:
    virtual ~THiddenRecordStore() = default;
    // Nothing when there is no record, or none that can be trusted: such a record is left where
    // it is, for whoever looks into what wrote it.
    virtual std::optional<std::string> Read() = 0;
    // Replaces the record in one step, so a crash leaves the old one or the new one.
    virtual void Write(const std::string& text) = 0;
    virtual void Remove() = 0;
};

// The record as a file. A record that cannot be written or removed must not stop a trigger:
// such an error goes to onError and the program goes on. A file larger than any record
// (kMaxHiddenRecordBytes) is not read at all: it goes to onError too.
class THiddenRecordFile : public THiddenRecordStore {
public:
    THiddenRecordFile(std::string path, std::function<void(const std::exception&)> onError);
    std::optional<std::string> Read() override;
    void Write(const std::string& text) override;
    void Remove() override;

private:
    std::string path_;
    std::function<void(const std::exception&)> onError_;
};

} // namespace glimra
