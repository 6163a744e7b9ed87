#include "settings/win/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/win/Handles.h"
#include "platform/UiFont.h"

namespace glimra {
namespace {

// A colour none of the pictures uses: whatever still has it was left untouched.
constexpr COLORREF kUntouched = RGB(1, 2, 3);

// A 32-bit bitmap to paint into, read back pixel by pixel.
class TCanvas {
public:
    TCanvas(int width, int height, COLORREF background = kUntouched)
        : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        pixels_ = static_cast<const std::uint32_t*>(bits);
        previous_ = SelectObject(dc_.get(), bitmap_.get());
        TBrushHolder brush(CreateSolidBrush(background));
        const RECT all{0, 0, width, height};
        FillRect(dc_.get(), &all, brush.get());
    }
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    ~TCanvas() { SelectObject(dc_.get(), previous_); }

    HDC Dc() const { return dc_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    COLORREF Pixel(int x, int y) const {
        GdiFlush();
        const std::uint32_t p = pixels_[y * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The smallest rectangle holding every pixel that passes; empty when none does.
    template <class Test> RECT BoundsOf(Test test) const {
        RECT found{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (test(Pixel(x, y))) {
                    found.left = std::min<LONG>(found.left, x);
                    found.top = std::min<LONG>(found.top, y);
                    found.right = std::max<LONG>(found.right, x + 1);
                    found.bottom = std::max<LONG>(found.bottom, y + 1);
                }
        return found.right > found.left ? found : RECT{0, 0, 0, 0};
    }
    template <class Test> int Count(const RECT& area, Test test) const {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += test(Pixel(x, y)) ? 1 : 0;
        return count;
    }

private:
    int width_;
    int height_;
    TMemoryDcHolder dc_;
    TBitmapHolder bitmap_;
    const std::uint32_t* pixels_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

bool Touched(COLORREF c) {
    return c != kUntouched;
}

bool MarkRed(COLORREF c) {
    return GetRValue(c) >= 200 && GetGValue(c) <= 30 && GetBValue(c) <= 30;
}

int Scaled(int length, int dpi) {
    return MulDiv(length, dpi, 96);
}

struct TPictureCase {
    const char* name;
    void (*paint)(HDC, const RECT&, int);
    TPictureSize size;
    bool coversItsArea; // false: draws a shape on whatever is below
};

const TPictureCase kPictures[] = {
    {"tray area", &PaintTrayArea, {271, 38}, true},
    {"window title", &PaintWindowTitle, {350, 262}, true},
    {"mouse corner", &PaintMouseCorner, {363, 439}, true},
    {"pointer", &PaintPointer, {15, 22}, false},
};

// A picture painted at an offset inside a bigger canvas, as a window with other controls
// around it paints it.
struct TPlacedPicture {
    TPlacedPicture(const TPictureCase& picture, int dpi)
        : bounds{kOffset.x, kOffset.y, kOffset.x + Scaled(picture.size.width, dpi),
                 kOffset.y + Scaled(picture.size.height, dpi)},
          canvas(bounds.right + 25, bounds.bottom + 25) {
        picture.paint(canvas.Dc(), bounds, dpi);
    }
    static constexpr POINT kOffset{31, 17};
    RECT bounds;
    TCanvas canvas;
};

TEST(Pictures, EachFillsItsBoundsAtEveryDpiAndNothingOutside) {
    for (const TPictureCase& picture : kPictures) {
        for (int dpi : {96, 120, 144, 192}) {
            SCOPED_TRACE(std::string(picture.name) + " at " + std::to_string(dpi) + " DPI");
            const TPlacedPicture placed(picture, dpi);
            const RECT& bounds = placed.bounds;
            const RECT whole{0, 0, placed.canvas.Width(), placed.canvas.Height()};
            const int inside = placed.canvas.Count(bounds, Touched);
            EXPECT_EQ(placed.canvas.Count(whole, Touched), inside) << "painted outside bounds";
            const int area = (bounds.right - bounds.left) * (bounds.bottom - bounds.top);
            if (picture.coversItsArea) {
                EXPECT_EQ(inside, area);
            } else {
                // The pointer: its tip in the top-left corner, its tail near the far edges.
                const RECT shape = placed.canvas.BoundsOf(Touched);
                EXPECT_EQ(shape.left, bounds.left);
                EXPECT_EQ(shape.top, bounds.top);
                EXPECT_GE(shape.right - shape.left, (bounds.right - bounds.left) * 8 / 10);
                EXPECT_GE(shape.bottom - shape.top, (bounds.bottom - bounds.top) * 9 / 10);
            }
        }
    }
}

TEST(Pictures, TrayAreaCirclesTheProgramIconWithARedRing) {
    constexpr COLORREF programBlue = RGB(46, 111, 216);
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        const TPlacedPicture placed(kPictures[0], dpi);
        const RECT ring = placed.canvas.BoundsOf(MarkRed);
        ASSERT_GE(ring.right - ring.left, Scaled(36, dpi));
        ASSERT_GE(ring.bottom - ring.top, Scaled(24, dpi));
        // A ring, not a blob: most of what it encloses is not red.
        const int area = (ring.right - ring.left) * (ring.bottom - ring.top);
        EXPECT_LT(placed.canvas.Count(ring, MarkRed), area / 3);
        EXPECT_FALSE(MarkRed(
            placed.canvas.Pixel((ring.left + ring.right) / 2, (ring.top + ring.bottom) / 2)));
        // The program's icon is what it encloses, and nothing of it lies outside.
        const auto isProgram = [](COLORREF c) { return c == programBlue; };
        const RECT icon = placed.canvas.BoundsOf(isProgram);
        ASSERT_GT(icon.right, icon.left);
        EXPECT_GT(icon.left, ring.left);
        EXPECT_LT(icon.right, ring.right);
        EXPECT_GT(icon.top, ring.top);
        EXPECT_LT(icon.bottom, ring.bottom);
    }
}

TEST(Pictures, WindowTitleMarksTheWholeTitleText) {
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        const TPlacedPicture placed(kPictures[1], dpi);
        // The box's top edge is the longest red run: as long as the browser's title text.
        int longestRun = 0;
        for (int y = placed.bounds.top; y < placed.bounds.bottom; ++y) {
            int run = 0;
            for (int x = placed.bounds.left; x < placed.bounds.right; ++x) {
                run = MarkRed(placed.canvas.Pixel(x, y)) ? run + 1 : 0;
                longestRun = std::max(longestRun, run);
            }
        }
        EXPECT_GE(longestRun, Scaled(180, dpi));
        EXPECT_LE(longestRun, Scaled(300, dpi)); // the caption buttons stay outside
    }
}

// ---- Small icons and the image list ----

const TSmallIcon kAllSmallIcons[] = {
    TSmallIcon::Key,        TSmallIcon::Internet,    TSmallIcon::Speaker,  TSmallIcon::Glimra,
    TSmallIcon::Program,    TSmallIcon::TitleWord,   TSmallIcon::Msn,      TSmallIcon::NateOn,
    TSmallIcon::BuddyBuddy, TSmallIcon::Daum,        TSmallIcon::Taki,     TSmallIcon::Skype,
    TSmallIcon::GomPlayer,  TSmallIcon::MediaPlayer, TSmallIcon::KmPlayer, TSmallIcon::Afreeca,
};

SIZE IconSize(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return {0, 0};
    TBitmapHolder colour(info.hbmColor);
    TBitmapHolder mask(info.hbmMask);
    BITMAP bitmap{};
    GetObjectW(mask.get(), sizeof(bitmap), &bitmap);
    // Without a colour bitmap the mask holds both halves, one above the other.
    return {bitmap.bmWidth, colour ? bitmap.bmHeight : bitmap.bmHeight / 2};
}

TEST(SmallIcons, ShowTheirGlyphOnWhateverBackgroundAtEveryDpi) {
    constexpr COLORREF background = RGB(255, 0, 255);
    for (int dpi : {96, 144}) {
        const int size = Scaled(16, dpi);
        for (TSmallIcon glyph : kAllSmallIcons) {
            SCOPED_TRACE("icon " + std::to_string(static_cast<int>(glyph)) + " at " +
                         std::to_string(dpi));
            TIconHolder icon(CreateSmallIcon(glyph, dpi));
            ASSERT_TRUE(icon);
            const SIZE actual = IconSize(icon.get());
            EXPECT_EQ(actual.cx, size);
            EXPECT_EQ(actual.cy, size);
            TCanvas canvas(size, size, background);
            DrawIconEx(canvas.Dc(), 0, 0, icon.get(), size, size, 0, nullptr, DI_NORMAL);
            const auto shows = [](COLORREF c) { return c != background; };
            const int drawn = canvas.Count({0, 0, size, size}, shows);
            EXPECT_GE(drawn, size * size / 5) << "hardly anything of the glyph shows";
            EXPECT_LT(drawn, size * size) << "the background does not show through";
        }
    }
}

TEST(SettingsImageList, HoldsEveryEntryAtTheScaledSize) {
    const struct {
        int dpi;
        int size;
    } cases[] = {{96, 16}, {120, 20}, {144, 24}, {192, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        TImageListHolder list(CreateSettingsImageList(c.dpi));
        ASSERT_TRUE(list);
        EXPECT_EQ(ImageList_GetImageCount(list.get()), 12);
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(list.get(), &width, &height);
        EXPECT_EQ(width, c.size);
        EXPECT_EQ(height, c.size);
    }
}

std::vector<COLORREF> PixelsOf(const TCanvas& canvas) {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            pixels.push_back(canvas.Pixel(x, y));
    return pixels;
}

std::vector<COLORREF> ImageListEntry(HIMAGELIST list, int index) {
    TCanvas canvas(16, 16, RGB(255, 255, 255));
    ImageList_Draw(list, index, canvas.Dc(), 0, 0, ILD_NORMAL);
    return PixelsOf(canvas);
}

TEST(SettingsImageList, ProgramAndTitleWordSitWhereTheListsLookForThem) {
    TImageListHolder list(CreateSettingsImageList(96));
    ASSERT_TRUE(list);
    const struct {
        int index;
        TSmallIcon glyph;
    } cases[] = {{4, TSmallIcon::Program}, {7, TSmallIcon::TitleWord}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        TCanvas painted(16, 16, RGB(255, 255, 255));
        PaintSmallIcon(c.glyph, painted.Dc(), {0, 0, 16, 16}, 96);
        EXPECT_EQ(ImageListEntry(list.get(), c.index), PixelsOf(painted));
    }
}

TEST(SettingsImageList, NoTwoEntriesLookAlike) {
    TImageListHolder list(CreateSettingsImageList(96));
    ASSERT_TRUE(list);
    std::vector<std::vector<COLORREF>> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back(ImageListEntry(list.get(), i));
    for (int i = 0; i < 12; ++i) {
        const std::vector<COLORREF> blank(entries[i].size(), RGB(255, 255, 255));
        EXPECT_NE(entries[i], blank) << "entry " << i << " is empty";
        for (int j = i + 1; j < 12; ++j)
            EXPECT_NE(entries[i], entries[j]) << "entries " << i << " and " << j;
    }
}

// ---- The program's icon and the UI font ----

TEST(ProgramIcon, LoadsAtEachSizeAsked) {
    for (int size : {16, 24, 32, 48}) {
        SCOPED_TRACE(size);
        TIconHolder icon(LoadProgramIcon(size));
        ASSERT_TRUE(icon);
        const SIZE actual = IconSize(icon.get());
        EXPECT_EQ(actual.cx, size);
        EXPECT_EQ(actual.cy, size);
    }
}

struct TFontFacts {
    std::wstring face;
    TEXTMETRICW metrics;
};

TFontFacts FactsOf(HFONT font) {
    TMemoryDcHolder dc(CreateCompatibleDC(nullptr));
    const HGDIOBJ previous = SelectObject(dc.get(), font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc.get(), LF_FACESIZE, face);
    TFontFacts facts{face, {}};
    GetTextMetricsW(dc.get(), &facts.metrics);
    SelectObject(dc.get(), previous);
    return facts;
}

TEST(UiFont, IsAKoreanFaceAtTheAskedCharacterHeight) {
    const struct {
        int pixelsAt96;
        int dpi;
        int height;
    } cases[] = {{12, 96, 12}, {12, 144, 18}, {11, 192, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixelsAt96) + " px at " + std::to_string(c.dpi));
        TFontHolder regular(CreateUiFont(c.pixelsAt96, c.dpi, false));
        TFontHolder bold(CreateUiFont(c.pixelsAt96, c.dpi, true));
        ASSERT_TRUE(regular && bold);
        const TFontFacts facts = FactsOf(regular.get());
        // The face itself, not a stand-in the font mapper picked because it was missing.
        EXPECT_TRUE(facts.face == L"굴림" || facts.face == L"맑은 고딕");
        EXPECT_EQ(facts.metrics.tmCharSet, HANGEUL_CHARSET);
        EXPECT_EQ(facts.metrics.tmHeight - facts.metrics.tmInternalLeading, c.height);
        // A bold face of the family where it has one (weight 600 or 700), else a drawn bold.
        EXPECT_GT(FactsOf(bold.get()).metrics.tmWeight, facts.metrics.tmWeight);
    }
}

TEST(UiFont, InstalledFacesAreTold) {
    EXPECT_TRUE(IsFontInstalled(L"Marlett"));
    EXPECT_TRUE(IsFontInstalled(UiFontFace()));
    EXPECT_FALSE(IsFontInstalled(L"No Such Face 4711"));
}

} // namespace
} // namespace glimra
