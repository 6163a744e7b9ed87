// The colour selector on a real window: its items' height at the window's DPI, the colour of
// the chosen item, and what an item's drawing puts on the screen.
#include "platform/ColorSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <windows.h>

#include "platform/Window.h"
#include "support/win/TestForm.h"

namespace glimra {
namespace {

constexpr COLORREF kLightColours[] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 0),
                                      RGB(0, 255, 255), RGB(255, 251, 240)};

class ColorSelectorTest : public testing::Test {
protected:
    int ItemHeight(int item) {
        return static_cast<int>(
            SendMessageW(selector.Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(item), 0));
    }

    test::TTestForm host{L"GlimraColorSelectorTestHost", "colour selector test"};
    TColorSelector& selector = host.Add<TColorSelector>(5, TRect96{10, 10, 110, 22});
};

TEST_F(ColorSelectorTest, StartsOnBlackWithTheUsualAndTheLightColours) {
    EXPECT_EQ(selector.Colour(), RGB(0, 0, 0));
    const auto colours = selector.Colours();
    EXPECT_EQ(colours.front(), RGB(0, 0, 0));
    EXPECT_EQ(SendMessageW(selector.Handle(), CB_GETCOUNT, 0, 0),
              static_cast<LRESULT>(colours.size()));
    std::vector<COLORREF> wanted{0x0000FF, 0xFF0000, 0x008000};
    wanted.insert(wanted.end(), std::begin(kLightColours), std::end(kLightColours));
    for (const COLORREF colour : wanted)
        EXPECT_NE(std::find(colours.begin(), colours.end(), colour), colours.end()) << colour;
}

// Whatever item is chosen, by the user or the program, is the colour given back.
TEST_F(ColorSelectorTest, TheChosenItemIsTheColour) {
    const auto colours = selector.Colours();
    for (size_t index = 0; index < colours.size(); ++index) {
        SendMessageW(selector.Handle(), CB_SETCURSEL, index, 0);
        EXPECT_EQ(selector.Colour(), colours[index]) << index;
    }
    EXPECT_TRUE(selector.SetColour(0x0000FF));
    EXPECT_EQ(selector.Colour(), 0x0000FFu);
    EXPECT_FALSE(selector.SetColour(RGB(1, 2, 3)));
    EXPECT_EQ(selector.Colour(), 0x0000FFu) << "an unknown colour changes nothing";
}

// Measured while its window was made, and again when the window's DPI changes.
TEST_F(ColorSelectorTest, ItemsAreMeasuredAtTheWindowsDpi) {
    const int at96 = ItemHeight(0);
    EXPECT_EQ(at96, host.Scale(16));
    // The closed box holds one swatch (Wine counts a margin in as well).
    const int closedAt96 = ItemHeight(-1);
    EXPECT_GE(closedAt96, at96);
    host.ChangeDpi(host.Dpi() * 3 / 2);
    EXPECT_EQ(ItemHeight(0), at96 * 3 / 2);
    EXPECT_GE(ItemHeight(-1), at96 * 3 / 2);
    EXPECT_GT(ItemHeight(-1), closedAt96);
}

// An item paints its colour inside a frame; a selected one sits on the selection colour.
TEST_F(ColorSelectorTest, AnItemPaintsItsSwatch) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (const bool selected : {false, true}) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.itemID = 1;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = selected ? ODS_SELECTED : 0;
        item.hwndItem = selector.Handle();
        item.hDC = dc;
        item.rcItem = {0, 0, 60, 20};
        item.itemData = RGB(255, 0, 0);
        selector.DrawItem(item);
        EXPECT_EQ(GetPixel(dc, 30, 10), RGB(255, 0, 0)) << selected;
        const COLORREF edge = GetPixel(dc, 0, 0);
        EXPECT_EQ(edge, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW)) << selected;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
} // namespace glimra
