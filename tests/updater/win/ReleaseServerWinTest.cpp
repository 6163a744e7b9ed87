// The update run's requests against a server of the test's own: a slow line that keeps up the
// floor rate brings its file however long that takes, one that falls below the floor is cut
// off within a window or two of the time-out.
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/TempFolder.h"
#include "updater/win/ReleaseServerWin.h"

namespace glimra {
namespace {

using test::TLoopbackHttpServer;
using namespace std::chrono_literals;

class TNoView : public TDownloadView {
public:
    void SetTotalMaximum(int32_t) override {}
    void BeginFile(int, int, const std::string&, int32_t) override {}
    void SetTotalDone(int64_t) override {}
    void FileProgress(int64_t received) override { last = received; }
    int64_t last = 0;
};

// What Download threw; nothing when it brought the file.
std::optional<std::string> DownloadError(TReleaseServerWin& server, int64_t size,
                                         TDownloadView& view) {
    try {
        server.Download("release.bin", "staging", size, view);
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

TEST(ReleaseServerWin, ASlowLineAboveTheFloorFinishesAndOneBelowItIsCutOff) {
    // Six times the floor's window worth at the floor rate: 96 KiB at 16 KiB/s is 6 s of honest
    // work, where a request used to be cut off after its time-out (1 s here).
    const std::string body(96 * 1024, 'r');
    TLoopbackHttpServer http(body);
    const struct {
        const char* name;
        const char* path;
        std::optional<std::string> reason; // nothing: the file arrives
    } cases[] = {
        // About two and a half times the floor: some 2.4 s, well past the time-out.
        {"above the floor", "/steady/40000/", std::nullopt},
        {"below the floor", "/steady/4000/", "slower than the floor of 16384 bytes/s"},
        {"a byte a tenth of a second", "/drip/", "slower than the floor of 16384 bytes/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TTempFolder folder;
        std::filesystem::create_directory(folder.Path() / "staging");
        TReleaseServerWin server(http.Url(c.path), folder.Utf8(), {5000ms, 1000ms}, 1000ms);
        TNoView view;
        const std::optional<std::string> error =
            DownloadError(server, static_cast<int64_t>(body.size()), view);
        const auto saved = folder.Path() / "staging" / "release.bin";
        if (!c.reason) {
            EXPECT_FALSE(error) << *error;
            EXPECT_EQ(view.last, static_cast<int64_t>(body.size()));
            EXPECT_TRUE(std::filesystem::exists(saved));
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(*c.reason), std::string::npos) << *error;
        EXPECT_FALSE(std::filesystem::exists(saved));
    }
}

// The texts are bounded the same way, by their cap: a version text at a byte a tenth of a
// second does not hold the check for longer than a window or two of the time-out.
TEST(ReleaseServerWin, ATextDrippingBelowTheFloorIsCutOff) {
    TLoopbackHttpServer http("");
    test::TTempFolder folder;
    TReleaseServerWin server(http.Url("/drip/"), folder.Utf8(), {5000ms, 1000ms}, 1000ms);
    try {
        server.Get("version.ini", kVersionTextMaxBytes);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        const std::string what = error.what();
        EXPECT_TRUE(what.find("slower than the floor") != std::string::npos ||
                    what.find("the whole request may take") != std::string::npos)
            << what;
    }
}

TEST(ReleaseRequestLimits, TheSizeAtTheFloorRateOnTopOfTheTimeOut) {
    const THttpLimits limits = ReleaseRequestLimits(30000ms, 5500000);
    EXPECT_EQ(limits.maxBytes, 5500000u);
    EXPECT_EQ(limits.whole, RequestTimeFor(30000ms, 5500000));
    EXPECT_EQ(limits.floorBytesPerSecond, kFloorBytesPerSecond);
    EXPECT_EQ(limits.floorWindow, 30000ms);
}

} // namespace
} // namespace glimra
