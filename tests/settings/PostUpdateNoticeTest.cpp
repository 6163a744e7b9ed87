/*
 * Runs ClaimPostUpdateNotice, UsagePingUrl and FinishStartStep against fakes and against real
 * files in temporary folders. TFakeCounter plays the options file and TStartStepLog the callbacks
 * of the start step; each logs a call before acting on it, so the tests can compare the order and
 * the absence of calls as well as results. Both hand out lambdas that hold a pointer to the fake,
 * so the fake must stay alive and in place until the call under test returns. The counter cases
 * use the fake first; the file cases then repeat the main path through the overload that takes a
 * path.
 */
#include "settings/PostUpdateNotice.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempFolder.h"
#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/IniProfile.h"

namespace glimra {
namespace {

// The options file as the notice sees it: one value, every access noted in order.
struct TFakeCounter {
    // An empty string passed here is a stored empty value, which is not the same as nothing.
    explicit TFakeCounter(std::optional<std::string> before) : value(std::move(before)) {}

    std::optional<std::string> value; // nothing: the key is missing
    std::vector<std::string> log;
    bool writeFails = false;

    // The lambda looks at the value when it is called, so a read after a write sees the new text.
    // The caller's default is handed out only for a missing key; a stored "" comes back as "".
    TNoticeCounterRead Reader() {
        return [this](std::string_view key, std::string_view defaultValue) {
            log.push_back("read " + std::string(key));
            return value ? *value : std::string(defaultValue);
        };
    }
    TNoticeCounterWrite Writer() {
        return [this](std::string_view key, std::string_view written) {
            // Logged before the failure check, so an attempt that throws still leaves its entry
            // while the value stays as it was.
            log.push_back("write " + std::string(key) + "=" + std::string(written));
            if (writeFails)
                throw TFileError("options file not writable");
            // Copied into a string of its own, since the view may point at text that is gone after
            // the call.
            value = std::string(written);
        };
    }
};

TEST(PostUpdateNoticeTest, TheVersionAndTheCounterDecide) {
    // A refusal by the counter still costs one read, but must not write.
    const std::vector<std::string> readOnly = {"read PopupIncData"};
    const struct {
        const char* version;
        std::optional<std::string> before;
        bool shown;
        std::vector<std::string> log;
    } cases[] = {
        {"2.7.0", std::nullopt, true, {"read PopupIncData", "write PopupIncData=2"}},
        {"2.7.0", "1", true, {"read PopupIncData", "write PopupIncData=2"}},
        {"2.7.0", "2", true, {"read PopupIncData", "write PopupIncData=3"}},
        {"2.7.0", "3", false, readOnly},
        {"2.7.0", "0", false, readOnly},
        {"2.7.0", "", false, readOnly},
        {"2.7.0", "01", false, readOnly},
        {"2.7.0", "4", false, readOnly},
        // Other versions never touch the key.
        {"2.7.1", std::nullopt, false, {}},
        {"2.7.1", "1", false, {}},
        {"", "1", false, {}},
        {"2.7", "1", false, {}},
        {"2.7.0.0", "1", false, {}},
        {"2.7.0 ", "1", false, {}},
        {"2.7.0\r\n2.7.0", "1", false, {}},
    };
    // A new counter for each case keeps the logs and values apart.
    for (const auto& c : cases) {
        TFakeCounter counter(c.before);
        // Trace for a stored "2": it is read, "3" is written and the result is true. A stored "3"
        // is read and refused. A missing key goes the way of "1" and ends at "2", so a fresh file
        // gives two showings.
        EXPECT_EQ(ClaimPostUpdateNotice(c.version, counter.Reader(), counter.Writer()), c.shown)
            << c.version << " / " << c.before.value_or("(none)");
        // The result alone can't tell a refusal by version from one by counter, as both are false;
        // only the log shows whether the key was read.
        EXPECT_EQ(counter.log, c.log) << c.version << " / " << c.before.value_or("(none)");
    }
}

TEST(PostUpdateNoticeTest, AWriteThatFailsGoesOnToTheCaller) {
    TFakeCounter counter("2");
    counter.writeFails = true;
    // The error has to reach the caller instead of turning into true or false. The count stays at
    // "2", so this failed claim has not used up a showing.
    EXPECT_THROW(ClaimPostUpdateNotice("2.7.0", counter.Reader(), counter.Writer()), TFileError);
    EXPECT_EQ(counter.value, "2");
}

TEST(PostUpdateNoticeTest, OnTheOptionsFileTwiceThenNever) {
    test::TTempFolder folder("post-update");
    const std::string path = folder.File("Ostrel060216.ini");
    // The key stands under [web] only, as a decoy: the claim must take the one in [option] as
    // missing and start there.
    WriteFileAtomically(path, "[option]\r\nBeforeExcute=1\r\n[web]\r\nPopupIncData=1\r\n");
    EXPECT_TRUE(ClaimPostUpdateNotice("2.7.0", path));
    EXPECT_EQ(ReadIniValue(path, "option", "PopupIncData", ""), "2");
    EXPECT_TRUE(ClaimPostUpdateNotice("2.7.0", path));
    EXPECT_EQ(ReadIniValue(path, "option", "PopupIncData", ""), "3");
    EXPECT_FALSE(ClaimPostUpdateNotice("2.7.0", path));
    // Comparing the whole file proves that the new key went to the end of [option], before [web],
    // and that the neighbouring lines kept their text and line ends.
    EXPECT_EQ(ReadWholeFile(path), "[option]\r\nBeforeExcute=1\r\nPopupIncData=3\r\n"
                                   "[web]\r\nPopupIncData=1\r\n");
}

TEST(PostUpdateNoticeTest, AnotherVersionLeavesNoFileBehind) {
    test::TTempFolder folder("post-update");
    const std::string path = folder.File("Ostrel060216.ini");
    // The file does not exist at this point, so a write of any kind would create it and be caught
    // by the next check.
    EXPECT_FALSE(ClaimPostUpdateNotice("2.7.1", path));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Ostrel060216.ini"));
}

TEST(PostUpdateNoticeTest, AnOptionsFileThatCannotBeWrittenThrows) {
    test::TTempFolder folder("post-update");
    // A folder under the file's name makes the write fail without any change to access rights.
    std::filesystem::create_directory(folder.Path() / "Ostrel060216.ini");
    EXPECT_THROW(ClaimPostUpdateNotice("2.7.0", folder.File("Ostrel060216.ini")), TFileError);
}

TEST(UsagePingUrl, HostWithOrWithoutPort) {
    // The host text is put in unchanged, so a port travels as part of it.
    EXPECT_EQ(UsagePingUrl("www.glimra.co.kr"),
              "http://www.glimra.co.kr/bluecount/count.cgi?path=link1254&id=glimra");
    EXPECT_EQ(UsagePingUrl("127.0.0.1:8123"),
              "http://127.0.0.1:8123/bluecount/count.cgi?path=link1254&id=glimra");
}

// The ping, the decision and the showing, as the settings start step runs them.
struct TStartStepLog {
    std::vector<std::string> log;
    // Read when the ping runs, so it may be set before or after Steps().
    bool pingFails = false;
    bool claims = true;
    // When the program learns that it is ending: before the step, during the ping, or never.
    enum class TQuit { kNever, kBefore, kDuringPing } quit = TQuit::kNever;
    // Shared by the callbacks: Steps() sets the starting state, the ping may switch it on, and the
    // last callback reports it.
    bool ending = false;

    // Set quit before calling this, because kBefore is evaluated here and not when the callbacks
    // run. The lambdas follow the field order of TStartStepEnd: ping, claim, show, ending.
    TStartStepEnd Steps() {
        ending = quit == TQuit::kBefore;
        return {[this](const std::string& url) {
                    log.push_back("ping " + url);
                    if (quit == TQuit::kDuringPing)
                        ending = true;
                    if (pingFails)
                        throw TGlimraError("no answer");
                },
                [this] {
                    log.push_back("claim");
                    return claims;
                },
                [this] { log.push_back("show"); }, [this] { return ending; }};
    }
};

TEST(FinishStartStepTest, PingThenNotice) {
    const std::string ping = "ping http://c.kr/bluecount/count.cgi?path=link1254&id=glimra";
    TStartStepLog shown;
    FinishStartStep("c.kr", shown.Steps());
    EXPECT_EQ(shown.log, (std::vector<std::string>{ping, "claim", "show"}));

    TStartStepLog notShown;
    notShown.claims = false;
    FinishStartStep("c.kr", notShown.Steps());
    EXPECT_EQ(notShown.log, (std::vector<std::string>{ping, "claim"}));
}

TEST(FinishStartStepTest, AFailedPingEndsTheStepBeforeTheNotice) {
    TStartStepLog failed;
    failed.pingFails = true;
    EXPECT_THROW(FinishStartStep("c.kr", failed.Steps()), TGlimraError);
    // The one entry is the ping itself, logged before it threw; neither the claim nor the showing
    // was reached.
    EXPECT_EQ(failed.log.size(), 1u);
}

// A notice claimed by a program on its way out would be counted and never seen.
TEST(FinishStartStepTest, AProgramThatIsEndingNeitherPingsNorClaimsTheNotice) {
    const std::string ping = "ping http://c.kr/bluecount/count.cgi?path=link1254&id=glimra";
    const struct {
        const char* what;
        std::string counterHost;
        TStartStepLog::TQuit quit;
        std::vector<std::string> log;
    } cases[] = {
        {"quit before the step", "c.kr", TStartStepLog::TQuit::kBefore, {}},
        {"quit before the step, no ping", "", TStartStepLog::TQuit::kBefore, {}},
        {"quit while the ping waited", "c.kr", TStartStepLog::TQuit::kDuringPing, {ping}},
        {"no quit", "c.kr", TStartStepLog::TQuit::kNever, {ping, "claim", "show"}},
    };
    for (const auto& c : cases) {
        TStartStepLog step;
        step.quit = c.quit;
        // With kDuringPing the ping returns normally and only the ending state has changed, so
        // that state has to be asked again after the ping. The case with an empty host shows that
        // the check before the step does not depend on there being a ping.
        FinishStartStep(c.counterHost, step.Steps());
        EXPECT_EQ(step.log, c.log) << c.what;
    }
}

TEST(FinishStartStepTest, NoCounterHostMeansNoPingButTheNoticeStillRuns) {
    TStartStepLog off;
    // Makes a ping sent by mistake throw, so the test would fail even before the log is compared.
    off.pingFails = true;
    FinishStartStep("", off.Steps());
    EXPECT_EQ(off.log, (std::vector<std::string>{"claim", "show"}));
}

} // namespace
} // namespace glimra
