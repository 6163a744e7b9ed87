#include "platform/VolumeController.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>

#include "common/win/Handles.h"
#include "support/win/FakeSoundDevice.h"

namespace glimra {
namespace {

TEST(VolumeMathTest, LouderChannelGivesTheVolume) {
    EXPECT_EQ(LouderChannelPercent({}), 0);
    EXPECT_EQ(LouderChannelPercent({0.5, 0.8}), 80);
    EXPECT_EQ(LouderChannelPercent({0.8, 0.5}), 80);
    EXPECT_EQ(LouderChannelPercent({24248.0 / 65535.0}), 37);
    EXPECT_EQ(LouderChannelPercent({1.0, 1.0}), 100);
}

TEST(VolumeMathTest, NewVolumeKeepsTheBalance) {
    struct TCase {
        std::vector<double> before;
        int percent;
        std::vector<double> after;
    };
    const TCase cases[] = {
        {{0.4, 0.8}, 50, {0.25, 0.5}},
        {{0.8, 0.4}, 100, {1.0, 0.5}},
        {{0.6, 0.6}, 30, {0.3, 0.3}},
        {{0.0, 0.0}, 30, {0.3, 0.3}}, // never heard: no balance to keep
        {{0.5, 1.0}, 0, {0.0, 0.0}},
        {{0.7}, 20, {0.2}},
    };
    for (const TCase& c : cases) {
        const std::vector<double> after = ChannelsForPercent(c.before, c.percent);
        ASSERT_EQ(after.size(), c.after.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i], c.after[i], 1e-9) << "percent " << c.percent << " channel " << i;
    }
}

TEST(VolumeMathTest, SilentChannelsTakeTheBalanceTheyHadWhenLastHeard) {
    struct TCase {
        std::vector<double> before, lastBalance;
        int percent;
        std::vector<double> after;
    };
    const TCase cases[] = {
        {{0.0, 0.0}, {1.0, 0.5}, 60, {0.6, 0.3}},
        {{0.0, 0.0}, {0.25, 1.0}, 80, {0.2, 0.8}},
        {{0.2, 0.4}, {1.0, 0.1}, 80, {0.4, 0.8}}, // heard now: their own balance counts
        {{0.0, 0.0}, {1.0}, 50, {0.5, 0.5}},      // a balance of another device does not fit
    };
    for (const TCase& c : cases) {
        const std::vector<double> after = ChannelsForPercent(c.before, c.percent, c.lastBalance);
        ASSERT_EQ(after.size(), c.after.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i], c.after[i], 1e-9) << "percent " << c.percent << " channel " << i;
    }
}

bool RunsUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Reads and sets the speakers line of mixer device 0 behind the controller's back.
class TMixerProbe {
public:
    TMixerProbe() {
        HMIXER mixer = nullptr;
        if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
            return;
        mixer_.reset(mixer);
        MIXERLINEW line{};
        line.cbStruct = sizeof(line);
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        if (mixerGetLineInfoW(Object(), &line, MIXER_GETLINEINFOF_COMPONENTTYPE) !=
            MMSYSERR_NOERROR)
            return;
        DWORD flags = 0;
        ok_ = Control(line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, volumeId_, flags) &&
              Control(line.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, muteId_, flags);
        // A uniform control (Wine's is one) has a single level for every channel.
        channels_ = line.cChannels;
        if (flags & MIXERCONTROL_CONTROLF_UNIFORM || channels_ == 0)
            channels_ = 1;
    }
    bool Ok() const { return ok_; }
    DWORD Channels() const { return channels_; }

    std::vector<DWORD> Levels() {
        std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channels_);
        auto details = Details(volumeId_, channels_, values.data(), sizeof(values[0]));
        mixerGetControlDetailsW(Object(), &details, MIXER_GETCONTROLDETAILSF_VALUE);
        std::vector<DWORD> levels;
        for (const auto& v : values)
            levels.push_back(v.dwValue);
        return levels;
    }
    void SetLevels(const std::vector<DWORD>& levels) {
        std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channels_);
        for (size_t i = 0; i < values.size() && i < levels.size(); ++i)
            values[i].dwValue = levels[i];
        auto details = Details(volumeId_, channels_, values.data(), sizeof(values[0]));
        mixerSetControlDetails(Object(), &details, MIXER_SETCONTROLDETAILSF_VALUE);
    }
    bool Muted() {
        MIXERCONTROLDETAILS_BOOLEAN value{};
        auto details = Details(muteId_, 1, &value, sizeof(value));
        mixerGetControlDetailsW(Object(), &details, MIXER_GETCONTROLDETAILSF_VALUE);
        return value.fValue != 0;
    }
    void SetMuted(bool muted) {
        MIXERCONTROLDETAILS_BOOLEAN value{};
        value.fValue = muted ? 1 : 0;
        auto details = Details(muteId_, 1, &value, sizeof(value));
        mixerSetControlDetails(Object(), &details, MIXER_SETCONTROLDETAILSF_VALUE);
    }

private:
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(mixer_.get()); }

    static MIXERCONTROLDETAILS Details(DWORD id, DWORD channels, void* values, DWORD size) {
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof(details);
        details.dwControlID = id;
        details.cChannels = channels;
        details.cbDetails = size;
        details.paDetails = values;
        return details;
    }

    bool Control(DWORD lineId, DWORD type, DWORD& id, DWORD& flags) {
        MIXERCONTROLW control{};
        control.cbStruct = sizeof(control);
        MIXERLINECONTROLSW controls{};
        controls.cbStruct = sizeof(controls);
        controls.dwLineID = lineId;
        controls.dwControlType = type;
        controls.cControls = 1;
        controls.cbmxctrl = sizeof(control);
        controls.pamxctrl = &control;
        if (mixerGetLineControlsW(Object(), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
            MMSYSERR_NOERROR)
            return false;
        id = control.dwControlID;
        if (type == MIXERCONTROL_CONTROLTYPE_VOLUME)
            flags = control.fdwControl;
        return true;
    }

    THandleHolder<HMIXER, TNullInvalidTraits<HMIXER, &mixerClose>> mixer_;
    DWORD channels_ = 0;
    DWORD volumeId_ = 0;
    DWORD muteId_ = 0;
    bool ok_ = false;
};

using test::ExpectLevels;

TEST(VolumeControllerTest, SilenceAndBackKeepsTheBalance) {
    auto owned = std::make_unique<test::TFakeSoundDevice>(std::vector<double>{0.6, 0.3});
    test::TFakeSoundDevice& device = *owned;
    TssVolumeController volume(std::move(owned));
    EXPECT_EQ(volume.Volume(), 60);
    volume.SetVolume(0);
    ExpectLevels(device.Levels(), {0.0, 0.0});
    volume.SetVolume(60);
    ExpectLevels(device.Levels(), {0.6, 0.3});
    // Also when the level was only ever written, never read, before the silence.
    volume.SetVolume(0);
    volume.SetVolume(100);
    ExpectLevels(device.Levels(), {1.0, 0.5});
}

TEST(VolumeControllerTest, AnUnreadableLevelIsNeverWritten) {
    auto owned = std::make_unique<test::TFakeSoundDevice>(std::vector<double>{0.6, 0.3});
    test::TFakeSoundDevice& device = *owned;
    TssVolumeController volume(std::move(owned));
    device.readable = false;
    EXPECT_EQ(volume.Volume(), std::nullopt);
    volume.SetVolume(40);
    volume.SetVolume(0);
    EXPECT_EQ(device.writes, 0);
    ExpectLevels(device.Levels(), {0.6, 0.3});
}

TEST(VolumeControllerTest, WrittenVolumeReadsBackAndOutOfRangeWritesAreIgnored) {
    TssVolumeController volume;
    if (RunsUnderWine()) {
        EXPECT_EQ(std::string(volume.BackendName()), "winmm mixer");
    }
    ASSERT_NE(std::string(volume.BackendName()), "none") << "no sound output found";

    volume.SetVolume(37);
    EXPECT_NEAR(volume.Volume().value_or(-1), 37, 1);
    for (int outOfRange : {101, -1, 1000})
        volume.SetVolume(outOfRange);
    EXPECT_NEAR(volume.Volume().value_or(-1), 37, 1);
    volume.SetVolume(0);
    EXPECT_EQ(volume.Volume(), 0);
    volume.SetVolume(100);
    EXPECT_EQ(volume.Volume(), 100);
}

class MixerVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunsUnderWine())
            GTEST_SKIP() << "the mixer only reaches the master volume under Wine";
        ASSERT_TRUE(probe_.Ok());
    }
    TMixerProbe probe_;
};

TEST_F(MixerVolumeTest, CreationSwitchesMuteOff) {
    probe_.SetMuted(true);
    ASSERT_TRUE(probe_.Muted());
    TssVolumeController volume;
    EXPECT_FALSE(probe_.Muted());
}

// Whether the control has one level or one per channel, the louder one is the volume and the
// quieter one keeps its share of it.
TEST_F(MixerVolumeTest, LouderChannelIsTheVolumeAndWritesKeepTheBalance) {
    const bool perChannel = probe_.Channels() >= 2;
    probe_.SetLevels(perChannel ? std::vector<DWORD>{0x4000, 0x8000} : std::vector<DWORD>{0x8000});
    TssVolumeController volume;
    EXPECT_EQ(volume.Volume(), 50);

    volume.SetVolume(100);
    const std::vector<DWORD> levels = probe_.Levels();
    ASSERT_EQ(levels.size(), perChannel ? 2u : 1u);
    EXPECT_EQ(levels.back(), 0xFFFFu);
    if (perChannel) {
        EXPECT_NEAR(static_cast<double>(levels[0]), 0x7FFF, 2);
    }
}

} // namespace
} // namespace glimra
