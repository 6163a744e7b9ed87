/*
 * Paints the example pictures and small icons with plain GDI calls, in 96-DPI design units that
 * are scaled to the device at the last moment. A Paint function wraps the caller's device context
 * in a temporary TSketch and hands it to a Draw function, which layers shapes from back to front,
 * so the order of the calls decides what stays visible. Small icons take the same path: they can
 * be painted directly, placed inside a bigger picture, or rendered twice into memory bitmaps to
 * work out their transparency. Those finished icons then fill the settings image list, whose
 * indices depend on the order of one table. The program's own icon is the exception and is loaded
 * from a resource.
 */
#include "settings/win/Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/win/Handles.h"
#include "platform/UiFont.h"
#include "platform/Window.h"

namespace glimra {

namespace {

// Stands for "no fill" or "no edge". RGB() leaves the top byte zero, so no real colour can equal
// it. Shape is where it is understood; Fill, Line and the text calls need a real colour.
constexpr COLORREF kNoColour = CLR_INVALID;
constexpr COLORREF kMarkRed = RGB(224, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A design position with fractions, for computed points such as curves and arrowheads. Rounding
// waits until TSketch::At, so errors do not add up along a path.
struct TPointF {
    double x;
    double y;
};

// px is in design units and is scaled when the font is made. The default format has no
// DT_SINGLELINE, so a newline in the text starts a new line; DT_VCENTER has an effect only
// together with DT_SINGLELINE.
struct TTextStyle {
    int px = 12;
    bool bold = false;
    COLORREF colour = kBlack;
    UINT format = DT_LEFT | DT_TOP;
};

// Drawing in 96-DPI design coordinates relative to the top-left of the bounds. The device
// context's state is saved and the bounds are the clip region until the sketch ends, so a
// drawing can never spill over its neighbours.
class TSketch {
public:
    // SaveDC runs in the initialiser list, before the clip region and background mode change, so
    // the destructor undoes both. IntersectClipRect can only narrow the present clip region, which
    // keeps a sketch nested in another one inside the outer bounds.
    TSketch(HDC dc, const RECT& bounds, int dpi)
        : dc_(dc), origin_{bounds.left, bounds.top}, dpi_(dpi), saved_(SaveDC(dc)) {
        IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        SetBkMode(dc, TRANSPARENT);
    }
    // A copy would restore the same saved state a second time, after the first restore had already
    // discarded it.
    TSketch(const TSketch&) = delete;
    TSketch& operator=(const TSketch&) = delete;
    ~TSketch() { RestoreDC(dc_, saved_); }

    HDC Dc() const { return dc_; }
    int Dpi() const { return dpi_; }
    int S(int length) const { return ScaleForDpi(length, dpi_); }
    // Lines never vanish when scaled down.
    int Width(int width) const { return std::max(1, S(width)); }
    // The origin is already in device pixels, so only the design offset is scaled.
    int X(int x) const { return origin_.x + S(x); }
    int Y(int y) const { return origin_.y + S(y); }
    POINT At(int x, int y) const { return {X(x), Y(y)}; }
    // Scales first and rounds once at the end: at 120 DPI a design x of 2.5 becomes 3.125 and
    // lands 3 pixels right of the origin.
    POINT At(TPointF p) const {
        return {origin_.x + static_cast<LONG>(std::lround(p.x * dpi_ / 96.0)),
                origin_.y + static_cast<LONG>(std::lround(p.y * dpi_ / 96.0))};
    }
    // Corners scale separately, so neighbouring boxes meet without gaps at any DPI.
    RECT Box(int x, int y, int w, int h) const { return {X(x), Y(y), X(x + w), Y(y + h)}; }

    // FillRect leaves out the right and bottom edges, so two boxes that share an edge neither
    // overlap nor leave a gap.
    void Fill(const RECT& box, COLORREF colour) const {
        TBrushHolder brush(CreateSolidBrush(colour));
        FillRect(dc_, &box, brush.get());
    }
    void Fill(int x, int y, int w, int h, COLORREF colour) const { Fill(Box(x, y, w, h), colour); }

    // Four filled strips laid inside the box. A wider frame therefore grows inward and never
    // changes the outer size.
    void Frame(const RECT& box, COLORREF colour, int width = 1) const {
        const int t = Width(width);
        Fill({box.left, box.top, box.right, box.top + t}, colour);
        Fill({box.left, box.bottom - t, box.right, box.bottom}, colour);
        Fill({box.left, box.top, box.left + t, box.bottom}, colour);
        Fill({box.right - t, box.top, box.right, box.bottom}, colour);
    }
    void Frame(int x, int y, int w, int h, COLORREF colour, int width = 1) const {
        Frame(Box(x, y, w, h), colour, width);
    }

    // Top to bottom, one device row at a time, so the bands stay smooth at every scale.
    void Gradient(int x, int y, int w, int h, COLORREF top, COLORREF bottom) const {
        const RECT box = Box(x, y, w, h);
        // At least one row, so a thin band still shows when its scaled height comes out as 0.
        const int rows = std::max(1, static_cast<int>(box.bottom - box.top));
        // The weight runs from exactly 0 to exactly 255: with 22 rows, row 0 gives the top colour
        // and row 21 gives 21 * 255 / 21 = 255, the bottom colour. A single row takes the top
        // colour, which also avoids dividing by zero.
        for (int row = 0; row < rows; ++row)
            Fill({box.left, box.top + row, box.right, box.top + row + 1},
                 Blend(top, bottom, rows > 1 ? row * 255 / (rows - 1) : 0));
    }

    void Ellipse(int x, int y, int w, int h, COLORREF fill, COLORREF edge, int width = 1) const {
        Shape(fill, edge, width, [&](HDC dc) {
            const RECT box = Box(x, y, w, h);
            ::Ellipse(dc, box.left, box.top, box.right, box.bottom);
        });
    }

    // RoundRect wants the full width and height of the corner ellipse, not its radius, hence the
    // doubling before scaling.
    void RoundBox(int x, int y, int w, int h, int radius, COLORREF fill, COLORREF edge,
                  int width = 1) const {
        Shape(fill, edge, width, [&](HDC dc) {
            const RECT box = Box(x, y, w, h);
            ::RoundRect(dc, box.left, box.top, box.right, box.bottom, S(radius * 2), S(radius * 2));
        });
    }

    // The POINTs passed in are design units and are converted one by one; GDI joins the last point
    // back to the first, so callers do not repeat it.
    void Polygon(std::initializer_list<POINT> designPoints, COLORREF fill, COLORREF edge,
                 int width = 1) const {
        std::vector<POINT> points;
        for (POINT p : designPoints)
            points.push_back(At(p.x, p.y));
        Shape(fill, edge, width,
              [&](HDC dc) { ::Polygon(dc, points.data(), static_cast<int>(points.size())); });
    }

    void Line(int x1, int y1, int x2, int y2, COLORREF colour, int width = 1) const {
        Line(TPointF{double(x1), double(y1)}, TPointF{double(x2), double(y2)}, colour, width);
    }
    void Line(TPointF from, TPointF to, COLORREF colour, int width = 1) const {
        TPenHolder pen(CreatePen(PS_SOLID, Width(width), colour));
        // Declared after the pen and so destroyed before it. GDI will not properly delete a pen
        // that is still selected into a device context, so keep this order wherever a holder and a
        // selection are paired.
        TSelection usePen(dc_, pen.get());
        const POINT a = At(from);
        const POINT b = At(to);
        MoveToEx(dc_, a.x, a.y, nullptr);
        // LineTo leaves out its end pixel: a one-pixel line from x 2 to x 14 at 96 DPI covers 2 to
        // 13.
        LineTo(dc_, b.x, b.y);
    }

    // An open path: unlike Polygon, the last point is not joined to the first and nothing is
    // filled.
    void Polyline(std::initializer_list<POINT> designPoints, COLORREF colour, int width = 1) const {
        std::vector<POINT> points;
        for (POINT p : designPoints)
            points.push_back(At(p.x, p.y));
        TPenHolder pen(CreatePen(PS_SOLID, Width(width), colour));
        TSelection usePen(dc_, pen.get());
        ::Polyline(dc_, points.data(), static_cast<int>(points.size()));
    }

    // Measures the text as it will be drawn, in device pixels.
    SIZE Measure(const wchar_t* text, const TTextStyle& style) const {
        // Only px and bold of the style count here. They must equal those used for the drawing, or
        // the measured width will not fit the text.
        TFontHolder font(CreateUiFont(style.px, dpi_, style.bold));
        TSelection useFont(dc_, font.get());
        // DT_CALCRECT draws nothing; it makes DrawTextW stretch this empty box to the size of the
        // text.
        RECT box{0, 0, 0, 0};
        DrawTextW(dc_, text, -1, &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        return {box.right - box.left, box.bottom - box.top};
    }

    // DT_NOPREFIX is added to whatever format the style has, so an ampersand is drawn as itself
    // and does not underline the next letter.
    void Text(const RECT& box, const wchar_t* text, const TTextStyle& style) const {
        TFontHolder font(CreateUiFont(style.px, dpi_, style.bold));
        TSelection useFont(dc_, font.get());
        SetTextColor(dc_, style.colour);
        RECT area = box;
        DrawTextW(dc_, text, -1, &area, style.format | DT_NOPREFIX);
    }
    void Text(int x, int y, int w, int h, const wchar_t* text, const TTextStyle& style) const {
        Text(Box(x, y, w, h), text, style);
    }

    // A short Latin label inside a glyph; smoothed without colour fringes, which would show as
    // coloured edges once an icon's background is taken away.
    void Letters(int x, int y, int w, int h, const wchar_t* text, int px, COLORREF colour) const {
        // A negative height asks for the height of the characters themselves, without the internal
        // leading that a positive cell height would include.
        TFontHolder font(CreateFontW(-S(px), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, HANGEUL_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                     DEFAULT_PITCH | FF_SWISS, UiFontFace()));
        TSelection useFont(dc_, font.get());
        SetTextColor(dc_, colour);
        RECT area = Box(x, y, w, h);
        DrawTextW(dc_, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    // Dashes of equal length along a path, whatever the angle of each piece.
    void DashedPath(const std::vector<TPointF>& path, COLORREF colour, int width, int dash,
                    int gap) const {
        TPenHolder pen(CreatePen(PS_SOLID, Width(width), colour));
        TSelection usePen(dc_, pen.get());
        // travelled carries the position in the pattern from one piece to the next. With dash 7,
        // gap 5 and pieces 10 long, the first piece draws 0 to 7 and leaves 3 of the gap; the
        // second starts at phase 10, leaves the remaining 2 and then begins a new dash. dash + gap
        // must be above zero.
        const double period = dash + gap;
        double travelled = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            const TPointF a = path[i - 1];
            const TPointF b = path[i];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            // A piece of zero length skips this loop, so the divisions by length below never see
            // zero.
            for (double along = 0; along < length;) {
                const double phase = std::fmod(travelled + along, period);
                // Each step ends at the next change between dash and gap or at the end of the
                // piece, whichever comes first, so one step is wholly drawn or wholly skipped.
                const double step =
                    std::min(length - along, phase < dash ? dash - phase : period - phase);
                if (phase < dash) {
                    const POINT from = At(Lerp(a, b, along / length));
                    const POINT to = At(Lerp(a, b, (along + step) / length));
                    MoveToEx(dc_, from.x, from.y, nullptr);
                    LineTo(dc_, to.x, to.y);
                }
                along += step;
            }
            travelled += length;
        }
    }

    // A filled arrowhead with its tip at tip, pointing away from from.
    void Arrowhead(TPointF from, TPointF tip, int size, COLORREF colour) const {
        // from and tip must be different points, because this length is divided by. (ux, uy) is
        // the unit direction, and turning it by 90 degrees gives the two rear corners. For size 8
        // pointing straight down at y 49, the rear edge lies at y 41 and reaches 4.4 to each side.
        const double length = std::hypot(tip.x - from.x, tip.y - from.y);
        const double ux = (tip.x - from.x) / length;
        const double uy = (tip.y - from.y) / length;
        const TPointF base{tip.x - ux * size, tip.y - uy * size};
        const double half = size * 0.55;
        const POINT points[3] = {At(tip), At(TPointF{base.x - uy * half, base.y + ux * half}),
                                 At(TPointF{base.x + uy * half, base.y - ux * half})};
        Shape(colour, colour, 1, [&](HDC dc) { ::Polygon(dc, points, 3); });
    }

    // weightOfB must lie in 0 to 255: 0 returns a, 255 returns b. Mixing 70 with 25 at weight 128
    // gives (70 * 127 + 25 * 128) / 255 = 47.
    static COLORREF Blend(COLORREF a, COLORREF b, int weightOfB) {
        const auto mix = [weightOfB](int x, int y) {
            return static_cast<BYTE>((x * (255 - weightOfB) + y * weightOfB) / 255);
        };
        return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                   mix(GetBValue(a), GetBValue(b)));
    }

private:
    static TPointF Lerp(TPointF a, TPointF b, double t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }

    // Runs draw with the brush and pen selected, since GDI shapes use whatever the device context
    // holds at that moment. Where a colour is kNoColour, the stock null object takes its place,
    // because otherwise the previously selected brush or pen would be used. Stock objects are not
    // held for deletion.
    template <class Draw> void Shape(COLORREF fill, COLORREF edge, int width, Draw draw) const {
        TBrushHolder brush(fill == kNoColour ? nullptr : CreateSolidBrush(fill));
        TPenHolder pen(edge == kNoColour ? nullptr : CreatePen(PS_SOLID, Width(width), edge));
        TSelection useBrush(dc_, brush ? brush.get() : GetStockObject(NULL_BRUSH));
        TSelection usePen(dc_, pen ? pen.get() : GetStockObject(NULL_PEN));
        draw(dc_);
    }

    HDC dc_;
    POINT origin_;
    int dpi_;
    // What SaveDC returned; RestoreDC goes back to exactly this state, even if more states were
    // saved on top of it.
    int saved_;
};

// ---- Small icons, each in a 16 x 16 design square ----

void DrawKey(const TSketch& s) {
    constexpr COLORREF gold = RGB(240, 190, 40);
    constexpr COLORREF brown = RGB(130, 90, 10);
    s.Polygon({{6, 6},
               {15, 6},
               {15, 9},
               {14, 9},
               {14, 12},
               {12, 12},
               {12, 9},
               {11, 9},
               {11, 11},
               {9, 11},
               {9, 9},
               {6, 9}},
              gold, brown);
    // Drawn after the shaft, whose left end it covers from x 6 to 8; the small brown disc on top
    // then reads as the hole.
    s.Ellipse(0, 3, 8, 9, gold, brown);
    s.Ellipse(2, 6, 3, 3, brown, kNoColour);
}

void DrawInternet(const TSketch& s) {
    constexpr COLORREF sea = RGB(50, 130, 220);
    constexpr COLORREF rim = RGB(20, 70, 150);
    constexpr COLORREF land = RGB(90, 180, 70);
    constexpr COLORREF grid = RGB(160, 205, 245);
    s.Ellipse(1, 1, 14, 14, sea, kNoColour);
    s.Polygon({{4, 3}, {8, 3}, {9, 6}, {7, 8}, {5, 8}, {3, 6}}, land, kNoColour);
    s.Polygon({{9, 9}, {13, 8}, {13, 11}, {10, 14}, {9, 12}}, land, kNoColour);
    s.Ellipse(5, 1, 6, 14, kNoColour, grid);
    s.Line(2, 8, 14, 8, grid);
    // The outline comes last and without a fill, so that land and grid lines do not cover it.
    s.Ellipse(1, 1, 14, 14, kNoColour, rim);
}

void DrawSpeaker(const TSketch& s) {
    constexpr COLORREF body = RGB(150, 150, 150);
    constexpr COLORREF edge = RGB(60, 60, 60);
    constexpr COLORREF wave = RGB(30, 90, 190);
    s.Polygon({{1, 5}, {4, 5}, {8, 1}, {8, 15}, {4, 11}, {1, 11}}, body, edge);
    s.Polyline({{10, 6}, {11, 8}, {10, 10}}, wave);
    s.Polyline({{12, 3}, {14, 8}, {12, 13}}, wave);
}

void DrawGlimra(const TSketch& s) {
    constexpr COLORREF blue = RGB(46, 111, 216);
    constexpr COLORREF edge = RGB(25, 70, 150);
    s.RoundBox(0, 0, 16, 16, 3, blue, edge);
    s.Ellipse(1, 4, 14, 8, kWhite, kNoColour);
    s.Ellipse(5, 5, 6, 6, RGB(30, 40, 60), kNoColour);
    // The stroke through the eye keeps a blue border, so it reads as crossed out.
    s.Line(3, 13, 13, 3, blue, 3);
    s.Line(3, 13, 13, 3, kWhite, 1);
}

void DrawProgram(const TSketch& s) {
    constexpr COLORREF frame = RGB(70, 100, 150);
    s.Fill(1, 2, 14, 12, kWhite);
    s.Gradient(1, 2, 14, 4, RGB(70, 140, 235), RGB(30, 85, 200));
    s.Fill(11, 3, 3, 2, RGB(220, 60, 40));
    s.Fill(3, 8, 8, 1, RGB(170, 180, 195));
    s.Fill(3, 10, 10, 1, RGB(170, 180, 195));
    // The frame comes after the title bar gradient, which fills the same left, top and right
    // edges.
    s.Frame(1, 2, 14, 12, frame);
}

void DrawTitleWord(const TSketch& s) {
    s.Gradient(0, 3, 16, 8, RGB(70, 140, 235), RGB(30, 85, 200));
    s.Frame(0, 3, 16, 8, RGB(25, 70, 150));
    s.Fill(2, 6, 3, 2, kWhite);
    s.Fill(6, 6, 3, 2, kWhite);
    s.Fill(10, 6, 4, 2, kWhite);
    s.Fill(1, 12, 14, 2, kMarkRed);
}

void DrawMsn(const TSketch& s) {
    constexpr COLORREF green = RGB(60, 180, 75);
    constexpr COLORREF blue = RGB(40, 120, 225);
    s.Ellipse(8, 1, 6, 6, green, kNoColour);
    // The two bodies reach down to 17 and 18 in a square of 16. The sketch's clip region cuts them
    // off, leaving shoulders with a flat lower edge. The blue figure is drawn later and so stands
    // in front.
    s.RoundBox(6, 7, 10, 10, 4, green, kNoColour);
    s.Ellipse(2, 4, 6, 6, blue, kNoColour);
    s.RoundBox(0, 10, 10, 8, 4, blue, kNoColour);
}

void DrawNateOn(const TSketch& s) {
    s.RoundBox(0, 0, 16, 16, 4, RGB(250, 110, 20), RGB(200, 80, 10));
    s.Letters(0, 0, 16, 16, L"N", 12, kWhite);
}

void DrawBuddyBuddy(const TSketch& s) {
    s.Ellipse(0, 0, 16, 16, RGB(150, 200, 40), RGB(100, 150, 20));
    s.Letters(0, 0, 16, 15, L"b", 13, kWhite);
}

void DrawDaum(const TSketch& s) {
    // The tail comes first, so that the bubble, which reaches down to y 12, covers its upper edge
    // at y 11 and the two join into one shape.
    s.Polygon({{3, 11}, {3, 15}, {8, 11}}, RGB(235, 235, 235), RGB(120, 120, 120));
    s.RoundBox(0, 1, 16, 11, 5, RGB(245, 245, 245), RGB(120, 120, 120));
    s.Ellipse(2, 5, 3, 3, RGB(40, 110, 230), kNoColour);
    s.Ellipse(5, 5, 3, 3, RGB(230, 50, 50), kNoColour);
    s.Ellipse(8, 5, 3, 3, RGB(245, 180, 0), kNoColour);
    s.Ellipse(11, 5, 3, 3, RGB(40, 170, 70), kNoColour);
}

void DrawTaki(const TSketch& s) {
    constexpr COLORREF pink = RGB(240, 90, 150);
    s.Polygon({{10, 11}, {13, 15}, {13, 11}}, pink, kNoColour);
    s.RoundBox(0, 1, 16, 11, 5, pink, kNoColour);
    s.Letters(0, 1, 16, 11, L"T", 10, kWhite);
}

void DrawSkype(const TSketch& s) {
    s.Ellipse(0, 0, 16, 16, RGB(0, 170, 240), RGB(0, 120, 190));
    s.Letters(0, 0, 16, 16, L"S", 12, kWhite);
}

void DrawGomPlayer(const TSketch& s) {
    constexpr COLORREF fur = RGB(160, 100, 45);
    constexpr COLORREF dark = RGB(70, 40, 15);
    s.Ellipse(1, 1, 5, 5, fur, dark);
    s.Ellipse(10, 1, 5, 5, fur, dark);
    // Drawn over the ears so that only their outer parts stay visible.
    s.Ellipse(1, 3, 14, 13, fur, dark);
    s.Ellipse(5, 8, 6, 6, RGB(235, 205, 160), kNoColour);
    s.Fill(5, 6, 2, 2, dark);
    s.Fill(9, 6, 2, 2, dark);
    s.Ellipse(7, 9, 3, 2, dark, kNoColour);
}

void DrawMediaPlayer(const TSketch& s) {
    s.RoundBox(0, 1, 16, 14, 3, RGB(30, 100, 200), RGB(15, 60, 140));
    s.Fill(1, 12, 14, 2, RGB(245, 150, 30));
    s.Polygon({{6, 4}, {11, 7}, {6, 10}}, kWhite, kNoColour);
}

void DrawKmPlayer(const TSketch& s) {
    s.RoundBox(0, 0, 16, 16, 3, RGB(45, 45, 50), RGB(20, 20, 20));
    s.Letters(0, 0, 16, 16, L"KM", 8, RGB(180, 230, 60));
}

void DrawAfreeca(const TSketch& s) {
    constexpr COLORREF sky = RGB(60, 150, 240);
    s.Line(5, 0, 8, 3, RGB(90, 90, 90));
    s.Line(11, 0, 8, 3, RGB(90, 90, 90));
    s.RoundBox(0, 3, 16, 12, 3, sky, RGB(30, 100, 190));
    s.Letters(0, 3, 16, 11, L"a", 11, kWhite);
}

// There is no default, so a value without a case draws nothing. A new TSmallIcon needs its case
// here, and every way of showing small icons then picks it up.
void DrawSmallIcon(TSmallIcon icon, const TSketch& s) {
    switch (icon) {
    case TSmallIcon::Key:
        return DrawKey(s);
    case TSmallIcon::Internet:
        return DrawInternet(s);
    case TSmallIcon::Speaker:
        return DrawSpeaker(s);
    case TSmallIcon::Glimra:
        return DrawGlimra(s);
    case TSmallIcon::Program:
        return DrawProgram(s);
    case TSmallIcon::TitleWord:
        return DrawTitleWord(s);
    case TSmallIcon::Msn:
        return DrawMsn(s);
    case TSmallIcon::NateOn:
        return DrawNateOn(s);
    case TSmallIcon::BuddyBuddy:
        return DrawBuddyBuddy(s);
    case TSmallIcon::Daum:
        return DrawDaum(s);
    case TSmallIcon::Taki:
        return DrawTaki(s);
    case TSmallIcon::Skype:
        return DrawSkype(s);
    case TSmallIcon::GomPlayer:
        return DrawGomPlayer(s);
    case TSmallIcon::MediaPlayer:
        return DrawMediaPlayer(s);
    case TSmallIcon::KmPlayer:
        return DrawKmPlayer(s);
    case TSmallIcon::Afreeca:
        return DrawAfreeca(s);
    }
}

// A small icon inside a bigger picture, its top-left at (x, y) of the picture.
void PlaceSmallIcon(const TSketch& s, TSmallIcon icon, int x, int y, int size = kSmallIconSize) {
    // A bigger copy is the same drawing at a higher DPI.
    const int dpi = s.Dpi() * size / kSmallIconSize;
    // The box is scaled with the outer DPI, the drawing inside it with the raised one: size 24 at
    // 96 DPI gives 96 * 24 / 16 = 144, at which the 16-unit drawing is 24 pixels wide. The inner
    // sketch restores the outer clip region when the function returns.
    TSketch inner(s.Dc(), s.Box(x, y, size, size), dpi);
    DrawSmallIcon(icon, inner);
}

// ---- Parts shared by the pictures ----

void DrawNetworkGlyph(const TSketch& s, int x, int y) {
    constexpr COLORREF edge = RGB(40, 40, 60);
    s.Fill(x + 5, y + 1, 10, 8, RGB(200, 225, 255));
    s.Frame(x + 5, y + 1, 10, 8, edge);
    // The second screen is painted over the lower left of the first, so it appears in front.
    s.Fill(x + 1, y + 5, 10, 8, RGB(160, 200, 250));
    s.Frame(x + 1, y + 5, 10, 8, edge);
    s.Fill(x + 4, y + 13, 4, 2, edge);
}

void DrawShieldGlyph(const TSketch& s, int x, int y) {
    s.Polygon({{x + 8, y + 1},
               {x + 14, y + 3},
               {x + 13, y + 10},
               {x + 8, y + 15},
               {x + 3, y + 10},
               {x + 2, y + 3}},
              RGB(230, 60, 50), RGB(120, 20, 20));
    // The right half again in yellow, split at x + 8, the middle of the 16-unit glyph. It reuses
    // the corners of the red shape, so the two polygons must be changed together.
    s.Polygon({{x + 8, y + 1}, {x + 14, y + 3}, {x + 13, y + 10}, {x + 8, y + 15}},
              RGB(250, 200, 40), kNoColour);
}

void DrawCaptionButtons(const TSketch& s, int right, int top) {
    constexpr COLORREF face = RGB(90, 150, 245);
    constexpr COLORREF edge = RGB(235, 240, 255);
    const int size = 15;
    // Three buttons of 15, each followed by a gap of 2, take 51 units; the last gap lies between
    // the close button and right.
    const int left = right - 3 * (size + 2);
    s.RoundBox(left, top, size, size, 2, face, edge);
    s.Fill(left + 4, top + 10, 7, 2, kWhite);
    s.RoundBox(left + size + 2, top, size, size, 2, face, edge);
    s.Frame(left + size + 6, top + 4, 7, 7, kWhite);
    s.RoundBox(left + 2 * (size + 2), top, size, size, 2, RGB(225, 85, 55), edge);
    const int cx = left + 2 * (size + 2) + 4;
    s.Line(cx, top + 4, cx + 7, top + 11, kWhite, 2);
    s.Line(cx + 7, top + 4, cx, top + 11, kWhite, 2);
}

// A top-level window of the example desktops: frame, blue title bar, white body.
void DrawWindowFrame(const TSketch& s, int x, int y, int w, int h, const wchar_t* title,
                     TSmallIcon icon) {
    constexpr COLORREF frame = RGB(30, 80, 190);
    s.Fill(x, y, w, h, kWhite);
    s.Gradient(x, y, w, 22, RGB(70, 140, 240), RGB(25, 80, 205));
    // The frame is 2 units wide and goes over the gradient's edges. Content drawn later must start
    // at x + 2 and y + 22 to spare the frame and title bar.
    s.Frame(x, y, w, h, frame, 2);
    PlaceSmallIcon(s, icon, x + 4, y + 3);
    // The title starts after the icon, at 23, and gives up 54 on the right: the 51 units of the
    // buttons and their margin of 3. A longer title ends in an ellipsis instead of running under
    // the buttons.
    s.Text(x + 23, y + 4, w - 23 - 54, 16, title,
           {.colour = kWhite, .format = DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS});
    DrawCaptionButtons(s, x + w - 3, y + 3);
}

// Grey bars that read as lines of text at a glance.
void DrawTextLines(const TSketch& s, int x, int y, std::initializer_list<int> widths,
                   COLORREF colour = RGB(200, 205, 215)) {
    // y is this function's own copy and serves as the running position. Lines start 7 apart and
    // are 3 high, so ten of them take 9 * 7 + 3 = 66 units.
    for (int width : widths) {
        s.Fill(x, y, width, 3, colour);
        y += 7;
    }
}

void DrawClock(const TSketch& s, int x, int y, int w, int h) {
    s.Text(x, y, w, h, L"오후 3:25",
           {.colour = kWhite, .format = DT_CENTER | DT_VCENTER | DT_SINGLELINE});
}

// ---- The pictures ----

void DrawTrayArea(const TSketch& s) {
    const TPictureSize size = kTrayAreaSize;
    // The end of the task bar's button area, then the notification area.
    s.Gradient(0, 0, 10, size.height, RGB(50, 110, 230), RGB(20, 70, 200));
    s.Gradient(10, 0, size.width - 10, size.height, RGB(30, 150, 240), RGB(15, 100, 220));
    s.Fill(10, 0, 1, size.height, RGB(10, 50, 140));
    s.Fill(11, 0, 1, size.height, RGB(120, 200, 255));
    // The button that shows the hidden icons.
    s.Ellipse(17, 11, 16, 16, RGB(60, 170, 250), RGB(220, 240, 255));
    s.Polygon({{27, 14}, {22, 19}, {27, 24}}, kWhite, kNoColour);

    const int top = 11;
    DrawNetworkGlyph(s, 42, top);
    PlaceSmallIcon(s, TSmallIcon::Speaker, 66, top);
    DrawShieldGlyph(s, 90, top);
    PlaceSmallIcon(s, TSmallIcon::Glimra, 122, top);
    PlaceSmallIcon(s, TSmallIcon::NateOn, 154, top);
    DrawClock(s, 180, 0, size.width - 180, size.height);
    // The mark: a red ring around the program's icon.
    s.Ellipse(109, 4, 42, 30, kNoColour, kMarkRed, 2);
}

void DrawBrowserContent(const TSketch& s, int x, int y, int w, int h) {
    // Tool bar: back and forward, then the address field.
    s.Gradient(x, y, w, 24, RGB(246, 246, 240), RGB(225, 225, 215));
    s.Ellipse(x + 5, y + 3, 18, 18, RGB(60, 140, 230), RGB(30, 80, 170));
    s.Polygon({{x + 17, y + 7}, {x + 10, y + 12}, {x + 17, y + 17}}, kWhite, kNoColour);
    s.Ellipse(x + 26, y + 5, 14, 14, RGB(150, 170, 200), RGB(100, 115, 140));
    s.Fill(x + 46, y + 4, w - 52, 16, kWhite);
    s.Frame(x + 46, y + 4, w - 52, 16, RGB(127, 157, 185));
    s.Text(x + 50, y + 5, w - 60, 14, L"http://news.example.com/",
           {.px = 11, .colour = RGB(60, 60, 60), .format = DT_LEFT | DT_SINGLELINE});
    // A news page: a headline, a photo, lines of text.
    const int top = y + 32;
    s.Fill(x + 8, top, 150, 6, RGB(40, 90, 170));
    // The photo takes the height that is left: 32 down to top, 14 more to the photo and 8 free
    // below it. For the height of 128 passed by DrawWindowTitle that is 74, enough for the 66
    // units of text lines beside it.
    s.Gradient(x + 8, top + 14, 70, h - 32 - 14 - 8, RGB(150, 200, 240), RGB(80, 160, 90));
    DrawTextLines(s, x + 86, top + 14, {150, 140, 155, 120, 150, 90, 140, 110, 150, 60});
}

void DrawWindowTitle(const TSketch& s) {
    const TPictureSize size = kWindowTitleSize;
    s.Fill(0, 0, size.width, size.height, kWhite);
    s.Frame(0, 0, size.width, size.height, RGB(170, 170, 170));

    // The example browser window.
    const int wx = 14;
    const int wy = 50;
    const int ww = 322;
    const int wh = 152;
    const wchar_t* title = L"네이버 뉴스 - Windows Internet Explorer";
    DrawWindowFrame(s, wx, wy, ww, wh, title, TSmallIcon::Internet);
    // Inset by the 2-unit frame at the sides and bottom and by the 22-unit title bar, which leaves
    // 318 by 128.
    DrawBrowserContent(s, wx + 2, wy + 22, ww - 4, wh - 24);

    // The mark: a red box around the title text, as wide as the text really is in this font.
    const TTextStyle captionStyle{
        .bold = true, .colour = kMarkRed, .format = DT_CENTER | DT_TOP | DT_SINGLELINE};
    // The default style is right here because DrawWindowFrame sets only colour and format for its
    // title, not px or bold. If the title's font changes there, it must change here too.
    const SIZE titleSize = s.Measure(title, {});
    const int pad = s.S(3);
    // This box is in device pixels. The measured width is already in that unit, so it is added
    // after X() and must not be scaled again. The 23 is the title's offset in DrawWindowFrame.
    const RECT mark{s.X(wx + 23) - pad, s.Y(wy + 2), s.X(wx + 23) + titleSize.cx + pad,
                    s.Y(wy + 21)};
    s.Frame(mark, kMarkRed, 2);
    s.Text(0, 8, size.width, 16, L"윈도우 타이틀 (제목 표시줄의 글자)", captionStyle);
    const double arrowX = (mark.left + mark.right) / 2.0;
    // Turns the middle of the mark back into design units, because Line and Arrowhead will scale
    // it again: at 192 DPI, 400 pixels from the left edge become 200.
    const double designX = (arrowX - s.X(0)) * 96.0 / s.Dpi();
    // The shaft ends at y 44, inside the head that spans 41 to 49, so no gap shows between them
    // and the blunt end stays hidden.
    s.Line({designX, 26.0}, {designX, wy - 6.0}, kMarkRed, 2);
    s.Arrowhead({designX, 26.0}, {designX, wy - 1.0}, 8, kMarkRed);

    s.Text(8, 212, size.width - 16, 44,
           L"목록에 넣은 문자가 타이틀에 포함된 창은 모두 감춰집니다.\n"
           L"(예: \"Internet Explorer\" 를 넣으면 위의 창도 감춰집니다)",
           {.colour = RGB(30, 30, 30), .format = DT_CENTER | DT_TOP});
}

// A cubic Bezier curve sampled into short straight pieces, in design units, which is the form
// DashedPath takes. c1 and c2 only pull the curve towards them; it does not pass through them.
std::vector<TPointF> PointerWay() {
    // From where the second pointer picture stands to just below-right of the corner pointer.
    const TPointF start{kMouseCornerPointerSpots[1].x + 2.0, kMouseCornerPointerSpots[1].y + 2.0};
    const TPointF c1{200, 250};
    const TPointF c2{70, 150};
    const TPointF end{14, 26};
    std::vector<TPointF> way;
    constexpr int steps = 48;
    // Counting up to and including steps gives 49 points, so both ends are in the path: t = 0
    // yields start and t = 1 yields end.
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double u = 1 - t;
        // The four weights always add up to 1; halfway along, at t = 0.5, they are 1/8, 3/8, 3/8
        // and 1/8.
        way.push_back(
            {u * u * u * start.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * end.x,
             u * u * u * start.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y +
                 t * t * t * end.y});
    }
    return way;
}

void DrawDesktop(const TSketch& s, int w, int h) {
    constexpr int taskbar = 24;
    s.Gradient(0, 0, w, h - taskbar, RGB(40, 110, 210), RGB(150, 200, 245));
    // A hill made from an ellipse far wider than the picture: the clip region cuts off the sides,
    // and the task bar drawn later covers part of its foot. It also reaches below h, so whatever
    // lies under the desktop has to be painted afterwards.
    s.Ellipse(-120, h - taskbar - 70, w + 260, 200, RGB(80, 160, 60), kNoColour);
    // Icons on the desktop.
    PlaceSmallIcon(s, TSmallIcon::Internet, 20, 150, 24);
    s.Text(2, 176, 60, 14, L"인터넷",
           {.px = 11, .colour = kWhite, .format = DT_CENTER | DT_SINGLELINE});
    PlaceSmallIcon(s, TSmallIcon::Program, 20, 200, 24);
    s.Text(2, 226, 60, 14, L"내 문서",
           {.px = 11, .colour = kWhite, .format = DT_CENTER | DT_SINGLELINE});
    // The task bar.
    s.Gradient(0, h - taskbar, w, taskbar, RGB(45, 105, 225), RGB(25, 70, 190));
    // Starts at -8, so the rounded corners on the left fall outside the picture and only the right
    // end looks round.
    s.RoundBox(-8, h - taskbar, 66, taskbar, 8, RGB(60, 160, 60), kNoColour);
    s.Text(6, h - taskbar, 52, taskbar, L"시작",
           {.bold = true, .colour = kWhite, .format = DT_CENTER | DT_VCENTER | DT_SINGLELINE});
    s.Gradient(w - 70, h - taskbar, 70, taskbar, RGB(30, 150, 240), RGB(15, 100, 220));
    DrawClock(s, w - 70, h - taskbar, 70, taskbar);
}

void DrawChatWindow(const TSketch& s, int x, int y, int w, int h) {
    DrawWindowFrame(s, x, y, w, h, L"친구와 대화", TSmallIcon::Msn);
    // Tints the body that DrawWindowFrame left white, inset so that the frame and title bar stay.
    s.Fill(x + 2, y + 22, w - 4, h - 24, RGB(240, 245, 255));
    DrawTextLines(s, x + 8, y + 30, {70, 110}, RGB(120, 150, 210));
    DrawTextLines(s, x + 8, y + 48, {90, 60}, RGB(200, 120, 150));
    DrawTextLines(s, x + 8, y + 66, {120}, RGB(120, 150, 210));
    s.Fill(x + 6, y + h - 26, w - 12, 20, kWhite);
    s.Frame(x + 6, y + h - 26, w - 12, 20, RGB(150, 170, 200));
}

void DrawMouseCorner(const TSketch& s) {
    const TPictureSize size = kMouseCornerSize;
    constexpr int desktopHeight = 300;
    DrawDesktop(s, size.width, desktopHeight);
    DrawWindowFrame(s, 84, 120, 190, 120, L"뉴스 - Internet Explorer", TSmallIcon::Internet);
    DrawTextLines(s, 94, 152, {150, 120, 160, 100, 140, 130, 90, 150});
    // Drawn after the browser window, which it overlaps from (176, 120) to (274, 170), so the chat
    // appears in front.
    DrawChatWindow(s, 176, 46, 168, 124);

    // The pointer's way into the corner, and the corner itself.
    const std::vector<TPointF> way = PointerWay();
    s.DashedPath(way, kMarkRed, 2, 7, 5);
    // The direction is taken from three steps back, not from the last short step, so the head
    // follows the general run of the curve. This needs a path of at least four points.
    s.Arrowhead(way[way.size() - 4], way.back(), 10, kMarkRed);
    s.RoundBox(22, 3, 46, 18, 4, RGB(255, 250, 200), RGB(200, 160, 0));
    s.Text(22, 3, 46, 18, L"(0,0)",
           {.bold = true, .colour = kMarkRed, .format = DT_CENTER | DT_VCENTER | DT_SINGLELINE});

    // What it does.
    const int top = desktopHeight;
    // Must come after DrawDesktop, whose hill spans y 206 to 406 and would otherwise show through
    // behind the text.
    s.Fill(0, top, size.width, size.height - top, RGB(255, 255, 245));
    // Drawn after the desktop and the text panel, since both fill right up to the picture's edges
    // and would cover the border.
    s.Frame(0, 0, size.width, size.height, RGB(150, 150, 150));
    s.Fill(0, top, size.width, 1, RGB(150, 150, 150));
    s.Text(12, top + 10, size.width - 24, 16, L"마우스 좌표 (0,0) 감지",
           {.bold = true, .colour = RGB(20, 60, 140), .format = DT_LEFT | DT_SINGLELINE});
    // Lines broken by hand: where a line may break in Hangul text differs between systems.
    const TTextStyle body{.colour = RGB(30, 30, 30), .format = DT_LEFT | DT_TOP};
    // body has neither DT_SINGLELINE nor DT_WORDBREAK, so the text breaks at the newline and
    // nowhere else. A line that is too wide is cut off at the box, not wrapped.
    s.Text(12, top + 36, size.width - 24, 32,
           L"1. 마우스 포인터를 화면 왼쪽 위 구석 (0,0) 으로 옮기면\n"
           L"    감추기 대상 창이 모두 감춰집니다.",
           body);
    s.Text(12, top + 72, size.width - 24, 32,
           L"2. 포인터를 구석에서 뺐다가 다시 (0,0) 으로 옮기면\n"
           L"    감춘 창이 다시 보입니다.",
           body);
    s.Text(12, top + 108, size.width - 24, 20, L"※ 단축키를 누른 것과 똑같이 동작합니다.",
           {.colour = RGB(110, 110, 110), .format = DT_LEFT | DT_SINGLELINE});
}

// The tip is the design origin, so the top-left corner of the bounds is the spot the pointer
// points at.
void DrawPointer(const TSketch& s) {
    s.Polygon({{0, 0}, {0, 18}, {4, 14}, {8, 21}, {11, 20}, {7, 13}, {13, 13}}, kWhite, kBlack);
}

// ---- Icons with a transparent background ----

struct TDib {
    TBitmapHolder bitmap;
    // Points into the memory of bitmap, which owns it, so it is valid only as long as that bitmap
    // lives. Each pixel has blue in the lowest byte, then green, then red.
    std::uint32_t* pixels = nullptr;
};

TDib CreateDib(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts row 0 at the top, so y * size + x finds the same pixel here as in the
    // drawing and runs in step with the mask rows.
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TDib dib;
    // No device context is needed, as 32-bit pixels use no palette. If the call fails, both the
    // bitmap and the pixel pointer stay null.
    dib.bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    dib.pixels = static_cast<std::uint32_t*>(bits);
    return dib;
}

TDib RenderOn(TSmallIcon icon, int size, int dpi, COLORREF background) {
    TDib dib = CreateDib(size, size);
    if (!dib.bitmap)
        return dib;
    TMemoryDcHolder dc(CreateCompatibleDC(nullptr));
    // The selection and the memory context are declared after dib and end before it, so the bitmap
    // is out of the context by the time the caller uses it.
    TSelection useBitmap(dc.get(), dib.bitmap.get());
    const RECT all{0, 0, size, size};
    TBrushHolder brush(CreateSolidBrush(background));
    FillRect(dc.get(), &all, brush.get());
    PaintSmallIcon(icon, dc.get(), all, dpi);
    // GDI may hold drawing calls back in a batch. The caller reads the pixels straight from
    // memory, so the batch has to be carried out first.
    GdiFlush();
    return dib;
}

// GDI draws without coverage, so the icon is drawn once on black and once on white: where the
// two differ, the background showed through, and by how much gives the pixel's opacity. Smoothed
// text edges and glyph outlines keep their soft edges instead of a colour fringe.
HICON CreateIconFromDrawing(TSmallIcon icon, int dpi) {
    const int size = ScaleForDpi(kSmallIconSize, dpi);
    TDib onBlack = RenderOn(icon, size, dpi, kBlack);
    TDib onWhite = RenderOn(icon, size, dpi, kWhite);
    TDib colour = CreateDib(size, size);
    if (!onBlack.pixels || !onWhite.pixels || !colour.pixels)
        return nullptr;
    // Rounds up to whole 16-bit words: 16 pixels need 2 bytes a row, 20 pixels need 4.
    const int maskStride = ((size + 15) / 16) * 2; // monochrome rows are word aligned
    // A 0 bit means the icon covers the pixel and a 1 bit lets the screen through; it starts as
    // all covered, and the loop marks the empty pixels.
    std::vector<BYTE> mask(static_cast<size_t>(maskStride * size), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const size_t i = static_cast<size_t>(y * size + x);
            const std::uint32_t b = onBlack.pixels[i];
            const std::uint32_t w = onWhite.pixels[i];
            std::uint32_t pixel = 0;
            int opacity = 0;
            // Per channel, white minus black is the share of background showing through. A channel
            // of 200 at half cover reads about 100 on black and 227 on white, so its opacity is
            // 255 - 127 = 128. An untouched pixel reads 0 and 255, which gives 0. The three
            // channels are summed here and averaged below.
            for (int shift = 0; shift < 24; shift += 8)
                opacity += 255 - (int((w >> shift) & 0xFF) - int((b >> shift) & 0xFF));
            opacity = std::clamp(opacity / 3, 0, 255);
            // Keeps the division below away from zero and leaves fully transparent pixels with no
            // colour at all.
            if (opacity > 0) {
                for (int shift = 0; shift < 24; shift += 8) {
                    // On black the colour was darkened by its opacity, while an icon stores it
                    // undarkened, so this divides it back out: 100 * 255 / 128 = 199. Rounding can
                    // push the result over 255, hence the limit on the next line.
                    const int c = int((b >> shift) & 0xFF) * 255 / opacity;
                    pixel |= std::uint32_t(std::min(c, 255)) << shift;
                }
                pixel |= std::uint32_t(opacity) << 24;
            } else {
                // The leftmost pixel of a byte is its highest bit: x = 10 sets 0x20 in the second
                // byte of the row.
                mask[static_cast<size_t>(y * maskStride + x / 8)] |= BYTE(0x80 >> (x % 8));
            }
            colour.pixels[i] = pixel;
        }
    }
    TBitmapHolder maskBitmap(CreateBitmap(size, size, 1, 1, mask.data()));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = maskBitmap.get();
    info.hbmColor = colour.bitmap.get();
    return CreateIconIndirect(&info); // copies both bitmaps
}

// ImageList1's order; the index of each entry is its place here.
constexpr std::array<TSmallIcon, kSettingsImageCount> kSettingsImages{
    TSmallIcon::Msn,       TSmallIcon::NateOn,      TSmallIcon::BuddyBuddy, TSmallIcon::Daum,
    TSmallIcon::Program,   TSmallIcon::Taki,        TSmallIcon::Skype,      TSmallIcon::TitleWord,
    TSmallIcon::GomPlayer, TSmallIcon::MediaPlayer, TSmallIcon::KmPlayer,   TSmallIcon::Afreeca,
};
// Image indices are plain places in the table, so moving one of these three entries without its
// constant stops the build instead of showing a wrong picture.
static_assert(kSettingsImages[kImageProgram] == TSmallIcon::Program);
static_assert(kSettingsImages[kImageTitleWord] == TSmallIcon::TitleWord);
static_assert(kSettingsImages[kImageAfreeca] == TSmallIcon::Afreeca);

} // namespace

// The temporary sketch lives until the end of the statement, so the device context has its old
// state back when this returns. The same holds for the other Paint functions that build a sketch
// this way.
void PaintTrayArea(HDC dc, const RECT& bounds, int dpi) {
    DrawTrayArea(TSketch(dc, bounds, dpi));
}

void PaintWindowTitle(HDC dc, const RECT& bounds, int dpi) {
    DrawWindowTitle(TSketch(dc, bounds, dpi));
}

void PaintMouseCorner(HDC dc, const RECT& bounds, int dpi) {
    DrawMouseCorner(TSketch(dc, bounds, dpi));
}

void PaintPointer(HDC dc, const RECT& bounds, int dpi) {
    DrawPointer(TSketch(dc, bounds, dpi));
}

// The DPI alone sets the size of the drawing. The bounds give its top-left corner and cut it off,
// but do not stretch it.
void PaintSmallIcon(TSmallIcon icon, HDC dc, const RECT& bounds, int dpi) {
    DrawSmallIcon(icon, TSketch(dc, bounds, dpi));
}

// The caller owns the icon and must destroy it; the result is null if a bitmap could not be made.
HICON CreateSmallIcon(TSmallIcon icon, int dpi) {
    return CreateIconFromDrawing(icon, dpi);
}

// Returns a list that the caller owns, or null. On failure the holder destroys the partly filled
// list.
HIMAGELIST CreateSettingsImageList(int dpi) {
    const int size = ScaleForDpi(kSmallIconSize, dpi);
    TImageListHolder list(
        ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, kSettingsImageCount, 0));
    if (!list)
        return nullptr;
    for (TSmallIcon image : kSettingsImages) {
        // The image list keeps its own copy of the picture, so the holder can destroy this icon at
        // the end of each round.
        TIconHolder icon(CreateSmallIcon(image, dpi));
        if (!icon || ImageList_AddIcon(list.get(), icon.get()) < 0)
            return nullptr; // a list with a hole would shift every later index
    }
    return list.release();
}

// size is in device pixels. LR_SHARED is not used, so the caller owns the icon and must destroy
// it; a failed load returns null.
HICON LoadProgramIcon(int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                         MAKEINTRESOURCEW(kProgramIconResource), IMAGE_ICON, size,
                                         size, LR_DEFAULTCOLOR));
}

void PaintIcon(HICON icon, HDC dc, const RECT& area) {
    // The icon's transparent parts leave the old pixels alone, so without this fill an earlier
    // icon would show through, and soft edges would darken with every repaint. The system brush
    // must not be deleted.
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    DrawIconEx(dc, area.left, area.top, icon, area.right - area.left, area.bottom - area.top, 0,
               nullptr, DI_NORMAL);
}

} // namespace glimra
