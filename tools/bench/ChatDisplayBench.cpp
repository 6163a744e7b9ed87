// The chat display against a bare rich-text control doing the same work: 1000 chat lines, each
// appended at the end in its colour and effect (select the end, set the format, replace the
// selection), the same 300-row clear, the same scroll to the bottom, painted as the message loop
// would paint them. Two batchings: every line of the run in one batch, and batches of the lines
// of one received chunk, painted after each.
//   ChatDisplayBench [rounds] [lines per chunk]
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
#include "common/win/WideText.h"

namespace glimra {
namespace {

constexpr int kLines = 1000;
constexpr double kGoal = 1.5;
constexpr TRect96 kPlace{8, 8, 360, 260};

struct TLine {
    std::string text;
    std::string colourText;
};

// Chat as it looks: nicks, Hangul, now and then a marker, a link, a long line that wraps.
std::vector<TLine> ChatLines() {
    const char* const colours[] = {"0", "255", "$005353FF", "$00FF4A4A", "16711680"};
    const char* const bodies[] = {
        "안녕하세요 반갑습니다 ^^",
        "/bold 오늘 날씨 좋네요",
        "여기 보세요 http://www.example.com/news?id=42 재밌어요",
        "/Italic ㅋㅋㅋㅋ 그러게요",
        "점심 뭐 드셨어요? 저는 김치찌개 먹었는데 정말 맛있었어요. 다음에 같이 가요 ♥",
        "ok",
        "/underline 공지: 방청소 합니다",
        "www.example.co.kr 에 올렸어요",
    };
    std::vector<TLine> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back({"(user" + std::to_string(i % 17) + ") " + bodies[i % 8], colours[i % 5]});
    return lines;
}

class THostForm : public TForm {
public:
    THostForm() {
        TCreateParams params;
        params.className = L"TGlimraChatDisplayBench";
        params.caption = "chat display bench";
        params.style = WS_OVERLAPPEDWINDOW;
        Create(params);
        SetClientSizeCentred(760, 280);
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        UpdateWindow(Handle());
    }
};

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

std::vector<TBareRichEdit::TPrepared> Prepare(const std::vector<TLine>& lines) {
    std::vector<TBareRichEdit::TPrepared> prepared;
    for (const TLine& line : lines) {
        const TStyledChatLine styled = ApplyStyleMarker(line.text);
        const DWORD effects[] = {0, CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT};
        prepared.push_back({Utf8ToWide(styled.text) + L"\r",
                            effects[static_cast<int>(styled.style)],
                            static_cast<COLORREF>(*ReadColourText(line.colourText))});
    }
    return prepared;
}

// Paints what is due, as the message loop would once the handler has returned.
void Paint(HWND window) {
    UpdateWindow(window);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

double TimedMs(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct TArms {
    std::function<double()> display;
    std::function<double()> bare;
};

// Median of each arm over the rounds, the order turned each round.
void Compare(const char* what, int rounds, const TArms& arms) {
    std::vector<double> display, bare;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) {
            bare.push_back(arms.bare());
            display.push_back(arms.display());
        } else {
            display.push_back(arms.display());
            bare.push_back(arms.bare());
        }
    }
    const double d = Median(display);
    const double b = Median(bare);
    std::printf("%s (median of %d rounds):\n", what, rounds);
    std::printf("  (a) TChatDisplay::AppendChatLine  %9.1f ms  %6.2f ms a line\n", d, d / kLines);
    std::printf("  (b) bare rich edit                %9.1f ms  %6.2f ms a line\n", b, b / kLines);
    std::printf("  ratio a/b: %.2f (goal <= %.1f: %s)\n", d / b, kGoal,
                d / b <= kGoal ? "met" : "NOT met");
}

int Run(int rounds, int linesPerChunk) {
    THostForm host;
    TChatDisplay display(host, 1, kPlace, nullptr);
    TBareRichEdit& bare = host.Add<TBareRichEdit>(2, TRect96{392, 8, 360, 260});
    const std::vector<TLine> lines = ChatLines();
    const std::vector<TBareRichEdit::TPrepared> prepared = Prepare(lines);
    Paint(host.Handle());

    const auto displayRun = [&](int perBatch) {
        display.Clear();
        Paint(host.Handle());
        return TimedMs([&] {
            for (int from = 0; from < kLines; from += perBatch) {
                display.BeginLines();
                for (int i = from; i < std::min(kLines, from + perBatch); ++i)
                    display.AppendChatLine(lines[static_cast<size_t>(i)].text,
                                           lines[static_cast<size_t>(i)].colourText);
                display.EndLines();
                Paint(host.Handle());
            }
        });
    };
    const auto bareRun = [&](int perBatch) {
        SetWindowTextW(bare.Handle(), L"");
        Paint(host.Handle());
        return TimedMs([&] {
            for (int from = 0; from < kLines; from += perBatch) {
                bare.SetRedraw(false);
                for (int i = from; i < std::min(kLines, from + perBatch); ++i)
                    bare.Append(prepared[static_cast<size_t>(i)]);
                bare.SetRedraw(true);
                Paint(host.Handle());
            }
        });
    };

    std::printf("%d chat lines, 300-row clear, scroll to the bottom, painted after each batch\n",
                kLines);
    Compare("all lines in one batch", rounds,
            {[&] { return displayRun(kLines); }, [&] { return bareRun(kLines); }});
    char what[64];
    std::snprintf(what, sizeof what, "batches of %d lines (one received chunk each)",
                  linesPerChunk);
    Compare(what, rounds,
            {[&] { return displayRun(linesPerChunk); }, [&] { return bareRun(linesPerChunk); }});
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
