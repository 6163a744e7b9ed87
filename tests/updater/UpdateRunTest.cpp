/*
 * Runs a whole staged update against a fake folder, server, signature, view and watch, and checks
 * what each of them saw. A run fetches the file list, the manifest and its signature, checks them,
 * downloads into update.staging, writes the commit record, swaps the files in and writes
 * version.ini before clearing up. Spoil functions make a step fail, after which the installed
 * files are compared with those from before. The outcomes differ: kNothing for a list that is
 * empty or missing, kStopped for an unusable one, kRefused for other failures and kInstalled for
 * success.
 */
#include "updater/UpdateRun.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "ReleaseScene.h"

namespace glimra {
namespace {

using namespace glimra::testing;
using TStrings = std::vector<std::string>;

// The question is whether the texts differ, not which is newer: going from 2.7.1 back to 2.7.0 is
// due as well. A blank line or a second space inside the text counts as a difference, and so does
// the case of a letter.
TEST(UpdateDue, AnyDifferenceBeyondLineEndsAndOuterBlanks) {
    const struct {
        std::string local, server;
        bool due;
    } cases[] = {
        {"2.7.0", "2.7.0", false},
        {"2.7.0", "2.7.0\r\n  ", false},
        {" \t2.7.0\n", "2.7.0", false},
        {"2.7.0\r\nbeta", "2.7.0\nbeta", false}, // the version file holds CR LF, the server LF
        {"2.7.0\r\nbeta", "2.7.0\rbeta", false},
        {"", "", false},
        {"", " \r\n", false},
        {"2.7.0", "2.7.1", true},
        {"2.7.1", "2.7.0", true},
        {"2.7.0", "2.7.0A", true},
        {"v2.7.0", "V2.7.0", true},
        {"", "2.7.0", true},
        {"2.7.0\r\nbeta", "2.7.0\r\n\r\nbeta", true},
        {"2.7.0 beta", "2.7.0  beta", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateDue(c.local, c.server), c.due) << c.local << " | " << c.server;
}

TEST(StagedRun, InstallsEveryFileThenTheVersionThenClearsUp) {
    TScene scene;
    const TFiles before = scene.folder.files;
    EXPECT_EQ(scene.Run(), TRunOutcome::kInstalled);
    EXPECT_EQ(scene.folder.files, scene.NewInstallation(before));
    EXPECT_TRUE(scene.folder.folders.empty());
    // The manifest and its signature come before any file, so nothing is downloaded that no
    // signature vouches for.
    EXPECT_EQ(scene.server.requests,
              (TStrings{"GET filelist.ini", "GET manifest.txt", "GET manifest.sig",
                        "DOWNLOAD Ostrel.exe", "DOWNLOAD sub/Glimra.dll", "DOWNLOAD readme.txt"}));
    // The sizes are 16, 12 and 10 bytes, the last because each Hangul syllable of "새 버전" takes
    // three bytes in UTF-8. The done values are running sums: 16, 28, 38.
    EXPECT_EQ(scene.view.shown,
              (TStrings{"max 38", "file 1/3 Ostrel.exe 16", "progress 16", "done 16",
                        "file 2/3 sub/Glimra.dll 12", "progress 12", "done 28",
                        "file 3/3 readme.txt 10", "progress 10", "done 38"}));
    // The order is what makes recovery possible. The record is written once all files are staged,
    // and each old file steps aside before the new one takes its name. The version file follows
    // the last move, so it cannot claim a release that is not in place. The record is deleted
    // after the old copies, and the delete of readme.txt.update-old is issued although that file
    // had no predecessor.
    EXPECT_EQ(scene.folder.Changes(), (TStrings{
                                          "RemoveFolder update.staging",
                                          "CreateFolder update.staging",
                                          "Write update.staging\\Ostrel.exe",
                                          "Write update.staging\\Glimra.dll",
                                          "Write update.staging\\readme.txt",
                                          "Write update.staging\\commit",
                                          "Move Ostrel.exe>Ostrel.exe.update-old",
                                          "Move update.staging\\Ostrel.exe>Ostrel.exe",
                                          "Move Glimra.dll>Glimra.dll.update-old",
                                          "Move update.staging\\Glimra.dll>Glimra.dll",
                                          "Move update.staging\\readme.txt>readme.txt",
                                          "Write version.ini",
                                          "Delete Ostrel.exe.update-old",
                                          "Delete Glimra.dll.update-old",
                                          "Delete readme.txt.update-old",
                                          "Delete update.staging\\commit",
                                          "RemoveFolder update.staging",
                                      }));
}

TEST(StagedRun, VersionFileHoldsTheLinesWithCrLfInCodePage949) {
    TScene scene;
    // Published with a bare LF; the file must still hold CR LF after each line, the last one
    // included.
    scene.version = "2.7.1 정식\nbeta";
    scene.Publish();
    EXPECT_EQ(scene.Run(), TRunOutcome::kInstalled);
    EXPECT_EQ(scene.folder.files["version.ini"], Utf8ToCp949("2.7.1 정식\r\nbeta\r\n"));
}

TEST(StagedRun, HangulNamesOfTheListAreReadAsCodePage949) {
    TScene scene;
    scene.release = {{"도움말/설명서.txt", "안내"}};
    scene.Publish();
    EXPECT_EQ(scene.Run(), TRunOutcome::kInstalled);
    // The request uses the full listed name, while the file is saved under the part after the last
    // separator.
    EXPECT_EQ(scene.server.requests.back(), "DOWNLOAD 도움말/설명서.txt");
    EXPECT_EQ(scene.folder.files["설명서.txt"], "안내");
}

TEST(StagedRun, AnOldFileLeftBeforeIsReplacedByThisRunsOwn) {
    TScene scene;
    scene.folder.files["Glimra.dll.update-old"] = "from long ago";
    const TFiles before = scene.folder.files;
    EXPECT_EQ(scene.Run(), TRunOutcome::kInstalled);
    TFiles expected = scene.NewInstallation(before);
    // The planted copy must be gone: its name is needed for this run's own old file, which is
    // deleted at the end.
    expected.erase("Glimra.dll.update-old");
    EXPECT_EQ(scene.folder.files, expected);
}

// Every way the run can fail before the new release is complete leaves the installation as it
// was, byte for byte, and no staging folder.
TEST(StagedRun, AnyFailureLeavesTheInstallationAsItWas) {
    const auto failMove = [](const char* from) {
        return [from](TScene& s) { s.folder.failing.insert({"Move", from}); };
    };
    // Signing again after the edit gets the changed manifest past the signature check, so that a
    // later check has to refuse it.
    const auto resign = [](std::function<void(std::string&)> edit) {
        return [edit](TScene& s) {
            edit(s.server.texts["manifest.txt"]);
            s.Sign();
        };
    };
    // A pattern that is not found would leave the text as it was and the case would test nothing,
    // so that is reported as a failure.
    const auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    const struct {
        const char* what;
        std::function<void(TScene&)> spoil;
    } cases[] = {
        {"first download fails", [](TScene& s) { s.server.failing.insert("Ostrel.exe"); }},
        {"second download fails", [](TScene& s) { s.server.failing.insert("sub/Glimra.dll"); }},
        {"last download fails", [](TScene& s) { s.server.failing.insert("readme.txt"); }},
        {"download cannot be saved",
         [](TScene& s) {
             s.folder.failing.insert({"Write", "update.staging\\Glimra.dll"});
         }},
        {"other bytes of the same size",
         [](TScene& s) { s.server.files["sub/Glimra.dll"] = "NEW library!"; }},
        {"a shorter file", [](TScene& s) { s.server.files["readme.txt"] = "새 버"; }},
        {"a longer file", [](TScene& s) { s.server.files["Ostrel.exe"] += "!"; }},
        {"staged file unreadable",
         [](TScene& s) {
             s.folder.failing.insert({"Facts", "update.staging\\readme.txt"});
         }},
        {"listed size not the manifest's",
         [&](TScene& s) {
             // Only the list is changed, so its 11 contradicts the 10 in the signed manifest.
             replace(s.server.texts["filelist.ini"], "readme.txt;10", "readme.txt;11");
         }},
        {"file missing from the manifest",
         resign([&](std::string& m) { replace(m, "readme.txt;", "readme.text;"); })},
        {"manifest of another version",
         resign([&](std::string& m) { replace(m, "version;2.7.1", "version;2.7.2"); })},
        {"manifest with a wrong hash", resign([&](std::string& m) {
             // Both texts have 12 bytes, so only the digest can tell the download from what the
             // manifest gives.
             replace(m, Sha256HexOf("new library!"), Sha256HexOf("NEW library!"));
         })},
        {"manifest unreadable",
         resign([](std::string& m) { m = "version;2.7.1\r\nnonsense\r\n"; })},
        {"manifest changed after signing",
         [](TScene& s) {
             // There is no new signature here: the added entry alone has to break the check.
             s.server.texts["manifest.txt"] += "extra.dll;1;" + std::string(64, '0');
         }},
        {"manifest missing", [](TScene& s) { s.server.texts.erase("manifest.txt"); }},
        {"signature missing", [](TScene& s) { s.server.texts.erase("manifest.sig"); }},
        {"signature of another key", [](TScene& s) { s.server.texts["manifest.sig"] = "AAAA"; }},
        {"staging folder not created",
         [](TScene& s) {
             s.folder.failing.insert({"CreateFolder", "update.staging"});
         }},
        {"an earlier old file cannot be removed",
         [](TScene& s) {
             // The held copy occupies the name that Ostrel.exe would be renamed to. It counts as
             // part of the state before the run and must still be there afterwards.
             s.folder.files["Ostrel.exe.update-old"] = "held";
             s.folder.failing.insert({"Delete", "Ostrel.exe.update-old"});
         }},
        {"commit record not written",
         [](TScene& s) {
             s.folder.failing.insert({"Write", "update.staging\\commit"});
         }},
        {"first file not renamed aside", failMove("Ostrel.exe")},
        {"first file not moved in", failMove("update.staging\\Ostrel.exe")},
        {"second file not renamed aside", failMove("Glimra.dll")},
        {"second file not moved in", failMove("update.staging\\Glimra.dll")},
        {"new file not moved in", failMove("update.staging\\readme.txt")},
        {"version file not written",
         [](TScene& s) {
             s.folder.failing.insert({"Write", "version.ini"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScene scene;
        c.spoil(scene);
        // Taken after the spoiling, since a case may plant a file of its own.
        const TFiles before = scene.folder.files;
        EXPECT_EQ(scene.Run(), TRunOutcome::kRefused);
        EXPECT_EQ(scene.folder.files, before);
        EXPECT_TRUE(scene.folder.folders.empty());
    }
}

TEST(StagedRun, ChecksFailingBeforeDownloadsCreateNothing) {
    TScene scene;
    scene.server.texts.erase("manifest.sig");
    EXPECT_EQ(scene.Run(), TRunOutcome::kRefused);
    // The whole log is checked and not just Changes: no logged folder operation of any kind may
    // come before the signature is accepted.
    EXPECT_TRUE(scene.folder.log.empty());
    EXPECT_EQ(scene.server.requests,
              (TStrings{"GET filelist.ini", "GET manifest.txt", "GET manifest.sig"}));
}

TEST(StagedRun, DownloadsStopAtTheFirstFailure) {
    TScene scene;
    scene.server.failing.insert("Ostrel.exe");
    EXPECT_EQ(scene.Run(), TRunOutcome::kRefused);
    EXPECT_EQ(scene.server.requests.back(), "DOWNLOAD Ostrel.exe");
    // No progress or done entry follows the announcement of the first file, and the other two are
    // not announced.
    EXPECT_EQ(scene.view.shown, (TStrings{"max 38", "file 1/3 Ostrel.exe 16"}));
}

TEST(StagedRun, UnusableListStopsWithNoFurtherRequest) {
    // The lists have a bad count, a bad size, or names that are forbidden or clash once case is
    // ignored. kStopped separates them from a run that failed later, and the single request shows
    // that no manifest is fetched for a list that cannot be used.
    for (const std::string list : {"a;1;b", "a;x", "..\\x.dll;1", "update.staging;1",
                                   "a.dll.update-old;1", "a.dll;1;A.dll;2", "C:\\x.exe;1"}) {
        SCOPED_TRACE(list);
        TScene scene;
        scene.server.texts["filelist.ini"] = list;
        EXPECT_EQ(scene.Run(), TRunOutcome::kStopped);
        EXPECT_EQ(scene.server.requests, TStrings{"GET filelist.ini"});
        EXPECT_TRUE(scene.view.shown.empty());
        EXPECT_TRUE(scene.folder.log.empty());
    }
}

TEST(StagedRun, EmptyOrMissingListTouchesNothing) {
    // A list of nothing but separators has no items and counts like a missing one.
    for (const bool missing : {true, false}) {
        TScene scene;
        if (missing)
            scene.server.texts.erase("filelist.ini");
        else
            scene.server.texts["filelist.ini"] = " \r\n;;\r\n";
        EXPECT_EQ(scene.Run(), TRunOutcome::kNothing);
        EXPECT_EQ(scene.server.requests, TStrings{"GET filelist.ini"});
        EXPECT_TRUE(scene.view.shown.empty());
        EXPECT_TRUE(scene.folder.log.empty());
    }
}

TEST(StagedRun, AnOldFileARunningProgramHoldsStaysForTheNextStart) {
    TScene scene;
    const TFiles before = scene.folder.files;
    // This delete comes after version.ini is written, so its failure cannot turn the run into a
    // refused one. The copy merely stays behind until the recovery at the next start removes it.
    scene.folder.failing.insert({"Delete", "Ostrel.exe.update-old"});
    EXPECT_EQ(scene.Run(), TRunOutcome::kInstalled);
    TFiles expected = scene.NewInstallation(before);
    expected["Ostrel.exe.update-old"] = "old Ostrel";
    EXPECT_EQ(scene.folder.files, expected);

    scene.folder.Restart();
    RecoverInterruptedUpdate(scene.folder);
    EXPECT_EQ(scene.folder.files, scene.NewInstallation(before));
}

// When putting the old files back fails as well, the record stays so that the next start can
// finish the installation instead of leaving a mixture.
TEST(StagedRun, AnIncompleteUndoIsFinishedAtTheNextStart) {
    TScene scene;
    const TFiles before = scene.folder.files;
    // The first failure starts an undo, and the second stops Ostrel.exe from getting its old file
    // back. The folder then holds a mixture, which the surviving record lets the next start
    // complete.
    scene.folder.failing.insert({"Move", "update.staging\\readme.txt"});
    scene.folder.failing.insert({"Move", "Ostrel.exe.update-old"});
    EXPECT_EQ(scene.Run(), TRunOutcome::kRefused);
    EXPECT_TRUE(scene.folder.files.count("update.staging\\commit"));

    scene.folder.Restart();
    RecoverInterruptedUpdate(scene.folder);
    EXPECT_EQ(scene.folder.files, scene.NewInstallation(before));
    EXPECT_TRUE(scene.folder.folders.empty());
}

TEST(StagedRun, RefusesWhileAnUnsettledRunIsRecorded) {
    TScene scene;
    scene.folder.folders.insert("update.staging");
    // This is a complete record that names no files. Starting anyway would begin by removing the
    // staging folder, which an unfinished run may still need.
    scene.folder.files["update.staging\\commit"] = "glimra-update-commit\nend\n";
    const TFiles before = scene.folder.files;
    EXPECT_EQ(scene.Run(), TRunOutcome::kRefused);
    EXPECT_EQ(scene.folder.files, before);
    // Changes is checked and not the log, since the run may look for the record without altering
    // anything.
    EXPECT_TRUE(scene.folder.Changes().empty());
}

// Each request may bring only what its kind needs; a file exactly what its manifest signed.
TEST(StagedRun, EveryRequestIsCappedByItsKind) {
    TScene scene;
    EXPECT_EQ(scene.Run(), TRunOutcome::kInstalled);
    // The three texts have fixed caps, but the cap of a file is its signed size, so a reply for
    // Ostrel.exe may bring 16 bytes and no more.
    EXPECT_EQ(scene.server.caps, (std::map<std::string, uint64_t>{
                                     {"filelist.ini", kFileListMaxBytes},
                                     {"manifest.txt", kManifestMaxBytes},
                                     {"manifest.sig", kSignatureMaxBytes},
                                     {"Ostrel.exe", 16},
                                     {"sub/Glimra.dll", 12},
                                     {"readme.txt", 10},
                                 }));
}

// Whoever reads the log learns why a run did not install: every refusal keeps its reason.
TEST(StagedRun, EveryRefusalIsNotedWithItsReason) {
    // Each reason is only a part of the note, so the wording around it may change. A quoted name
    // is cut after 200 characters: the two dots and the backslash are 3, and 197 of the 300
    // letters follow.
    const struct {
        const char* name;
        std::function<void(TScene&)> spoil;
        std::string reason; // a part of the note
    } cases[] = {
        {"list status", [](TScene& s) { s.server.texts.erase("filelist.ini"); },
         "no file list: GET filelist.ini: answered with status 404"},
        {"list too long",
         [](TScene& s) {
             s.server.texts["filelist.ini"] = std::string(kFileListMaxBytes + 1, 'a');
         },
         "no file list: GET filelist.ini: the body goes on past the cap"},
        {"name rule", [](TScene& s) { s.server.texts["filelist.ini"] = "a.dll;1;..\\x.dll;1"; },
         "names a file outside the program folder, a device, one of the updater's own names, or "
         "one file twice: \"..\\x.dll\""},
        {"long name cut",
         [](TScene& s) { s.server.texts["filelist.ini"] = "..\\" + std::string(300, 'x') + ";1"; },
         ": \"..\\" + std::string(197, 'x') + "\"..."},
        {"size not a number", [](TScene& s) { s.server.texts["filelist.ini"] = "a.dll;five"; },
         "a size that is not a whole number: \"five\""},
        {"odd count", [](TScene& s) { s.server.texts["filelist.ini"] = "a;1;b"; },
         "odd number of items"},
        {"signature", [](TScene& s) { s.server.texts["manifest.sig"] = "other"; },
         "manifest.sig does not verify"},
        {"manifest status", [](TScene& s) { s.server.texts.erase("manifest.txt"); },
         "GET manifest.txt: answered with status 404"},
        {"manifest format",
         [](TScene& s) {
             s.server.texts["manifest.txt"] = "not a manifest";
             s.Sign();
         },
         "manifest.txt cannot be read"},
        {"manifest of another version",
         [](TScene& s) {
             // Publishes a validly signed release of 2.7.9 and then runs as if 2.7.1 were offered,
             // so the signature passes and the version comparison has to refuse it.
             s.version = "2.7.9";
             s.Publish();
             s.version = "2.7.1";
         },
         "manifest.txt is not the manifest of version \"2.7.1\""},
        {"staging write",
         [](TScene& s) {
             s.folder.failing.insert({"Write", "update.staging\\readme.txt"});
         },
         "readme.txt: Write failed"},
        {"download status", [](TScene& s) { s.server.failing.insert("readme.txt"); },
         "readme.txt: GET readme.txt: answered with status 404"},
        {"file larger than signed", [](TScene& s) { s.server.files["readme.txt"] += "!"; },
         "readme.txt: GET readme.txt: the body goes on past the cap"},
        {"hash", [](TScene& s) { s.server.files["readme.txt"] = std::string(10, 'x'); },
         "readme.txt: SHA-256"},
        {"size", [](TScene& s) { s.server.files["readme.txt"] = "short"; },
         "readme.txt: 5 bytes downloaded, the manifest gives 10"},
        {"move",
         [](TScene& s) {
             s.folder.failing.insert({"Move", "update.staging\\readme.txt"});
         },
         "installing failed: Move failed; the old files are back"},
        {"given up", [](TScene& s) { s.watch.givenUp = true; },
         "given up before installing: nothing installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScene scene;
        c.spoil(scene);
        EXPECT_NE(scene.Run(), TRunOutcome::kInstalled);
        // ASSERT because notes[0] is read next; a count of one also means that no failure is noted
        // twice.
        ASSERT_EQ(scene.watch.notes.size(), 1u);
        EXPECT_NE(scene.watch.notes[0].find(c.reason), std::string::npos) << scene.watch.notes[0];
    }
}

// A slow line may take as long as the release's bytes need at the floor rate, but only bytes a
// valid signature vouches for count: an unsigned list cannot buy a hostile server more time.
TEST(StagedRun, TheRunIsGivenTheSignedReleasesSizeBeforeItsFirstDownload) {
    const struct {
        const char* name;
        std::function<void(TScene&)> spoil;
        // Holds what the watch was told, call by call; an empty list means it was told nothing.
        std::vector<uint64_t> told;
    } cases[] = {
        {"intact", [](TScene&) {}, {38}},
        {"a file fails", [](TScene& s) { s.server.failing.insert("Ostrel.exe"); }, {38}},
        {"signature", [](TScene& s) { s.server.texts["manifest.sig"] = "other"; }, {}},
        {"list larger than the manifest",
         [](TScene& s) {
             // The 2000000000 for Ostrel.exe disagrees with the signed 16, so the run ends before
             // any size is passed on.
             s.server.texts["filelist.ini"] = "Ostrel.exe;2000000000\r\nreadme.txt;10";
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScene scene;
        c.spoil(scene);
        scene.Run();
        EXPECT_EQ(scene.watch.releaseSizes, c.told);
    }
}

// The floor rate is 16384 bytes a second, and the result is rounded up to whole milliseconds. For
// 5500000 bytes that is 5500000 * 1000 / 16384 = 335693.36, hence 335694, and a single byte costs
// 1. The largest size no longer fits 32 bits once multiplied by 1000, so such a product needs 64.
TEST(TransferTime, EveryByteAtTheFloorRateOnTopOfTheTimeOut) {
    using std::chrono::milliseconds;
    const struct {
        uint64_t bytes;
        milliseconds time;
    } cases[] = {
        {0, milliseconds(30000)},
        {1, milliseconds(30001)},
        {16 * 1024, milliseconds(31000)},
        {kVersionTextMaxBytes, milliseconds(30250)},
        // A 5.5 MB file on a line that brings the floor rate, and the largest release a list
        // can give.
        {5500000, milliseconds(30000 + 335694)},
        {2147483647, milliseconds(30000 + 131072000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RequestTimeFor(milliseconds(30000), c.bytes), c.time) << c.bytes;
    // TimeAtFloor is the part without the base time: 49152 / 16384 gives 3 seconds.
    EXPECT_EQ(TimeAtFloor(3 * 16 * 1024), milliseconds(3000));
}

// A run given up (its deadline passed, its window closed) while the files arrived touches no
// installed file; one that may commit holds the watch until the installation is over.
TEST(StagedRun, AGivenUpRunInstallsNothingAndACommitIsBracketed) {
    TScene given;
    given.watch.givenUp = true;
    const TFiles before = given.folder.files;
    EXPECT_EQ(given.Run(), TRunOutcome::kRefused);
    EXPECT_EQ(given.folder.files, before);
    // Giving up must leave no staging folder behind either.
    EXPECT_TRUE(given.folder.folders.empty());

    // The failing pass undoes its moves and is refused, yet commits and ended must both be 1: the
    // bracket has to close on failure as well, or the watch would stay held after the run.
    for (const bool failing : {false, true}) {
        TScene scene;
        if (failing)
            scene.folder.failing.insert({"Write", "version.ini"});
        EXPECT_EQ(scene.Run(), failing ? TRunOutcome::kRefused : TRunOutcome::kInstalled);
        EXPECT_EQ(scene.watch.commits, 1);
        EXPECT_EQ(scene.watch.ended, 1);
    }
}

// The version file must read back as the server's text, or every later start updates again.
TEST(VersionTextProblem, RefusesTextsTheVersionFileCannotHoldAsTheyAre) {
    const struct {
        std::string text;
        bool storable;
    } cases[] = {
        {"2.8.0", true},
        {"2.8.0\nbeta", true},
        {"2.8.0\r\nbeta", true},
        {"2.8.0 정식", true},
        {"", true},
        {"2.8.0\xEF\xBF\xBD", false}, // a byte that was not code page 949
        {std::string("2.8.0\0x", 7), false},
        {"2.8.0 \xF0\x9F\x98\x80", false}, // no code page 949 form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A problem is returned as something that tests true, so the negation reads as storable.
        EXPECT_EQ(!VersionTextProblem(c.text), c.storable);
    }
    TScene scene;
    scene.version = "2.8.0\xEF\xBF\xBD";
    scene.Publish();
    EXPECT_EQ(scene.Run(), TRunOutcome::kRefused);
    // The version is judged before the file list is fetched, so a text that cannot be stored costs
    // no request.
    EXPECT_TRUE(scene.server.requests.empty());
    ASSERT_EQ(scene.watch.notes.size(), 1u);
    EXPECT_NE(scene.watch.notes[0].find("would not read back"), std::string::npos);
}

} // namespace
} // namespace glimra
