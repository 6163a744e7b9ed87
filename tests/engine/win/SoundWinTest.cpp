// The trigger's volume handling against the real master-volume component. Under Wine the
// mixer level lives in the process that set it, so this is checked from inside one process.
#include <gtest/gtest.h>

#include "../FakeDesktop.h"
#include "engine/Trigger.h"
#include "engine/win/EnginePortsWin.h"
#include "platform/VolumeController.h"
#include "support/win/FakeSoundDevice.h"

namespace glimra {
namespace {

using namespace glimra::testing;

TEST(TriggerSound, HideSilencesTheMasterVolumeAndShowBringsItBack) {
    TEvents events;
    TFakeDesktop desktop(events);
    TFakeShellHost shell(events);
    TFakeHotKey hotKey;
    TssVolumeController controller;
    TWinVolume volume; // the system's, opened by the first hide that needs it
    TEngineOptions options;
    TTrigger trigger(options, desktop, volume, shell, hotKey);

    // With the switch off, hides and shows never open the audio stack.
    trigger.SysHotKeyHotKey();
    trigger.SysHotKeyHotKey();
    EXPECT_FALSE(volume.Opened());

    options.Check_sound = true;
    controller.SetVolume(60);
    ASSERT_EQ(controller.Volume(), 60) << controller.BackendName();
    trigger.SysHotKeyHotKey();
    EXPECT_TRUE(volume.Opened());
    EXPECT_EQ(controller.Volume(), 0);
    trigger.SysHotKeyHotKey();
    EXPECT_EQ(controller.Volume(), 60);
}

// Left louder than right before the hide: the same after the show, not both at the left's level.
TEST(TriggerSound, HideAndShowKeepTheBalanceOfTheChannels) {
    TEvents events;
    TFakeDesktop desktop(events);
    TFakeShellHost shell(events);
    TFakeHotKey hotKey;
    auto owned = std::make_unique<test::TFakeSoundDevice>(std::vector<double>{0.6, 0.3});
    test::TFakeSoundDevice& device = *owned;
    TssVolumeController controller(std::move(owned));
    TWinVolume volume(controller);
    TEngineOptions options;
    options.Check_sound = true;
    TTrigger trigger(options, desktop, volume, shell, hotKey);

    trigger.SysHotKeyHotKey();
    test::ExpectLevels(device.Levels(), {0.0, 0.0});
    trigger.SysHotKeyHotKey();
    test::ExpectLevels(device.Levels(), {0.6, 0.3});
}

} // namespace
} // namespace glimra
