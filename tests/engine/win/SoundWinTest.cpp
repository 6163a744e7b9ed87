// The trigger's volume handling against the real master-volume component. Under Wine the
// mixer level lives in the process that set it, so this is checked from inside one process.
#include <gtest/gtest.h>

#include "../FakeDesktop.h"
#include "engine/Trigger.h"
#include "engine/win/EnginePortsWin.h"
#include "platform/VolumeController.h"

namespace glimra {
namespace {

using namespace glimra::testing;

TEST(TriggerSound, HideSilencesTheMasterVolumeAndShowBringsItBack) {
    TEvents events;
    TFakeDesktop desktop(events);
    TFakeShellHost shell(events);
    TFakeHotKey hotKey;
    TssVolumeController controller;
    TWinVolume volume(controller);
    TEngineOptions options;
    options.Check_sound = true;
    TTrigger trigger(options, desktop, volume, shell, hotKey);

    controller.SetVolume(60);
    ASSERT_EQ(controller.Volume(), 60) << controller.BackendName();
    trigger.SysHotKeyHotKey();
    EXPECT_EQ(controller.Volume(), 0);
    trigger.SysHotKeyHotKey();
    EXPECT_EQ(controller.Volume(), 60);
}

} // namespace
} // namespace glimra
