/*
 * Tests where notification popups stand and how they behave. The placement rule is checked as
 * plain arithmetic on a made-up work area; the other tests show real popups and compare their
 * window rectangles with what the same rule gives for the real screen. Those tests turn the
 * thread's message queue themselves, waiting for a condition with a deadline rather than for a
 * fixed time. Links that would be opened are recorded in a list instead.
 */
#include "platform/MsnPopUp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "support/win/TestForm.h"

namespace glimra {
namespace {

// The Windows headers define no comparison for RECT. The tests use it inside EXPECT_TRUE, since
// the templates behind EXPECT_EQ look for operators in RECT's own global namespace and would not
// find this one.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

TEST(PopUpPlaceTest, TheCornerBesideTheTaskbarAndAwayFromItForEachPopUpBelow) {
    const RECT work{0, 30, 1000, 700}; // a taskbar's room taken off at some edge
    const SIZE size{160, 121};
    // In the first case the right edge is 1000 - 16 = 984 and the left 984 - 160 = 824; the bottom
    // is 700 - 2 = 698 and the top 698 - 121 = 577. The offset 123 is one popup's height plus the
    // gap of 2, which moves the place up to 454. At a side taskbar the offset runs across instead,
    // so it is the width plus the gap: 160 + 2 = 162.
    const struct {
        TTaskbarEdge edge;
        int offset;
        RECT place;
    } cases[] = {
        {TTaskbarEdge::kBottom, 0, {824, 577, 984, 698}},
        {TTaskbarEdge::kBottom, 123, {824, 454, 984, 575}},
        {TTaskbarEdge::kTop, 0, {824, 32, 984, 153}},
        {TTaskbarEdge::kTop, 123, {824, 155, 984, 276}},
        // 16 pixels from a taskbar at the side too, and 2 above the work area's bottom.
        {TTaskbarEdge::kLeft, 0, {16, 577, 176, 698}},
        {TTaskbarEdge::kLeft, 162, {178, 577, 338, 698}},
        {TTaskbarEdge::kRight, 0, {824, 577, 984, 698}},
        {TTaskbarEdge::kRight, 162, {662, 577, 822, 698}},
    };
    for (const auto& c : cases) {
        const RECT place = PopUpPlace(c.edge, work, size, 16, 2, c.offset);
        EXPECT_TRUE(place == c.place)
            << static_cast<int>(c.edge) << " offset " << c.offset << ": " << Text(place);
    }
}

void PumpPending() {
    MSG msg;
    // Takes what is queued for any window of this thread and returns once the queue is empty,
    // without waiting.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// Runs the thread's messages until done() holds or a generous deadline passes.
template <class Done> bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        PumpPending();
        // Sleeps until a message arrives, but for 50 ms at most, so the condition and the deadline
        // are looked at again even when the queue stays quiet.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    // Asked once more, so a condition met by the last round of messages still counts after the
    // deadline.
    return done();
}

RECT WindowRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT WorkArea() {
    RECT work{};
    // This is the primary monitor's work area, the screen without the taskbar's room.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

class MsnPopUpTest : public ::testing::Test {
protected:
    MsnPopUpTest() {
        popUp_.Settings.Title = "Glimra 알림이";
        popUp_.Settings.Text = "한 줄이 넘는 긴 알림 글입니다. 누르면 주소가 열리고 창은 닫힙니다.";
        popUp_.Settings.URL = "http://127.0.0.1/home";
        popUp_.Settings.TimeOut = std::chrono::minutes(5); // stays until the test is done
        popUp_.Settings.ScrollSpeed = 40;
        // Replaces the opening of a link with a note in opened_, so a click in a test starts no
        // browser.
        popUp_.Settings.OpenLink = [this](const std::string& url) { opened_.push_back(url); };
    }

    // The popup's place once it has slid all the way out.
    RECT FullyIn(HWND popUp) const {
        const int dpi = owner_.Dpi();
        const SIZE size{ScaleForDpi(popUp_.Settings.Width, dpi),
                        ScaleForDpi(popUp_.Settings.Height, dpi)};
        // The offset of 0 makes this the place of a popup standing alone, so it does not fit a
        // second one. The sizes and margins are scaled by the owner's DPI. A mismatch is reported
        // but does not stop the test, and the expected place is returned either way.
        const RECT expected = PopUpPlace(TaskbarEdge(), WorkArea(), size, ScaleForDpi(16, dpi),
                                         ScaleForDpi(2, dpi), 0);
        EXPECT_TRUE(PumpUntil([&] { return WindowRectOf(popUp) == expected; }))
            << "now " << Text(WindowRectOf(popUp)) << ", expected " << Text(expected);
        return expected;
    }

    // The coordinates are relative to the window's client area, not the screen. The messages are
    // only queued here; nothing happens until the test pumps them.
    void PostClick(HWND window, int x, int y) {
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    // Declared before popUp_, which takes it in its constructor; members are destroyed in reverse
    // order, so the owner also outlives the popup object.
    test::TTestForm owner_{L"TPopUpTestOwner", "owner"};
    TMSNPopUp popUp_{owner_};
    std::vector<std::string> opened_;
};

TEST_F(MsnPopUpTest, SlidesIntoTheCornerOnTopWithoutTakingTheFocus) {
    test::TTestForm other{L"TPopUpTestOwner", "owner"};
    ShowWindow(other.Handle(), SW_SHOW);
    SetForegroundWindow(other.Handle());
    // The other window must really hold the foreground first, or the check after the slide would
    // prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other.Handle(); }));

    popUp_.ShowPopUp();
    const HWND window = popUp_.LastPopUp();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetWindow(window, GW_OWNER), owner_.Handle());
    FullyIn(window);
    const auto exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    // Masking first means that all three styles must be set, while other style bits are ignored.
    EXPECT_EQ(exStyle & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE),
              WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
    // Looked at only after the whole slide, so a focus taken on the way would show as well.
    EXPECT_EQ(GetForegroundWindow(), other.Handle());
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Glimra 알림이");
}

TEST_F(MsnPopUpTest, ASecondPopUpStandsBesideTheFirstAwayFromTheTaskbar) {
    popUp_.ShowPopUp();
    const RECT first = FullyIn(popUp_.LastPopUp());
    // The first popup is still standing, since its display time is five minutes.
    popUp_.Settings.Title = "second";
    popUp_.ShowPopUp();
    EXPECT_EQ(popUp_.ShowingCount(), 2);

    const int dpi = owner_.Dpi();
    const TTaskbarEdge edge = TaskbarEdge();
    const bool vertical = edge == TTaskbarEdge::kBottom || edge == TTaskbarEdge::kTop;
    // Popups line up away from the taskbar, so the room the first one takes is its height for a
    // taskbar at the top or bottom and its width for one at a side. With a height of 121 at 96 DPI
    // the second stands 121 + 2 = 123 further along.
    const int firstExtent = vertical ? first.bottom - first.top : first.right - first.left;
    const RECT expected =
        PopUpPlace(edge, WorkArea(), {first.right - first.left, first.bottom - first.top},
                   ScaleForDpi(16, dpi), ScaleForDpi(2, dpi), firstExtent + ScaleForDpi(2, dpi));
    const HWND second = popUp_.LastPopUp();
    EXPECT_TRUE(PumpUntil([&] { return WindowRectOf(second) == expected; }))
        << "now " << Text(WindowRectOf(second)) << ", expected " << Text(expected);
}

TEST_F(MsnPopUpTest, ClosesItselfAfterTheDisplayTime) {
    popUp_.Settings.TimeOut = std::chrono::milliseconds(1);
    popUp_.ShowPopUp();
    // The handle is fetched before any message is pumped, while the popup is still there, so that
    // its window can be checked after it closes.
    const HWND window = popUp_.LastPopUp();
    ASSERT_TRUE(PumpUntil([&] { return popUp_.ShowingCount() == 0; }));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(MsnPopUpTest, AClickOnTheTextOpensTheLinkAndClosesThePopUp) {
    popUp_.ShowPopUp();
    const HWND window = popUp_.LastPopUp();
    const RECT place = FullyIn(window);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;

    // The title is no link.
    PostClick(window, ScaleForDpi(12, owner_.Dpi()), ScaleForDpi(10, owner_.Dpi()));
    // Both clicks are already queued, so one pass handles them and the checks can follow without a
    // wait.
    PumpPending();
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(popUp_.ShowingCount(), 1);

    // Half the width and two thirds of the height lies on the text: in a popup of 160 by 121 that
    // is the point (80, 80).
    PostClick(window, width / 2, height * 2 / 3);
    ASSERT_TRUE(PumpUntil([&] { return popUp_.ShowingCount() == 0; }));
    EXPECT_EQ(opened_, std::vector<std::string>{"http://127.0.0.1/home"});
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(MsnPopUpTest, WithoutAnAddressTheTextIsNoLink) {
    popUp_.Settings.URL.clear();
    popUp_.ShowPopUp();
    const HWND window = popUp_.LastPopUp();
    const RECT place = FullyIn(window);
    // The same spot as the click that opens the link in the test above, so the empty address is
    // what makes the difference.
    PostClick(window, (place.right - place.left) / 2, (place.bottom - place.top) * 2 / 3);
    PumpPending();
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(popUp_.ShowingCount(), 1);
}

} // namespace
} // namespace glimra
