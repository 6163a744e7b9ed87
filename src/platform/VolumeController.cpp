#include "platform/VolumeController.h"

#include <algorithm>
#include <cmath>
#include <windows.h>
#include <mmsystem.h>
#include <mmdeviceapi.h>
#include <endpointvolume.h>

#include "common/win/Handles.h"

namespace glimra {

namespace {
double LouderLevel(const std::vector<double>& channels) noexcept {
    double louder = 0.0;
    for (double level : channels)
        louder = std::max(louder, level);
    return louder;
}
} // namespace

int LouderChannelPercent(const std::vector<double>& channels) noexcept {
    return static_cast<int>(std::lround(std::clamp(LouderLevel(channels), 0.0, 1.0) * 100.0));
}

std::vector<double> BalanceOf(const std::vector<double>& channels) {
    const double louder = LouderLevel(channels);
    if (louder <= 0.0)
        return {};
    std::vector<double> shares;
    for (double level : channels)
        shares.push_back(std::clamp(level / louder, 0.0, 1.0));
    return shares;
}

std::vector<double> ChannelsForPercent(const std::vector<double>& channels, int percent,
                                       const std::vector<double>& silentBalance) {
    const double target = std::clamp(percent, 0, 100) / 100.0;
    std::vector<double> shares = BalanceOf(channels);
    if (shares.empty())
        shares = silentBalance;
    std::vector<double> result(channels.size(), target);
    if (shares.size() == channels.size()) {
        for (size_t i = 0; i < channels.size(); ++i)
            result[i] = shares[i] * target;
    }
    return result;
}

namespace {

// Core Audio: the only way to reach the master volume on Windows Vista and later, where the
// winmm mixer only moves this program's own session.
class TCoreAudioBackend : public TVolumeBackend {
public:
    static std::unique_ptr<TVolumeBackend> Open() {
        auto backend = std::unique_ptr<TCoreAudioBackend>(new TCoreAudioBackend);
        if (!backend->Bind())
            return nullptr;
        return backend;
    }

    const char* Name() const noexcept override { return "Core Audio"; }

    std::vector<double> Channels() const override {
        UINT count = 0;
        if (FAILED(volume_->GetChannelCount(&count)))
            return {};
        std::vector<double> levels;
        for (UINT i = 0; i < count; ++i) {
            float level = 0.0f;
            if (FAILED(volume_->GetChannelVolumeLevelScalar(i, &level)))
                return {};
            levels.push_back(static_cast<double>(level));
        }
        return levels;
    }

    void SetChannels(const std::vector<double>& levels) override {
        for (size_t i = 0; i < levels.size(); ++i)
            volume_->SetChannelVolumeLevelScalar(static_cast<UINT>(i),
                                                 static_cast<float>(levels[i]), nullptr);
    }

private:
    TCoreAudioBackend() = default;

    bool Bind() {
        TComPtr<IMMDeviceEnumerator> enumerator;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                    __uuidof(IMMDeviceEnumerator), enumerator.put_void())))
            return false;
        if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device_.put())))
            return false;
        if (FAILED(device_->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                     volume_.put_void())))
            return false;
        // Some implementations hand out the interface but cannot set the level; writing the
        // current level back is the one way to find out without changing anything.
        float level = 0.0f;
        if (FAILED(volume_->GetMasterVolumeLevelScalar(&level)) ||
            FAILED(volume_->SetMasterVolumeLevelScalar(level, nullptr)))
            return false;
        volume_->SetMute(FALSE, nullptr);
        return true;
    }

    TComPtr<IMMDevice> device_;
    TComPtr<IAudioEndpointVolume> volume_;
};

using TMixerHolder = THandleHolder<HMIXER, TNullInvalidTraits<HMIXER, &mixerClose>>;

constexpr double MixerFullScale = 65535.0;

// The speakers line of mixer device 0 with its volume and mute controls.
class TMixerBackend : public TVolumeBackend {
public:
    static std::unique_ptr<TVolumeBackend> Open() {
        auto backend = std::unique_ptr<TMixerBackend>(new TMixerBackend);
        if (!backend->Bind())
            return nullptr;
        return backend;
    }

    const char* Name() const noexcept override { return "winmm mixer"; }

    std::vector<double> Channels() const override {
        std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channelCount_);
        MIXERCONTROLDETAILS details =
            Details(volumeControl_, channelCount_, values.data(), sizeof(values[0]));
        if (mixerGetControlDetailsW(MixerObject(), &details, MIXER_GETCONTROLDETAILSF_VALUE) !=
            MMSYSERR_NOERROR)
            return {};
        std::vector<double> levels;
        for (const auto& value : values)
            levels.push_back(static_cast<double>(value.dwValue) / MixerFullScale);
        return levels;
    }

    void SetChannels(const std::vector<double>& levels) override {
        if (levels.size() != channelCount_)
            return;
        std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channelCount_);
        for (size_t i = 0; i < values.size() && i < levels.size(); ++i)
            values[i].dwValue = static_cast<DWORD>(std::lround(levels[i] * MixerFullScale));
        MIXERCONTROLDETAILS details =
            Details(volumeControl_, channelCount_, values.data(), sizeof(values[0]));
        mixerSetControlDetails(MixerObject(), &details, MIXER_SETCONTROLDETAILSF_VALUE);
    }

private:
    TMixerBackend() = default;

    HMIXEROBJ MixerObject() const noexcept { return reinterpret_cast<HMIXEROBJ>(mixer_.get()); }

    static MIXERCONTROLDETAILS Details(DWORD controlId, DWORD channels, void* values,
                                       DWORD valueSize) {
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof(details);
        details.dwControlID = controlId;
        details.cChannels = channels;
        details.cbDetails = valueSize;
        details.paDetails = values;
        return details;
    }

    bool FindControl(DWORD type, MIXERCONTROLW& control) const {
        MIXERLINECONTROLSW controls{};
        controls.cbStruct = sizeof(controls);
        controls.dwLineID = lineId_;
        controls.dwControlType = type;
        controls.cControls = 1;
        controls.cbmxctrl = sizeof(control);
        controls.pamxctrl = &control;
        control.cbStruct = sizeof(control);
        return mixerGetLineControlsW(MixerObject(), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
               MMSYSERR_NOERROR;
    }

    bool Bind() {
        HMIXER mixer = nullptr;
        if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
            return false;
        mixer_.reset(mixer);
        MIXERLINEW line{};
        line.cbStruct = sizeof(line);
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        if (mixerGetLineInfoW(MixerObject(), &line, MIXER_GETLINEINFOF_COMPONENTTYPE) !=
            MMSYSERR_NOERROR)
            return false;
        lineId_ = line.dwLineID;
        MIXERCONTROLW control{};
        if (!FindControl(MIXERCONTROL_CONTROLTYPE_VOLUME, control))
            return false;
        volumeControl_ = control.dwControlID;
        const bool uniform = (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0;
        channelCount_ = uniform || line.cChannels == 0 ? 1 : line.cChannels;
        SwitchMuteOff();
        return true;
    }

    void SwitchMuteOff() {
        MIXERCONTROLW control{};
        if (!FindControl(MIXERCONTROL_CONTROLTYPE_MUTE, control))
            return;
        MIXERCONTROLDETAILS_BOOLEAN off{};
        MIXERCONTROLDETAILS details = Details(control.dwControlID, 1, &off, sizeof(off));
        mixerSetControlDetails(MixerObject(), &details, MIXER_SETCONTROLDETAILSF_VALUE);
    }

    TMixerHolder mixer_;
    DWORD lineId_ = 0;
    DWORD volumeControl_ = 0;
    // A uniform control takes one value for all channels.
    DWORD channelCount_ = 1;
};

// No sound device at all: the volume reads as silent and writes go nowhere.
class TNullBackend : public TVolumeBackend {
public:
    const char* Name() const noexcept override { return "none"; }
    std::vector<double> Channels() const override { return {}; }
    void SetChannels(const std::vector<double>&) override {}
};

} // namespace

struct TssVolumeController::TCom {
    TComApartment apartment;
};

TssVolumeController::TssVolumeController(std::unique_ptr<TVolumeBackend> backend)
    : backend_(std::move(backend)) {}

TssVolumeController::TssVolumeController() : com_(std::make_unique<TCom>()) {
    backend_ = TCoreAudioBackend::Open();
    if (!backend_)
        backend_ = TMixerBackend::Open();
    if (!backend_)
        backend_ = std::make_unique<TNullBackend>();
}

TssVolumeController::~TssVolumeController() = default;

std::optional<int> TssVolumeController::Volume() const {
    const std::vector<double> channels = backend_->Channels();
    if (channels.empty())
        return std::nullopt;
    if (std::vector<double> balance = BalanceOf(channels); !balance.empty())
        lastBalance_ = std::move(balance);
    return LouderChannelPercent(channels);
}

void TssVolumeController::SetVolume(int volume) {
    if (volume < 0 || volume > 100)
        return;
    const std::vector<double> channels = backend_->Channels();
    if (channels.empty())
        return;
    if (std::vector<double> balance = BalanceOf(channels); !balance.empty())
        lastBalance_ = std::move(balance);
    backend_->SetChannels(ChannelsForPercent(channels, volume, lastBalance_));
}

const char* TssVolumeController::BackendName() const noexcept {
    return backend_->Name();
}

} // namespace glimra
