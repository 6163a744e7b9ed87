/*
 * Checks the strict reading of a manifest, which is one or more version lines followed by entries
 * of name, size and SHA-256 digest, and its match with a file list. ParseManifest yields a value
 * only when the whole text fits the format. ManifestCoversRelease then compares version, names and
 * sizes, and FindManifestEntry looks up single names.
 */
#include "updater/Manifest.h"

#include <gtest/gtest.h>

namespace glimra {
namespace {

// Only the form counts here, 64 lower-case hex digits; no file with this digest is needed.
const std::string kHashA(64, 'a');
const std::string kHashB = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(ParseManifest, ReadsVersionAndEntries) {
    const auto manifest = ParseManifest("version;2.7.1\r\nOstrel.exe;1024;" + kHashA +
                                        "\r\nsub/a.dll;0;" + kHashB + "\r\n");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->version, "2.7.1");
    ASSERT_EQ(manifest->files.size(), 2u);
    EXPECT_EQ(manifest->files[0].name, "Ostrel.exe");
    EXPECT_EQ(manifest->files[0].size, 1024);
    EXPECT_EQ(manifest->files[0].sha256, kHashA);
    EXPECT_EQ(manifest->files[1].name, "sub/a.dll");
    EXPECT_EQ(manifest->files[1].size, 0);
}

// Version lines are joined with CR LF whatever ended them in the text, and all that follows the
// first semicolon belongs to the version, blanks included. Leading zeros in a size are allowed:
// 007 reads as 7.
TEST(ParseManifest, LineEndsVersionLinesAndNamesWithSemicolons) {
    const struct {
        std::string text;
        std::string version;
        std::string firstName;
        int64_t firstSize;
    } cases[] = {
        {"version;2.7.1\na;5;" + kHashA, "2.7.1", "a", 5},
        {"version;2.7.1\r\nversion;beta 2\r\na;5;" + kHashA, "2.7.1\r\nbeta 2", "a", 5},
        {"version; 2.7.1; x\r\n'a;b';9223372036854775807;" + kHashA, " 2.7.1; x", "'a;b'",
         INT64_MAX},
        {"version;\r\na;007;" + kHashA, "", "a", 7},
        {"version;2.7.1", "2.7.1", "", 0},
    };
    for (const auto& c : cases) {
        const auto manifest = ParseManifest(c.text);
        ASSERT_TRUE(manifest) << c.text;
        EXPECT_EQ(manifest->version, c.version);
        // An empty firstName marks the case with no entries, where files[0] would be out of range.
        if (c.firstName.empty()) {
            EXPECT_TRUE(manifest->files.empty());
        } else {
            ASSERT_FALSE(manifest->files.empty());
            EXPECT_EQ(manifest->files[0].name, c.firstName);
            EXPECT_EQ(manifest->files[0].size, c.firstSize);
        }
    }
}

// Sizes are stricter than in the file list, which takes " 10 ", "$10" and -1: only digits up to
// 9223372036854775807 pass. Also refused are a repeated name, an inner or extra blank line, a
// digest of 63 or 65 digits or with capitals, and a lone CR used as a line end.
TEST(ParseManifest, RefusesWhatIsNotAManifest) {
    const std::string entry = "a;5;" + kHashA;
    for (const std::string& text : {
             std::string(""),
             entry,
             "Version;2.7.1\r\n" + entry,
             "version;2.7.1\r\n" + entry + "\r\n" + entry,
             "version;2.7.1\r\n\r\n" + entry,
             "version;2.7.1\r\nbeta 2\r\n" + entry,
             "version;2.7.1\r\n" + entry + "\r\n\r\n",
             std::string("version;2.7.1\r\na;5"),
             "version;2.7.1\r\n;5;" + kHashA,
             "version;2.7.1\r\na;;" + kHashA,
             "version;2.7.1\r\na;-5;" + kHashA,
             "version;2.7.1\r\na;+5;" + kHashA,
             "version;2.7.1\r\na; 5;" + kHashA,
             "version;2.7.1\r\na;$5;" + kHashA,
             "version;2.7.1\r\na;9223372036854775808;" + kHashA,
             "version;2.7.1\r\na;5;" + kHashA.substr(1),
             "version;2.7.1\r\na;5;" + kHashA + "a",
             "version;2.7.1\r\na;5;" + std::string(64, 'A'),
             "version;2.7.1\r\na;5;" + std::string(63, 'a') + "g",
             "version;2.7.1\r\na;5;" + kHashA + " ",
             "version;2.7.1\r\na;5;" + kHashA + "\rb;6;" + kHashA,
         })
        EXPECT_FALSE(ParseManifest(text)) << text;
}

// The manifest may hold more than the list asks for, but each listed file must be in it under the
// exact name, case included, and with the same size. Versions compare without regard to CR LF or
// LF.
TEST(ManifestCoversRelease, VersionAndEveryListedFileWithItsSize) {
    const TManifest manifest{"2.7.1\r\nbeta",
                             {{"Ostrel.exe", 10, kHashA}, {"sub/a.dll", 20, kHashB}}};
    const std::vector<TListedFile> files{{"Ostrel.exe", "Ostrel.exe", 10},
                                         {"sub/a.dll", "a.dll", 20}};
    EXPECT_TRUE(ManifestCoversRelease(manifest, "2.7.1\r\nbeta", files));
    EXPECT_TRUE(ManifestCoversRelease(manifest, "2.7.1\nbeta", files));
    EXPECT_TRUE(ManifestCoversRelease(manifest, "2.7.1\r\nbeta", {files[1]}));
    EXPECT_FALSE(ManifestCoversRelease(manifest, "2.7.1", files));
    EXPECT_FALSE(ManifestCoversRelease(manifest, "2.7.1\r\nBeta", files));
    EXPECT_FALSE(
        ManifestCoversRelease(manifest, "2.7.1\r\nbeta", {{"Ostrel.exe", "Ostrel.exe", 11}}));
    // Looked up by the listed name, not the saved one.
    EXPECT_FALSE(ManifestCoversRelease(manifest, "2.7.1\r\nbeta", {{"a.dll", "a.dll", 20}}));
    EXPECT_FALSE(
        ManifestCoversRelease(manifest, "2.7.1\r\nbeta", {{"ostrel.exe", "ostrel.exe", 10}}));
}

TEST(FindManifestEntry, ExactName) {
    const TManifest manifest{"1", {{"a", 1, kHashA}, {"b", 2, kHashB}}};
    // ASSERT stops the test on null, so the next line can dereference the result.
    ASSERT_NE(FindManifestEntry(manifest, "b"), nullptr);
    EXPECT_EQ(FindManifestEntry(manifest, "b")->size, 2);
    EXPECT_EQ(FindManifestEntry(manifest, "B"), nullptr);
    EXPECT_EQ(FindManifestEntry(manifest, ""), nullptr);
}

} // namespace
} // namespace glimra
