// The staged update, with in-memory ports, killed at an operation the input chooses, perhaps with
// a failing operation or a broken download on the way, then recovered at the next start (which
// may be killed too, and then runs again): the program folder holds the old installation or the
// new one, whole, with no leftovers of the run, and the user's own files untouched.
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "ReleaseScene.h"
#include "updater/UpdateRun.h"

namespace {

using glimra::fuzz::Check;
using namespace glimra::testing;

const char* const kNames[] = {"Ostrel.exe", "sub/Glimra.dll", "readme.txt",      "a b.txt",
                              "한글.dll",   "Brambex.exe",    "sub/deeper/x.bin"};
const char* const kVersions[] = {"2.7.1", "2.7.1 정식\r\nbeta\n3", "2.7.0"};
// RemoveFolder is not among them: the port promises never to throw from it.
const char* const kOperations[] = {"Move", "Write", "Delete", "CreateFolder"};

template <class T, size_t N> const T& Pick(FuzzedDataProvider& input, const T (&items)[N]) {
    return items[input.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

void ChooseRelease(FuzzedDataProvider& input, TScene& scene) {
    scene.release.clear();
    const size_t count = input.ConsumeIntegralInRange<size_t>(1, 4);
    for (size_t i = 0; i < count; ++i)
        scene.release.emplace_back(Pick(input, kNames), input.ConsumeRandomLengthString(40));
    scene.version = Pick(input, kVersions);
    scene.Publish();
    if (input.ConsumeBool()) // a file on the server that is not what the manifest says
        scene.server.files[scene.release.front().first] += "!";
    if (input.ConsumeBool())
        scene.server.failing.insert(Pick(input, kNames));
}

void ChooseInstallation(FuzzedDataProvider& input, TScene& scene) {
    if (input.ConsumeBool())
        scene.folder.files.erase("Glimra.dll");
    if (input.ConsumeBool())
        scene.folder.files["Ostrel.exe.update-old"] = "from a run long ago";
}

// An operation on a name the run touches fails on its first try.
void ChooseFailure(FuzzedDataProvider& input, TScene& scene) {
    if (!input.ConsumeBool())
        return;
    const std::string saved = glimra::ExtractUrlFileName(Pick(input, kNames));
    const std::string names[] = {saved,
                                 std::string("update.staging\\") + saved,
                                 saved + ".update-old",
                                 "version.ini",
                                 "update.staging",
                                 "update.staging\\commit"};
    scene.folder.failing.insert({Pick(input, kOperations), Pick(input, names)});
}

bool RunUntilKilled(TScene& scene, int killAt, glimra::TRunOutcome& outcome) {
    scene.folder.killAt = killAt;
    try {
        outcome = scene.Run();
        return true;
    } catch (const TKilled&) {
        return false;
    }
}

void RecoverUntilKilled(TFakeFolder& folder, int killAt) {
    folder.Restart();
    folder.killAt = killAt;
    try {
        glimra::RecoverInterruptedUpdate(folder);
    } catch (const TKilled&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    TScene scene;
    ChooseInstallation(input, scene);
    ChooseRelease(input, scene);
    ChooseFailure(input, scene);
    TFiles old = scene.folder.files;
    std::erase_if(old, [](const auto& file) { return file.first.ends_with(".update-old"); });
    const TFiles installed = scene.NewInstallation(old);

    glimra::TRunOutcome outcome = glimra::TRunOutcome::kStopped;
    const bool ended = RunUntilKilled(scene, input.ConsumeIntegralInRange(-1, 80), outcome);
    if (input.ConsumeBool())
        RecoverUntilKilled(scene.folder, input.ConsumeIntegralInRange(0, 60));
    RecoverUntilKilled(scene.folder, -1);

    const TFiles& files = scene.folder.files;
    Check(!HasRunLeftovers(files), "no leftovers of the run");
    Check(files == old || files == installed, "the old installation or the new one, whole");
    Check(files.at("options.ini") == "the user's own", "the user's own files are untouched");
    if (ended && outcome == glimra::TRunOutcome::kInstalled)
        Check(files == installed, "an installed release stays installed");
    return 0;
}
