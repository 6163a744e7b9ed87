// The chat display against a bare rich-text control doing the same work: 1000 chat lines, each
// appended at the end in its colour and effect (select the end, set the format, replace the
// selection), the same 300-row clear, the same scroll to the bottom, painted at the end of each
// batch. Two batchings: every line of the run in one batch, and batches of the lines of one
// received chunk. The two controls sit side by side and take the lines in turns.
//   ChatDisplayBench [rounds] [lines per chunk]     (defaults 3 and 20)
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "chat/ChatCommands.h"
#include "chat/ChatLineStyle.h"
#include "chat/win/ChatDisplay.h"
#include "ChatBenchLines.h"
#include "common/win/WideText.h"
#include "support/win/TestForm.h"

namespace glimra {
namespace {

constexpr int kLines = 1000;
constexpr double kGoal = 1.5;
constexpr TRect96 kPlace{8, 8, 360, 260};

// The same control as the display's, driven by hand: what any program must at least do.
class TBareRichEdit : public TControl {
public:
    TBareRichEdit(TWindow& parent, int id, const TRect96& bounds)
        : TControl(parent, id, bounds,
                   {MSFTEDIT_CLASS, "",
                    ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | ES_DISABLENOSCROLL,
                    0}) {
        SendMessageW(handle_, EM_EXLIMITTEXT, 0, 1 << 20);
        SendMessageW(handle_, EM_SETEVENTMASK, 0, ENM_LINK);
        SendMessageW(handle_, EM_AUTOURLDETECT, TRUE, 0);
        SendMessageW(handle_, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 255));
    }

    // The lines already split into text, effect and colour.
    struct TPrepared {
        std::wstring text;
        DWORD effect;
        COLORREF colour;
    };

    void Append(const TPrepared& line) {
        if (Rows() > TChatDisplay::kRowLimit)
            SetWindowTextW(handle_, L"");
        SendMessageW(handle_, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        format.dwMask = CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
        format.dwEffects = line.effect;
        format.crTextColor = line.colour;
        SendMessageW(handle_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        SendMessageW(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.text.c_str()));
        SendMessageW(handle_, WM_VSCROLL, SB_BOTTOM, 0);
    }

    void SetRedraw(bool on) {
        SendMessageW(handle_, WM_SETREDRAW, on ? TRUE : FALSE, 0);
        if (on)
            InvalidateRect(handle_, nullptr, TRUE);
    }

private:
    int Rows() const {
        int rows = static_cast<int>(SendMessageW(handle_, EM_GETLINECOUNT, 0, 0));
        const LRESULT lastStart = SendMessageW(handle_, EM_LINEINDEX, rows - 1, 0);
        if (SendMessageW(handle_, EM_LINELENGTH, lastStart, 0) == 0)
            --rows;
        return rows;
    }
};

std::vector<TBareRichEdit::TPrepared> Prepare(const std::vector<TBenchChatLine>& lines) {
    std::vector<TBareRichEdit::TPrepared> prepared;
    for (const TBenchChatLine& line : lines) {
        const TStyledChatLine styled = ApplyStyleMarker(line.text);
        const DWORD effects[] = {0, CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT};
        prepared.push_back({Utf8ToWide(styled.text) + L"\r",
                            effects[static_cast<int>(styled.style)],
                            static_cast<COLORREF>(*ReadColourText(line.colourText))});
    }
    return prepared;
}

// Paints what is due, as the message loop would once the handler has returned.
void PaintAll(HWND window) {
    UpdateWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One way of showing the lines; the time of everything it does is summed.
struct TArm {
    std::function<void()> begin;
    std::function<void(size_t line)> append;
    std::function<void()> endAndPaint;
    double ms = 0;

    void Timed(const std::function<void()>& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
    }
};

// Both arms take the same lines step by step, the one going first changing at every step, so
// that a load the machine picks up meanwhile falls on both alike.
void RunInterleaved(TArm& a, TArm& b, int perBatch) {
    bool aFirst = true;
    const auto both = [&](const std::function<void(TArm&)>& step) {
        TArm& first = aFirst ? a : b;
        TArm& second = aFirst ? b : a;
        step(first);
        step(second);
        aFirst = !aFirst;
    };
    for (int from = 0; from < kLines; from += perBatch) {
        both([](TArm& arm) { arm.Timed(arm.begin); });
        for (int i = from; i < std::min(kLines, from + perBatch); ++i)
            both([i](TArm& arm) { arm.Timed([&] { arm.append(static_cast<size_t>(i)); }); });
        both([](TArm& arm) { arm.Timed(arm.endAndPaint); });
    }
}

int Run(int rounds, int linesPerChunk) {
    test::TTestForm host{L"TGlimraChatDisplayBench", "chat display bench", 760, 280};
    TChatDisplay display(host, 1, kPlace, nullptr);
    TBareRichEdit& bare = host.Add<TBareRichEdit>(2, TRect96{392, 8, 360, 260});
    const std::vector<TBenchChatLine> lines = BenchChatLines(kLines);
    const std::vector<TBareRichEdit::TPrepared> prepared = Prepare(lines);
    const HWND displayHandle = display.Control().Handle();

    TArm displayArm{[&] { display.BeginLines(); },
                    [&](size_t i) { display.AppendChatLine(lines[i].text, lines[i].colourText); },
                    [&] {
                        display.EndLines();
                        UpdateWindow(displayHandle);
                    }};
    TArm bareArm{[&] { bare.SetRedraw(false); }, [&](size_t i) { bare.Append(prepared[i]); },
                 [&] {
                     bare.SetRedraw(true);
                     UpdateWindow(bare.Handle());
                 }};

    std::printf("%d chat lines, 300-row clear, scroll to the bottom, painted after each batch\n",
                kLines);
    for (const int perBatch : {kLines, linesPerChunk}) {
        std::vector<double> displayMs, bareMs;
        for (int round = 0; round < rounds; ++round) {
            display.Clear();
            SetWindowTextW(bare.Handle(), L"");
            PaintAll(host.Handle());
            displayArm.ms = bareArm.ms = 0;
            RunInterleaved(displayArm, bareArm, perBatch);
            displayMs.push_back(displayArm.ms);
            bareMs.push_back(bareArm.ms);
        }
        const double d = Median(displayMs);
        const double b = Median(bareMs);
        if (perBatch == kLines)
            std::printf("all lines in one batch (median of %d rounds):\n", rounds);
        else
            std::printf("batches of %d lines, one received chunk each (median of %d rounds):\n",
                        perBatch, rounds);
        std::printf("  (a) TChatDisplay::AppendChatLine  %8.1f ms  %5.2f ms a line\n", d,
                    d / kLines);
        std::printf("  (b) bare rich edit                %8.1f ms  %5.2f ms a line\n", b,
                    b / kLines);
        std::printf("  ratio a/b: %.2f (goal <= %.1f: %s)\n", d / b, kGoal,
                    d / b <= kGoal ? "met" : "NOT met");
    }
    return 0;
}

} // namespace
} // namespace glimra

int wmain(int argc, wchar_t** argv) {
    const int rounds =
        argc > 1 ? std::max(1, static_cast<int>(std::wcstol(argv[1], nullptr, 10))) : 3;
    const int perChunk =
        argc > 2 ? std::max(1, static_cast<int>(std::wcstol(argv[2], nullptr, 10))) : 20;
    return glimra::Run(rounds, perChunk);
}
