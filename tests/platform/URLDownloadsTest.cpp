#include "LoopbackHttpServer.h"

#include "platform/URLDownloads.h"
#include "support/win/MessageWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "common/Text.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

using test::TLoopbackHttpServer;
using namespace std::chrono_literals;

// Bytes of every value in a pattern that does not repeat within a read.
std::string Pattern(size_t size) {
    std::string bytes;
    bytes.reserve(size);
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>((i * 13 + i / 509) & 0xFF);
    return bytes;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(PathFromUtf8(path));
}

// The download window: counts the progress messages and remembers the last one.
class TProgressWindow {
public:
    static constexpr UINT Ping = WM_APP + 9;

    TProgressWindow() {
        window_.OnMessage = [this](UINT message, WPARAM wParam) {
            if (message == WM_DOWNLOADPROGRESS) {
                ++reports;
                lastProgress = wParam;
            }
            if (message == Ping && onPing)
                onPing();
        };
    }
    HWND Handle() const noexcept { return window_.Handle(); }
    int reports = 0;
    WPARAM lastProgress = 0;
    std::function<void()> onPing;

private:
    test::TMessageWindow window_{L"GlimraDownloadTestWindow"};
};

class URLDownloadTest : public testing::Test {
protected:
    std::string Directory() const { return folder_.Utf8() + "\\"; }

    test::TTempFolder folder_{"download"};
    TProgressWindow window_;
};

TEST_F(URLDownloadTest, SavesTheFileUnderTheUrlsLastName) {
    TLoopbackHttpServer server(Pattern(300000));
    struct TCase {
        std::string path;
        std::string savedName;
    };
    const TCase cases[] = {
        {"/ok/Ostrel.exe", "Ostrel.exe"},
        {"/ok/lang/ko.ini", "ko.ini"},
        {"/ok/get?name=data.bin", "data.bin"},
        {"/ok/get?a=1&b", "b"},
    };
    for (const TCase& c : cases) {
        TURLDownload download(window_.Handle(), 5s);
        download.URL = server.Url(c.path);
        download.Cancelled = true; // left from before: Download starts afresh
        EXPECT_TRUE(download.Download(Directory())) << c.path << ": " << download.FailureReason();
        EXPECT_EQ(download.TargetPath(), Directory() + c.savedName);
        EXPECT_TRUE(download.Started());
        EXPECT_EQ(download.ErrorText(), "");
        EXPECT_EQ(download.Status(), 200u);
        EXPECT_EQ(ReadAll(download.TargetPath()), server.Body()) << c.path;
    }
}

// The service itself calls all of these a success and saves what came; none may count as the
// file, and nothing that looks like it stays behind.
TEST_F(URLDownloadTest, FailedTransfersReturnFalseAndLeaveNoFile) {
    TLoopbackHttpServer server(Pattern(1000));
    struct TCase {
        std::string path;
        unsigned status;
    };
    const TCase cases[] = {
        {"/missing/a.bin", 404},
        {"/error/b.bin", 500},
        {"/truncated/c.bin", 200},
        {"/stalled/d.bin", 200},
    };
    for (const TCase& c : cases) {
        TURLDownload download(window_.Handle(), 1s);
        download.URL = server.Url(c.path);
        EXPECT_FALSE(download.Download(Directory())) << c.path;
        EXPECT_EQ(download.Status(), c.status) << c.path;
        EXPECT_NE(download.FailureReason(), "") << c.path;
        EXPECT_FALSE(Exists(download.TargetPath())) << c.path;
    }
}

TEST_F(URLDownloadTest, RefusedConnectionReturnsFalse) {
    TURLDownload download(window_.Handle(), 5s);
    download.URL =
        "http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::RefusingPort()) + "/ok/x.bin";
    EXPECT_FALSE(download.Download(Directory()));
    EXPECT_EQ(download.Status(), 0u);
    EXPECT_FALSE(Exists(download.TargetPath()));
}

TEST_F(URLDownloadTest, OverlongUrlOrTargetIsNotTried) {
    TLoopbackHttpServer server("x");
    const std::string longName(250, 'n');
    TURLDownload longUrl(window_.Handle(), 5s);
    longUrl.URL = server.Url("/ok/" + longName + "/" + longName);
    EXPECT_FALSE(longUrl.Download(Directory()));

    TURLDownload longTarget(window_.Handle(), 5s);
    longTarget.URL = server.Url("/ok/" + longName);
    EXPECT_FALSE(longTarget.Download(Directory()));
    EXPECT_EQ(server.Requests(), 0);
}

// Slowly, every piece is reported on its own; at loopback speed most reports are held back,
// but the report of the whole size always goes out.
TEST_F(URLDownloadTest, ProgressReachesTheWindowUpToTheWholeSize) {
    TLoopbackHttpServer server(Pattern(8 << 20));
    for (const char* path : {"/slow/file.bin", "/ok/file.bin"}) {
        window_.reports = 0;
        window_.lastProgress = 0;
        TURLDownload download(window_.Handle(), 5s);
        download.URL = server.Url(path);
        ASSERT_TRUE(download.Download(Directory())) << path << ": " << download.FailureReason();
        EXPECT_GT(window_.reports, 0) << path;
        EXPECT_EQ(window_.lastProgress, server.Body().size()) << path;
    }
}

TEST_F(URLDownloadTest, ProgressHandlerReplacesTheWindow) {
    TLoopbackHttpServer server(Pattern(200000));
    TURLDownload download(window_.Handle(), 5s);
    download.URL = server.Url("/slow/file.bin");
    int calls = 0;
    unsigned long lastProgress = 0;
    unsigned long lastMaximum = 0;
    download.OnDownloadProgress = [&](unsigned long maximum, unsigned long progress,
                                      const std::wstring&, bool&) {
        ++calls;
        lastProgress = progress;
        lastMaximum = maximum;
    };
    ASSERT_TRUE(download.Download(Directory())) << download.FailureReason();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(lastProgress, server.Body().size());
    EXPECT_EQ(lastMaximum, server.Body().size());
    EXPECT_EQ(window_.reports, 0);
}

// The window's messages are processed inside the transfer: a posted message arrives before
// Download returns, which is also how a Cancel button of the window would reach the download.
TEST_F(URLDownloadTest, CancelFromEveryPlaceEndsTheTransfer) {
    TLoopbackHttpServer server(Pattern(200000));
    enum class TWay { kAnswer, kFlagInHandler, kFlagFromWindow, kHandlerThrows };
    for (TWay way :
         {TWay::kAnswer, TWay::kFlagInHandler, TWay::kFlagFromWindow, TWay::kHandlerThrows}) {
        TURLDownload download(window_.Handle(), 5s);
        download.URL = server.Url("/slow/file.bin");
        switch (way) {
        case TWay::kAnswer:
            download.OnDownloadProgress = [](unsigned long, unsigned long, const std::wstring&,
                                             bool& cancel) { cancel = true; };
            break;
        case TWay::kFlagInHandler:
            download.OnDownloadProgress = [&](unsigned long, unsigned long, const std::wstring&,
                                              bool&) { download.Cancelled = true; };
            break;
        case TWay::kFlagFromWindow:
            window_.onPing = [&] { download.Cancelled = true; };
            PostMessageW(window_.Handle(), TProgressWindow::Ping, 0, 0);
            break;
        case TWay::kHandlerThrows:
            download.OnDownloadProgress = [](unsigned long, unsigned long, const std::wstring&,
                                             bool&) { throw std::runtime_error("handler"); };
            break;
        }
        EXPECT_FALSE(download.Download(Directory())) << static_cast<int>(way);
        EXPECT_TRUE(download.Cancelled) << static_cast<int>(way);
        EXPECT_TRUE(download.Started()) << static_cast<int>(way);
        EXPECT_FALSE(Exists(download.TargetPath())) << static_cast<int>(way);
        window_.onPing = nullptr;
    }
}

TEST_F(URLDownloadTest, QuitMessageSurvivesTheTransfer) {
    TLoopbackHttpServer server(Pattern(100000));
    TURLDownload download(window_.Handle(), 5s);
    download.URL = server.Url("/slow/file.bin");
    PostQuitMessage(4);
    EXPECT_TRUE(download.Download(Directory())) << download.FailureReason();
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 4u);
}

} // namespace
} // namespace glimra
