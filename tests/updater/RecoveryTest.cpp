/*
 * Interrupts staged updates at chosen folder operations and checks that the recovery at the next
 * start leaves either the old installation or the new one. The fake folder throws TKilled at the
 * operation number in killAt, while entries in its failing set make single operations fail without
 * ending the run. The recovery then works on what was left, and the resulting file map is
 * compared. The record update.staging\commit decides the direction: with a complete one the
 * recovery tries to finish the run, without it old files are put back.
 */
#include "updater/UpdateRun.h"

#include <functional>

#include <gtest/gtest.h>

#include "ReleaseScene.h"

namespace glimra {
namespace {

using namespace glimra::testing;

// A run that may be killed; true when it came to its end.
bool RunUntilKilled(TScene& scene, int killAt) {
    scene.folder.killAt = killAt;
    try {
        scene.Run();
        return true;
    } catch (const TKilled&) {
        return false;
    }
}

bool RecoverUntilKilled(TFakeFolder& folder, int killAt) {
    // Restart comes first so that the recovery meets the folder as a new start would, with a kill
    // point of its own; -1 lets it run to its end.
    folder.Restart();
    folder.killAt = killAt;
    try {
        RecoverInterruptedUpdate(folder);
        return true;
    } catch (const TKilled&) {
        return false;
    }
}

struct TVariant {
    const char* what;
    std::function<void(TScene&)> prepare; // before the run, its failures included
};

// Later tests pick entries by position, kVariants[0] and kVariants[3], so new variants belong at
// the end.
const TVariant kVariants[] = {
    {"plain", [](TScene&) {}},
    {"several version lines",
     [](TScene& s) {
         s.version = "2.7.1 정식\r\nbeta\n3";
         s.Publish();
     }},
    {"an old file from before", [](TScene& s) { s.folder.files["Glimra.dll.update-old"] = "x"; }},
    {"undo after the last move fails",
     [](TScene& s) {
         // readme.txt is the last file moved, so both others are already swapped and the undo has
         // to reverse them.
         s.folder.failing.insert({"Move", "update.staging\\readme.txt"});
     }},
    {"undo after the version file fails",
     [](TScene& s) {
         s.folder.failing.insert({"Write", "version.ini"});
     }},
};

// What must hold after every interruption and recovery: the old installation or the new one,
// each whole, with its own version file.
void ExpectOldOrNew(const TFiles& files, const TFiles& old, const TFiles& installed, int& olds,
                    int& news) {
    EXPECT_FALSE(HasRunLeftovers(files));
    EXPECT_TRUE(files == old || files == installed);
    olds += files == old;
    news += files == installed;
}

TEST(Recovery, RunKilledAtAnyOperationEndsOldOrNew) {
    for (const TVariant& variant : kVariants) {
        SCOPED_TRACE(variant.what);
        int olds = 0;
        int news = 0;
        // Each pass starts from a fresh scene and kills one operation later. The first run that
        // reaches its end closes the loop, so by then every kill point has been tried.
        for (int killAt = 0;; ++killAt) {
            SCOPED_TRACE(killAt);
            TScene scene;
            // Taken before prepare so that a planted .update-old file stays out of the expected
            // result. The second NewInstallation call below then puts in the version, which
            // prepare may have changed.
            const TFiles installed = scene.NewInstallation(scene.folder.files);
            variant.prepare(scene);
            TFiles old = scene.folder.files;
            std::erase_if(old,
                          [](const auto& file) { return file.first.ends_with(".update-old"); });
            const bool ended = RunUntilKilled(scene, killAt);
            ASSERT_TRUE(RecoverUntilKilled(scene.folder, -1));
            ExpectOldOrNew(scene.folder.files, old, scene.NewInstallation(installed), olds, news);
            if (ended)
                break;
        }
        EXPECT_GT(olds, 0);
        // Comparing with a std::string compares the text; two const char pointers would compare
        // addresses.
        if (variant.what == std::string("plain")) {
            EXPECT_GT(news, 0);
        }
    }
}

// The recovery itself may be cut short as well; the next start still ends in one whole state.
TEST(Recovery, RecoveryKilledAtAnyOperationEndsOldOrNewAtTheNextStart) {
    for (const TVariant& variant : {kVariants[0], kVariants[3]}) {
        SCOPED_TRACE(variant.what);
        int olds = 0;
        int news = 0;
        // The outer loop moves the kill point of the run, the inner one that of the recovery. With
        // runKilledAt at 5 the inner loop tries recovery kill points 0, 1, 2 and so on until one
        // recovery finishes unharmed, and then the outer loop goes on to 6.
        for (int runKilledAt = 0;; ++runKilledAt) {
            bool runEnded = false;
            for (int recoveryKilledAt = 0;; ++recoveryKilledAt) {
                SCOPED_TRACE(std::to_string(runKilledAt) + "/" + std::to_string(recoveryKilledAt));
                TScene scene;
                const TFiles old = scene.folder.files;
                const TFiles installed = scene.NewInstallation(old);
                variant.prepare(scene);
                runEnded = RunUntilKilled(scene, runKilledAt);
                const bool recovered = RecoverUntilKilled(scene.folder, recoveryKilledAt);
                ASSERT_TRUE(RecoverUntilKilled(scene.folder, -1));
                ExpectOldOrNew(scene.folder.files, old, installed, olds, news);
                if (recovered)
                    break;
            }
            if (runEnded)
                break;
        }
        EXPECT_GT(olds, 0);
    }
}

// The run killed just before its first rename: the record says the staged files are complete.
TScene KilledAfterTheCommitRecord() {
    TScene reference;
    reference.Run();
    const auto& log = reference.folder.log;
    // The position of the first Move in an undisturbed run's log serves as killAt for a second,
    // identical run, so the log and the kill counter must count the same operations.
    int firstMove = 0;
    while (!log[firstMove].starts_with("Move"))
        ++firstMove;
    TScene scene;
    // EXPECT is used because ASSERT returns without a value, which a function returning TScene
    // does not permit.
    EXPECT_FALSE(RunUntilKilled(scene, firstMove));
    EXPECT_TRUE(scene.folder.files.count("update.staging\\commit"));
    return scene;
}

TEST(Recovery, FinishesARecordedRun) {
    TScene scene = KilledAfterTheCommitRecord();
    const TFiles installed = scene.NewInstallation(TScene().folder.files);
    scene.folder.Restart();
    RecoverInterruptedUpdate(scene.folder);
    EXPECT_EQ(scene.folder.files, installed);
    EXPECT_TRUE(scene.folder.folders.empty());
}

TEST(Recovery, UndoesARecordedRunThatCannotBeFinished) {
    const TFiles old = TScene().folder.files;
    const struct {
        const char* what;
        std::function<void(TFakeFolder&)> spoil;
    } cases[] = {
        {"first file not moved in",
         [](TFakeFolder& f) {
             f.failing.insert({"Move", "update.staging\\Ostrel.exe"});
         }},
        {"last file not moved in",
         [](TFakeFolder& f) {
             f.failing.insert({"Move", "update.staging\\readme.txt"});
         }},
        {"version file not written",
         [](TFakeFolder& f) {
             f.failing.insert({"Write", "version.ini"});
         }},
        {"a staged file lost", [](TFakeFolder& f) { f.files.erase("update.staging\\readme.txt"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TScene scene = KilledAfterTheCommitRecord();
        // The failures are set after Restart, so they hit the recovery and not the run that was
        // killed.
        scene.folder.Restart();
        c.spoil(scene.folder);
        RecoverInterruptedUpdate(scene.folder);
        EXPECT_EQ(scene.folder.files, old);
        EXPECT_TRUE(scene.folder.folders.empty());
    }
}

TEST(Recovery, KeepsEverythingWhenNeitherFinishingNorUndoingWorks) {
    TScene scene = KilledAfterTheCommitRecord();
    const TFiles installed = scene.NewInstallation(TScene().folder.files);
    scene.folder.Restart();
    // This failure blocks finishing, and the next one blocks putting Ostrel.exe back. With both
    // ways closed, the record and the old copy must survive for the next start to work with.
    scene.folder.failing.insert({"Move", "update.staging\\Glimra.dll"});
    scene.folder.failing.insert({"Move", "Ostrel.exe.update-old"});
    RecoverInterruptedUpdate(scene.folder);
    EXPECT_TRUE(scene.folder.files.count("update.staging\\commit"));
    EXPECT_TRUE(scene.folder.files.count("Ostrel.exe.update-old"));

    scene.folder.Restart();
    RecoverInterruptedUpdate(scene.folder);
    EXPECT_EQ(scene.folder.files, installed);
}

TEST(Recovery, WithoutRecordPutsLostFilesBackAndClearsUp) {
    // No record, one without its closing end line and one with a foreign first line all count as
    // not recorded.
    for (const std::string record :
         {"", "glimra-update-commit\nfile;new;Ostrel.exe\n", "something else\nend\n"}) {
        SCOPED_TRACE(record);
        TFakeFolder folder;
        folder.files = {{"Ostrel.exe.update-old", "old Ostrel"},
                        {"Glimra.dll", "library"},
                        {"Glimra.dll.update-old", "older library"},
                        {"a.UPDATE-OLD", "any case"},
                        {"version.ini", "2.7.0\r\n"}};
        folder.folders = {"update.staging"};
        folder.files["update.staging\\Ostrel.exe"] = "half a download";
        if (!record.empty())
            folder.files["update.staging\\commit"] = record;
        RecoverInterruptedUpdate(folder);
        // Ostrel.exe was missing, so its old copy returns; Glimra.dll is there, so its old copy is
        // deleted. The suffix matches in any case, and the half download goes with the staging
        // folder.
        EXPECT_EQ(folder.files, (TFiles{{"Ostrel.exe", "old Ostrel"},
                                        {"Glimra.dll", "library"},
                                        {"a", "any case"},
                                        {"version.ini", "2.7.0\r\n"}}));
        EXPECT_TRUE(folder.folders.empty());
    }
}

TEST(Recovery, LeavesACleanInstallationAlone) {
    TScene scene;
    const TFiles before = scene.folder.files;
    RecoverInterruptedUpdate(scene.folder);
    EXPECT_EQ(scene.folder.files, before);
    // Removing the staging folder is attempted even when there is none; nothing else may be
    // changed.
    EXPECT_EQ(scene.folder.Changes(), std::vector<std::string>{"RemoveFolder update.staging"});
}

} // namespace
} // namespace glimra
