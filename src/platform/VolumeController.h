#pragma once
// The master volume of the default sound output, as one 0..100 figure: the louder channel.
// Writing keeps the balance between the channels.
#include <memory>
#include <optional>
#include <vector>

namespace glimra {

// Channel levels are fractions of full scale, 0.0 .. 1.0.
int LouderChannelPercent(const std::vector<double>& channels) noexcept;
// Each channel's share of the louder one (1.0 for the louder); empty when all are silent, since
// silence has no balance.
std::vector<double> BalanceOf(const std::vector<double>& channels);
// Levels for a new louder-channel percentage with the channels' balance; when every channel is
// silent, with the balance given (the one they had when last heard), else all alike.
std::vector<double> ChannelsForPercent(const std::vector<double>& channels, int percent,
                                       const std::vector<double>& silentBalance = {});

// One way of reaching the master volume.
class TVolumeBackend {
public:
    virtual ~TVolumeBackend() = default;
    virtual const char* Name() const noexcept = 0;
    // Empty when the levels cannot be read.
    virtual std::vector<double> Channels() const = 0;
    virtual void SetChannels(const std::vector<double>& levels) = 0;
};

class TssVolumeController {
public:
    TssVolumeController();
    // A given way to the volume; tests use it to play a device with channels of their own.
    explicit TssVolumeController(std::unique_ptr<TVolumeBackend> backend);
    ~TssVolumeController();
    TssVolumeController(const TssVolumeController&) = delete;
    TssVolumeController& operator=(const TssVolumeController&) = delete;

    // Nothing when the level cannot be read.
    std::optional<int> Volume() const;
    // Values outside 0..100 are ignored, and so is every write while the levels cannot be read:
    // a level made up from a failed read would most likely be silence. Down to 0 and up again
    // keeps the balance between the channels.
    void SetVolume(int volume);
    const char* BackendName() const noexcept;

private:
    struct TCom;
    std::unique_ptr<TCom> com_; // outlives the backend, which may hold COM objects
    std::unique_ptr<TVolumeBackend> backend_;
    // The balance of the channels when they were last heard: silence has none of its own.
    mutable std::vector<double> lastBalance_;
};

} // namespace glimra
