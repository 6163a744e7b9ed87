// The window timers' switching, against the system's own timer messages.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/Window.h"
#include "support/win/TestForm.h"

namespace glimra {
namespace {

// The timer messages that reach the form within the given time, each dispatched.
int PumpTimerMessages(HWND form, DWORD milliseconds) {
    int ticks = 0;
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, form, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            ++ticks;
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
    return ticks;
}

// A start step switches its 1 ms timer off and then shows a modal notice, which runs a message
// loop of its own for as long as the user leaves it open: the timer's ticks stop at once, not
// when the notice closes.
TEST(Timer, SwitchedOffInItsHandlerItStopsTickingDuringTheHandlersOwnLoop) {
    test::TTestForm form{L"GlimraTimerTestHost", "timer test"};
    int handled = 0;
    int ticksDuringTheLoop = -1;
    TTimer timer(form, 1, [&] {
        ++handled;
        timer.SetEnabled(false);
        ticksDuringTheLoop = PumpTimerMessages(form.Handle(), 400);
    });
    timer.SetEnabled(true);
    PumpTimerMessages(form.Handle(), 200);
    EXPECT_EQ(handled, 1);
    // One tick already queued or due may come before the timer is gone; under the old rule
    // about forty came.
    EXPECT_LE(ticksDuringTheLoop, 2);
    EXPECT_EQ(PumpTimerMessages(form.Handle(), 100), 0);
}

} // namespace
} // namespace glimra
