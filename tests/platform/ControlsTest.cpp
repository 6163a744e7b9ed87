// The messages a control sends its parent that do not name its window the usual way: the item
// size questions of owner-drawn controls (the first ones from inside the control's creation) and
// the scroll requests of sliders. Real controls on a real window; the messages go straight to
// the window procedures, so the order is the test's.
#include <gtest/gtest.h>

#include <utility>
#include <vector>
#include <windows.h>
#include <commctrl.h>

#include "platform/Controls.h"
#include "platform/Window.h"
#include "support/win/TestForm.h"

namespace glimra {
namespace {

// Answers every item's height question with baseHeight + the item's number, and notes whether
// its own window was known when asked.
class TMeasuredControl : public TControl {
public:
    TMeasuredControl(TWindow& parent, int id, const wchar_t* className, DWORD style,
                     UINT baseHeight)
        : TControl(parent, id, TRect96{10, 10, 150, 24}), baseHeight_(baseHeight) {
        CreateHandle({className, "", style | WS_VSCROLL, 0});
    }
    void MeasureItem(MEASUREITEMSTRUCT& item) override {
        asked.emplace_back(static_cast<int>(item.itemID), Handle() != nullptr);
        item.itemHeight = baseHeight_ + (item.itemID == static_cast<UINT>(-1) ? 0 : item.itemID);
    }
    std::vector<std::pair<int, bool>> asked; // item, whether the window was attached by then

private:
    UINT baseHeight_;
};

TEST(Controls, AnOwnerDrawnComboBoxIsMeasuredWhileItsWindowIsBeingCreated) {
    test::TTestForm form{L"GlimraControlsTestHost", "controls test"};
    auto& combo = form.Add<TMeasuredControl>(
        7, WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 23u);
    ASSERT_TRUE(combo.Handle());
    ASSERT_FALSE(combo.asked.empty());
    EXPECT_FALSE(combo.asked.front().second) << "asked before CreateWindowEx returned";
    EXPECT_EQ(SendMessageW(combo.Handle(), CB_GETITEMHEIGHT, 0, 0), 23);
    EXPECT_EQ(TControl::BeingCreated(), nullptr);
}

// A variable list asks for each item as it is added, long after its creation: found by its id
// among the parent's controls, beside another control that must not be asked.
TEST(Controls, ItemsAddedLaterAreMeasuredByTheControlWithTheirId) {
    test::TTestForm form{L"GlimraControlsTestHost", "controls test"};
    auto& first = form.Add<TMeasuredControl>(
        8, L"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 15u);
    auto& list = form.Add<TMeasuredControl>(
        9, L"LISTBOX", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 30u);
    const size_t firstAsked = first.asked.size();
    list.asked.clear();
    for (const wchar_t* text : {L"one", L"two", L"three"})
        SendMessageW(list.Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));

    const std::vector<std::pair<int, bool>> expected{{0, true}, {1, true}, {2, true}};
    EXPECT_EQ(list.asked, expected);
    EXPECT_EQ(first.asked.size(), firstAsked);
    for (int item = 0; item < 3; ++item)
        EXPECT_EQ(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, item, 0), 30 + item) << item;
}

class TRecordingTrackBar : public TTrackBar {
public:
    using TTrackBar::TTrackBar;
    void Scroll(WORD code, bool vertical) override {
        requests.emplace_back(code, vertical);
        TTrackBar::Scroll(code, vertical);
    }
    std::vector<std::pair<WORD, bool>> requests;
};

// A key moves the slider one step and its release ends the move: two requests, one change.
TEST(Controls, ASliderHearsItsScrollRequestsAndReportsOnlyRealMoves) {
    struct TCase {
        TTrackBar::TOrientation orientation;
        WPARAM key;
        bool vertical;
    };
    for (const TCase& c : {TCase{TTrackBar::TOrientation::kHorizontal, VK_RIGHT, false},
                           TCase{TTrackBar::TOrientation::kVertical, VK_DOWN, true}}) {
        SCOPED_TRACE(c.vertical ? "vertical" : "horizontal");
        test::TTestForm form{L"GlimraControlsTestHost", "controls test"};
        auto& slider = form.Add<TRecordingTrackBar>(10, TRect96{10, 10, 120, 120}, c.orientation);
        int changes = 0;
        slider.OnChange = [&] { ++changes; };
        slider.SetRange(0, 10);
        slider.SetPosition(5);
        EXPECT_EQ(changes, 0) << "a position set by the program is no change";

        SendMessageW(slider.Handle(), WM_KEYDOWN, c.key, 0);
        SendMessageW(slider.Handle(), WM_KEYUP, c.key, 0);

        const std::vector<std::pair<WORD, bool>> expected{{TB_LINEDOWN, c.vertical},
                                                          {TB_ENDTRACK, c.vertical}};
        EXPECT_EQ(slider.requests, expected);
        EXPECT_EQ(slider.Position(), 6);
        EXPECT_EQ(changes, 1);
    }
}

} // namespace
} // namespace glimra
