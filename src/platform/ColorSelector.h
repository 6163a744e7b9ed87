#pragma once
// A small drop-down of colour swatches: the user picks a colour, nothing can be typed. Black is
// first and chosen at start; the light colours come last.
#include <functional>
#include <span>
#include <windows.h>

#include "platform/Controls.h"

namespace glimra {

class TColorSelector : public TControl {
public:
    // bounds.height is the closed box's; the list drops below it.
    TColorSelector(TWindow& parent, int id, const TRect96& bounds);

    // The chosen colour, 0x00BBGGRR.
    COLORREF Colour() const;
    // Chooses colour if it is one of the list's; false (and nothing changes) otherwise.
    bool SetColour(COLORREF colour);
    // The colours in the order shown.
    static std::span<const COLORREF> Colours();

    // The user chose another colour.
    std::function<void()> OnChange;

    void Command(WORD code) override;
    void MeasureItem(MEASUREITEMSTRUCT& item) override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;
    void Layout() override;

private:
    int ItemHeight() const;
};

} // namespace glimra
