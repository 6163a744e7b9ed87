// chatprobe: the client's real connection to a chat server, driven from the command line, for
// the end-to-end tests.
//   chatprobe ADDRESS PORT [--send LINE COLOUR]... [--chatinfo] [--expect-lines N]
//             [--timeout SECONDS]
// Connects and waits for the outcome as the chat page's join does (pumping messages), then
// prints "state Connected" or "state Closed" ("state Connecting" when the time-out came first),
// and when connected "local A.B.C.D". Then it sends the chat lines (UTF-8 on the command line,
// code page 949 on the wire) and the room information request, in the order given, and runs
// the message loop until N display lines have arrived or the time-out (10 s unless told) has
// passed. Every display line prints as
// "line <text>\t<colour text>", every notice as "notice <text>", UTF-8, one flushed line each.
// Exit code: 0, whatever happened on the wire; 2 for bad arguments.
#include "chat/ChatCommands.h"
#include "chat/ChatFrame.h"
#include "chat/ChatSettings.h"
#include "chat/win/ClassMiniChatClientComm.h"
#include "common/Cp949.h"
#include "common/win/WideText.h"
#include "platform/Window.h"

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <optional>
#include <string>
#include <vector>

namespace glimra {
namespace {

constexpr int kOk = 0;
constexpr int kUsage = 2;

using TClock = std::chrono::steady_clock;

void PrintLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class TPrintingDisplay : public TChatDisplayPort {
public:
    void AppendChatLine(const std::string& line, const std::string& colourText) override {
        PrintLine("line " + line + "\t" + colourText);
        ++lines;
    }
    int lines = 0;
};

class TPrintingNotices : public TChatNoticePort {
public:
    void ShowMessage(const std::string& text) override { PrintLine("notice " + text); }
};

struct TArguments {
    std::string address;
    std::uint16_t port = 0;
    // The data of each command to send (command name and arguments), in the order given.
    std::vector<std::string> commands;
    int expectLines = 0;
    int timeoutSeconds = 10;
};

std::optional<long> ReadNumber(const wchar_t* text, long low, long high) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0' || value < low || value > high)
        return std::nullopt;
    return value;
}

std::string PublicMessage(const wchar_t* line, const wchar_t* colour) {
    const std::string lineText = Utf8ToCp949(WideToUtf8(line));
    const std::string colourText = Utf8ToCp949(WideToUtf8(colour));
    return JoinFields({kRequestPublicMessage, lineText, colourText});
}

std::optional<TArguments> ParseArguments(int argc, wchar_t** argv) {
    if (argc < 3)
        return std::nullopt;
    TArguments arguments;
    arguments.address = WideToUtf8(argv[1]);
    const std::optional<long> port = ReadNumber(argv[2], 0, 65535);
    if (!port)
        return std::nullopt;
    arguments.port = static_cast<std::uint16_t>(*port);
    for (int i = 3; i < argc; ++i) {
        const std::wstring option = argv[i];
        const int left = argc - i - 1;
        if (option == L"--send" && left >= 2) {
            arguments.commands.push_back(PublicMessage(argv[i + 1], argv[i + 2]));
            i += 2;
        } else if (option == L"--chatinfo") {
            arguments.commands.emplace_back(kRequestChatInfo);
        } else if (option == L"--expect-lines" && left >= 1) {
            const std::optional<long> count = ReadNumber(argv[++i], 0, 1000000);
            if (!count)
                return std::nullopt;
            arguments.expectLines = static_cast<int>(*count);
        } else if (option == L"--timeout" && left >= 1) {
            const std::optional<long> seconds = ReadNumber(argv[++i], 0, 3600);
            if (!seconds)
                return std::nullopt;
            arguments.timeoutSeconds = static_cast<int>(*seconds);
        } else {
            return std::nullopt;
        }
    }
    return arguments;
}

// Runs the message loop until done() or the deadline, sleeping while nothing arrives.
template <class Done> void PumpUntil(Done done, TClock::time_point deadline) {
    std::optional<int> quitCode;
    while (!done()) {
        const auto now = TClock::now();
        if (now >= deadline)
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        if (!ProcessPendingMessages(quitCode))
            return;
    }
}

int Usage() {
    std::fputs("usage: chatprobe ADDRESS PORT [--send LINE COLOUR]... [--chatinfo] "
               "[--expect-lines N] [--timeout SECONDS]\n",
               stderr);
    return kUsage;
}

int Run(int argc, wchar_t** argv) {
    const std::optional<TArguments> arguments = ParseArguments(argc, argv);
    if (!arguments)
        return Usage();
    const auto deadline = TClock::now() + std::chrono::seconds(arguments->timeoutSeconds);

    TPrintingDisplay display;
    TPrintingNotices notices;
    TMiniChatClientComm comm(kDefaultChatToken, display, notices);
    comm.Connect(arguments->address, arguments->port);
    PumpUntil([&] { return comm.ConnState() != TConnState::Connecting; }, deadline);

    if (comm.ConnState() != TConnState::Connected) {
        // Still connecting only when the time-out came first.
        PrintLine(comm.ConnState() == TConnState::Closed ? "state Closed" : "state Connecting");
        return kOk;
    }
    PrintLine("state Connected");
    PrintLine("local " + comm.LocalAddress());
    for (const std::string& command : arguments->commands)
        comm.SendCommand(command);
    PumpUntil([&] { return display.lines >= arguments->expectLines; }, deadline);
    return kOk;
}

} // namespace
} // namespace glimra

int wmain(int argc, wchar_t** argv) {
    // Binary mode: the UTF-8 bytes reach the Linux pipe unchanged, with plain LF line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    const int code = glimra::Run(argc, argv);
    std::fflush(stdout);
    return code;
}
