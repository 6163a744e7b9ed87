#pragma once
// The master volume of the default sound output, as one 0..100 figure: the louder channel.
// Writing keeps the balance between the channels.
#include <memory>
#include <vector>

namespace glimra {

// Channel levels are fractions of full scale, 0.0 .. 1.0.
int LouderChannelPercent(const std::vector<double>& channels) noexcept;
// Levels for a new louder-channel percentage with the same balance; when every channel is
// silent there is no balance to keep and all get the same level.
std::vector<double> ChannelsForPercent(const std::vector<double>& channels, int percent);

// One way of reaching the master volume.
class TVolumeBackend {
public:
    virtual ~TVolumeBackend() = default;
    virtual const char* Name() const noexcept = 0;
    virtual std::vector<double> Channels() const = 0;
    virtual void SetChannels(const std::vector<double>& levels) = 0;
};

class TssVolumeController {
public:
    TssVolumeController();
    ~TssVolumeController();
    TssVolumeController(const TssVolumeController&) = delete;
    TssVolumeController& operator=(const TssVolumeController&) = delete;

    int Volume() const;
    // Values outside 0..100 are ignored.
    void SetVolume(int volume);
    const char* BackendName() const noexcept;

private:
    struct TCom;
    std::unique_ptr<TCom> com_; // outlives the backend, which may hold COM objects
    std::unique_ptr<TVolumeBackend> backend_;
};

} // namespace glimra
