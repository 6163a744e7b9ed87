#include "settings/ListFile.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "support/TempFolder.h"

namespace glimra {
namespace {

using namespace std::string_literals;
using TCaptions = std::vector<std::string>;

std::string Repeat(std::string_view text, size_t times) {
    std::string repeated;
    for (size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// ---- a stream builder for fixtures, written apart from the production writer ----

std::string U16(uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
std::string U32(uint32_t value) {
    return U16(static_cast<uint16_t>(value)) + U16(static_cast<uint16_t>(value >> 16));
}
std::string Short(std::string_view text) {
    return static_cast<char>(text.size()) + std::string(text);
}
std::string Prop(std::string_view name, std::string_view value) {
    return Short(name) + std::string(value);
}
std::string Binary(std::string_view bytes) {
    return "\x0A" + U32(static_cast<uint32_t>(bytes.size())) + std::string(bytes);
}

struct TFixtureItem {
    std::string cp949;
    std::vector<std::string> subItems;
};

// The items block; trailing goes after the last item, inside the block (where sub-item images
// are kept).
std::string ItemsBlock(const std::vector<TFixtureItem>& items, std::string_view trailing = {}) {
    std::string body;
    for (const TFixtureItem& item : items) {
        body += U32(7) + U32(0xFFFFFFFF) + U32(0xFFFFFFFF);
        body += U32(static_cast<uint32_t>(item.subItems.size())) + U32(0) + Short(item.cp949);
        for (const std::string& sub : item.subItems)
            body += Short(sub);
    }
    body += trailing;
    return U32(static_cast<uint32_t>(8 + body.size())) + U32(static_cast<uint32_t>(items.size())) +
           body;
}
std::string ItemsData(std::string_view block) {
    return Prop("Items.Data", Binary(block));
}

std::string Component(std::string_view className, std::string_view name,
                      std::string_view properties, std::string_view children = {}) {
    return Short(className) + Short(name) + std::string(properties) + '\0' + std::string(children) +
           '\0';
}
std::string RootStream(std::string_view properties, std::string_view children = {}) {
    return "TPF0" + Component("TListView", "TitleList", properties, children);
}
std::string FileOf(std::string_view stream) {
    return "\xFF\x0A\x00TLISTVIEW\x00\x30\x10"s + U32(static_cast<uint32_t>(stream.size())) +
           std::string(stream);
}

// "보고서" and "x" in code page 949.
const std::string kReportCp949 = "\xBA\xB8\xB0\xED\xBC\xAD";
const TCaptions kStoredCaptions{"보고서", "x"};
const std::string kStoredBlock = ItemsBlock({{kReportCp949, {}}, {"x", {}}});

// ---- writing and reading back ----

TEST(ListFile, RoundTrips) {
    const struct {
        const char* what;
        TCaptions captions;
        TCaptions readBack;
    } cases[] = {
        {"empty", {}, {}},
        {"Korean and ASCII",
         {"보고서", "nateon.exe", "메신저 대화"},
         {"보고서", "nateon.exe", "메신저 대화"}},
        {"duplicates", {"a.exe", "a.exe", "a.exe"}, {"a.exe", "a.exe", "a.exe"}},
        {"blanks at both ends", {"  word \t"}, {"  word \t"}},
        {"empty caption", {""}, {""}},
        {"300 ASCII bytes", {std::string(300, 'a')}, {std::string(255, 'a')}},
        // Byte 255 would be the first half of the 128th syllable: 127 syllables remain.
        {"150 syllables", {Repeat("가", 150)}, {Repeat("가", 127)}},
        {"one byte, then 150 syllables", {"a" + Repeat("가", 150)}, {"a" + Repeat("가", 127)}},
        {"exactly 255 bytes", {"a" + Repeat("가", 127)}, {"a" + Repeat("가", 127)}},
    };
    const struct {
        const char* component;
        int image;
    } lists[] = {{kProgramListComponent, kProgramListImageIndex},
                 {kTitleListComponent, kTitleListImageIndex}};
    for (const auto& list : lists)
        for (const auto& c : cases)
            EXPECT_EQ(ReadListFile(ListFileBytes(list.component, c.captions, list.image)),
                      c.readBack)
                << list.component << ": " << c.what;
}

TEST(ListFile, UnknownComponentIsRefused) {
    EXPECT_THROW(ListFileBytes("ListView1", {"a"}, 4), std::invalid_argument);
}

// What both lists store alike, byte for byte.
const std::string kSizeAndLook = "\x05"
                                 "Width"
                                 "\x03\x0E\x01" // 270
                                 "\x06"
                                 "Height"
                                 "\x02\x39" // 57
                                 "\x0A"
                                 "BevelInner"
                                 "\x07\x06"
                                 "bvNone"
                                 "\x0A"
                                 "BevelOuter"
                                 "\x07\x06"
                                 "bvNone"
                                 "\x0B"
                                 "BorderStyle"
                                 "\x07\x06"
                                 "bsNone"
                                 "\x05"
                                 "Color"
                                 "\x07\x08"
                                 "clWindow";
const std::string kFontAndOptions = "\x0C"
                                    "Font.Charset"
                                    "\x07\x0F"
                                    "HANGEUL_CHARSET"
                                    "\x0A"
                                    "Font.Color"
                                    "\x07\x0C"
                                    "clWindowText"
                                    "\x0B"
                                    "Font.Height"
                                    "\x02\xF4" // -12
                                    "\x09"
                                    "Font.Name"
                                    "\x06\x04"
                                    "\xB1\xBC\xB8\xB2" // 굴림
                                    "\x0A"
                                    "Font.Style"
                                    "\x0B\x00"s // []
                                    "\x0E"
                                    "FlatScrollBars"
                                    "\x09"
                                    "\x0D"
                                    "HideSelection"
                                    "\x08";
const std::string kOptionsAfterItems = "\x0B"
                                       "MultiSelect"
                                       "\x09"
                                       "\x08"
                                       "ReadOnly"
                                       "\x09"
                                       "\x09"
                                       "RowSelect"
                                       "\x09"
                                       "\x0A"
                                       "ParentFont"
                                       "\x08"
                                       "\x0B"
                                       "SmallImages"
                                       "\x07\x0A"
                                       "ImageList1";
const std::string kViewStyleAndEnd = "\x09"
                                     "ViewStyle"
                                     "\x07\x08"
                                     "vsReport"
                                     "\x00\x00"s;

TEST(ListFile, ExactLayout) {
    const std::string emptyProgramList =
        "\xFF\x0A\x00"
        "TLISTVIEW\x00"
        "\x30\x10"
        "\x9A\x01\x00\x00"s // the stream's 410 bytes
        "TPF0"
        "\x09"
        "TListView"
        "\x0F"
        "ProgramListView"
        "\x04"
        "Left"
        "\x02\x1F" // 31
        "\x03"
        "Top"
        "\x03\x20\x01" // 288
        + kSizeAndLook +
        "\x07"
        "Columns"
        "\x0E\x01"
        "\x07"
        "Caption"
        "\x06\x0B"
        "\xBD\xC7\xC7\xE0\x20\xC6\xC4\xC0\xCF\xB8\xED" // 실행 파일명
        "\x05"
        "Width"
        "\x03\xF0\x00\x00\x00"s // 240, the item's end, the collection's end
        + kFontAndOptions + kOptionsAfterItems +
        "\x08"
        "TabOrder"
        "\x02\x02" +
        kViewStyleAndEnd;
    const std::string titleListOfTwo =
        "\xFF\x0A\x00"
        "TLISTVIEW\x00"
        "\x30\x10"
        "\xDD\x01\x00\x00"s // the stream's 477 bytes
        "TPF0"
        "\x09"
        "TListView"
        "\x09"
        "TitleList"
        "\x04"
        "Left"
        "\x02\x1F"
        "\x03"
        "Top"
        "\x03\x73\x01" // 371
        + kSizeAndLook +
        "\x07"
        "Columns"
        "\x0E\x01"
        "\x07"
        "Caption"
        "\x06\x0B"
        "\xC5\xB8\xC0\xCC\xC6\xB2\x20\xC0\xCC\xB8\xA7" // 타이틀 이름
        "\x05"
        "Width"
        "\x03\xF0\x00\x00\x00"s +
        kFontAndOptions +
        "\x0A"
        "Items.Data"
        "\x0A\x39\x00\x00\x00" // binary of 57 bytes
        "\x39\x00\x00\x00"     // the block's size, 57
        "\x02\x00\x00\x00"     // two items
        "\x07\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x06"
        "\xBA\xB8\xB0\xED\xBC\xAD" // 보고서
        "\x07\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x01"
        "x"s +
        kOptionsAfterItems +
        "\x08"
        "TabOrder"
        "\x02\x05" +
        kViewStyleAndEnd;

    EXPECT_EQ(ListFileBytes(kProgramListComponent, {}, kProgramListImageIndex), emptyProgramList);
    EXPECT_EQ(ListFileBytes(kTitleListComponent, {"보고서", "x"}, kTitleListImageIndex),
              titleListOfTwo);
    // The hand-made fixtures below stand on the same layout.
    EXPECT_EQ(ReadListFile(emptyProgramList), TCaptions{});
    EXPECT_EQ(ReadListFile(titleListOfTwo), kStoredCaptions);
}

// ---- reading what other writers may have put around the items ----

// Every value type, each as a property value, written out byte by byte.
const struct {
    const char* kind;
    std::string bytes;
} kForeignValues[] = {
    {"int8", "\x02\x85"s},
    {"int16", "\x03\x20\x01"s},
    {"int32", "\x04\xFF\xFF\xFF\x7F"s},
    {"int64", "\x13\x01\x02\x03\x04\x05\x06\x07\x08"s},
    {"extended", "\x05\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F"s},
    {"single", "\x0F\x00\x00\x80\x3F"s},
    {"currency", "\x10\x10\x27\x00\x00\x00\x00\x00\x00"s},
    {"date", "\x11\x00\x00\x00\x00\x00\x40\xE5\x40"s},
    {"double", "\x15\x00\x00\x00\x00\x00\x00\xF0\x3F"s},
    {"string", "\x06\x05"
               "hello"s},
    {"long string", "\x0C\x03\x00\x00\x00"
                    "abc"s},
    {"wide string", "\x12\x02\x00\x00\x00\x00\xAC\x61\x00"s},
    {"UTF-8 string", "\x14\x03\x00\x00\x00\xEA\xB0\x80"s},
    {"ident", "\x07\x06"
              "alNone"s},
    {"false", "\x08"s},
    {"true", "\x09"s},
    {"nil", "\x0D"s},
    {"null", "\x00"s},
    {"set", "\x0B\x06"
            "fsBold"
            "\x08"
            "fsItalic"
            "\x00"s},
    {"empty set", "\x0B\x00"s},
    {"list of an int, a string and a list", "\x01\x02\x05\x06\x01"
                                            "a"
                                            "\x01\x09\x00\x00"s},
    {"collection",
     "\x0E"
     "\x01" // an item without order value
     "\x07"
     "Caption"
     "\x06\x02"
     "ab"
     "\x05"
     "Width"
     "\x03\x20\x03"
     "\x00"
     "\x02\x03\x01\x00" // an item with an 8-bit order value and no properties
     "\x03\x00\x01\x01" // an item with a 16-bit order value and a nested collection
     "\x04"
     "Sub"
     "\x0E\x04\x00\x00\x00\x00\x01\x00\x00"
     "\x00"
     "\x00"s},
    {"binary", "\x0A\x04\x00\x00\x00\x00\x01\x02\x03"s},
    {"empty binary", "\x0A\x00\x00\x00\x00"s},
    // A reader that looked for the name among the bytes would take these items.
    {"binary holding what looks like the items", Binary(ItemsData(ItemsBlock({{"fake", {}}})))},
    {"string holding what looks like the items",
     "\x06" + Short(ItemsData(ItemsBlock({{"fake", {}}})).substr(0, 255))},
};

TEST(ListFile, ForeignPropertiesOfEveryValueTypeAreSkipped) {
    for (const auto& value : kForeignValues) {
        const std::string foreign = Prop("Foreign", value.bytes);
        EXPECT_EQ(ReadListFile(FileOf(RootStream(foreign + ItemsData(kStoredBlock)))),
                  kStoredCaptions)
            << value.kind << " before the items";
        EXPECT_EQ(ReadListFile(FileOf(RootStream(ItemsData(kStoredBlock) + foreign))),
                  kStoredCaptions)
            << value.kind << " after the items";
        EXPECT_EQ(ReadListFile(FileOf(RootStream(foreign))), TCaptions{})
            << value.kind << " without items";
    }
}

TEST(ListFile, ItemsAmongEveryValueTypeAndChildComponents) {
    std::string before, after;
    for (const auto& value : kForeignValues) {
        before += Prop(std::string("Before") + value.kind, value.bytes);
        after += Prop(std::string("After") + value.kind, value.bytes);
    }
    const std::string grandchild = Component("TButton", "Button1", Prop("Left", "\x02\x01"));
    const std::string children =
        Component("TListView", "Inner", ItemsData(ItemsBlock({{"inner", {}}})), grandchild) +
        "\xF2\x02\x03"s +                                                       // child position 3
        Component("TLabel", "Label1", Prop("Caption", "\x06\x01x")) + "\xF1"s + // inherited
        Component("TPanel", "Panel1", before);
    EXPECT_EQ(ReadListFile(FileOf(RootStream(before + ItemsData(kStoredBlock) + after, children))),
              kStoredCaptions);
}

TEST(ListFile, ItemsAsTheComponentWriterStoresThem) {
    const struct {
        const char* what;
        std::string itemsData;
        TCaptions captions;
    } cases[] = {
        {"sub-item texts and their images",
         ItemsData(ItemsBlock({{"a", {"a1", "a2"}}, {"b", {}}, {"c", {"c1"}}},
                              "\x01\x00\x02\x00\x03\x00"s)),
         {"a", "b", "c"}},
        {"bytes after the block", Prop("Items.Data", Binary(kStoredBlock + "junk")),
         kStoredCaptions},
        {"no items", ItemsData(ItemsBlock({})), {}},
        {"a second property wins, as when read into the control",
         ItemsData(ItemsBlock({{"old", {}}})) + ItemsData(kStoredBlock), kStoredCaptions},
        {"a name in another case", Prop("items.data", Binary(kStoredBlock)), kStoredCaptions},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadListFile(FileOf(RootStream(c.itemsData))), c.captions) << c.what;
}

// ---- damage ----

std::string WithByte(std::string bytes, size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

TEST(ListFile, DamageReadsAsAnEmptyList) {
    const std::string good = FileOf(RootStream(ItemsData(kStoredBlock)));
    ASSERT_EQ(ReadListFile(good), kStoredCaptions);
    const std::string goodStream = RootStream(ItemsData(kStoredBlock));
    const std::string item = U32(7) + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(0) + U32(0);
    const std::string x = item + "\x01x";
    const std::string deep = Prop("Deep", Repeat("\x01", 1000) + Repeat("\x00"s, 1000));
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty file", ""},
        {"header only", good.substr(0, 19)},
        {"not a resource", WithByte(good, 0, '\xFE')},
        {"not RC data", WithByte(good, 1, '\x0B')},
        {"another resource name", WithByte(good, 4, 'X')},
        {"resource name without its end", "\xFF\x0A\x00TLISTVIEW"s},
        {"stream size one too large",
         good.substr(0, 15) + U32(static_cast<uint32_t>(goodStream.size() + 1)) + goodStream},
        {"stream size one too small",
         good.substr(0, 15) + U32(static_cast<uint32_t>(goodStream.size() - 1)) + goodStream},
        {"a byte after the component", FileOf(goodStream + "\x00"s)},
        {"another signature", FileOf("TPF1" + goodStream.substr(4))},
        {"another class",
         FileOf("TPF0" + Component("TTreeView", "TitleList", ItemsData(kStoredBlock)))},
        {"block size beyond the binary",
         FileOf(RootStream(ItemsData(U32(8 + 22 + 1) + U32(1) + x)))},
        {"block size below its own header", FileOf(RootStream(ItemsData(U32(4) + U32(0))))},
        {"block size cutting the last caption",
         FileOf(RootStream(ItemsData(U32(8 + 22 - 1) + U32(1) + x)))},
        {"caption length beyond the block",
         FileOf(RootStream(ItemsData(U32(8 + 22) + U32(1) + item + "\x02x")))},
        {"one item more than stored", FileOf(RootStream(ItemsData(U32(8 + 22) + U32(2) + x)))},
        {"a count that cannot fit",
         FileOf(RootStream(ItemsData(U32(8 + 22) + U32(0xFFFFFFFF) + x)))},
        {"negative sub-item count",
         FileOf(RootStream(ItemsData(U32(8 + 22) + U32(1) + U32(7) + U32(0xFFFFFFFF) +
                                     U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(0) + "\x01x")))},
        {"sub-item text beyond the block",
         FileOf(RootStream(ItemsData(U32(8 + 22) + U32(1) + U32(7) + U32(0xFFFFFFFF) +
                                     U32(0xFFFFFFFF) + U32(1) + U32(0) + "\x01x")))},
        {"binary length beyond the stream",
         FileOf(RootStream(Prop("Items.Data", "\x0A" + U32(0x7FFFFFFF) + kStoredBlock)))},
        {"items that are no binary", FileOf(RootStream(Prop("Items.Data", "\x06\x01x")))},
        {"unknown value type 22",
         FileOf(RootStream(Prop("Odd", "\x16") + ItemsData(kStoredBlock)))},
        {"unknown value type 255",
         FileOf(RootStream(Prop("Odd", "\xFF") + ItemsData(kStoredBlock)))},
        {"collection item that is no list",
         FileOf(RootStream(Prop("Columns", "\x0E\x09\x00\x00"s) + ItemsData(kStoredBlock)))},
        {"child position that is no integer",
         FileOf(
             RootStream(ItemsData(kStoredBlock), "\xF2\x09"s + Component("TLabel", "Label1", "")))},
        {"wide string length beyond the stream",
         FileOf(RootStream(Prop("Hint", "\x12\x00\x00\x00\x80"s) + ItemsData(kStoredBlock)))},
        {"lists nested a thousand deep", FileOf(RootStream(deep + ItemsData(kStoredBlock)))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadListFile(c.file), TCaptions{}) << c.what;
}

TEST(ListFile, EveryTruncationReadsAsEmpty) {
    std::string before;
    for (const auto& value : kForeignValues)
        before += Prop(value.kind, value.bytes);
    const std::string stream =
        RootStream(before + ItemsData(kStoredBlock),
                   Component("TLabel", "Label1", Prop("Caption", "\x06\x01x")));
    const std::string file = FileOf(stream);
    ASSERT_EQ(ReadListFile(file), kStoredCaptions);
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_EQ(ReadListFile(file.substr(0, length)), TCaptions{}) << length;
    // With a header that agrees, so the cut is met inside the stream.
    for (size_t length = 0; length < stream.size(); ++length)
        EXPECT_EQ(ReadListFile(FileOf(stream.substr(0, length))), TCaptions{}) << length;
}

TEST(ListFile, NoBitFlipAddsItemsOrEscapes) {
    const std::string file = ListFileBytes(kTitleListComponent, {"보고서", "x", "메모"}, 7);
    for (size_t at = 0; at < file.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = file;
            flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
            TCaptions read;
            ASSERT_NO_THROW(read = ReadListFile(flipped)) << at << "." << bit;
            EXPECT_LE(read.size(), 3u) << at << "." << bit;
        }
}

// ---- files ----

class ListFiles : public ::testing::Test {
protected:
    test::TTempFolder temp_{"lists"};
    std::string path_ = temp_.File("Ostrel060217.dat");
};

TEST_F(ListFiles, SavedFileLoadsBackAndIsReplacedWhole) {
    SaveListFile(path_, kTitleListComponent, {"보고서", "x", "메모"}, kTitleListImageIndex);
    EXPECT_EQ(LoadListFile(path_), (TCaptions{"보고서", "x", "메모"}));
    SaveListFile(path_, kTitleListComponent, {"y"}, kTitleListImageIndex);
    EXPECT_EQ(LoadListFile(path_), TCaptions{"y"});
    // Deleting every item leaves a file without items, not a missing one.
    SaveListFile(path_, kTitleListComponent, {}, kTitleListImageIndex);
    EXPECT_TRUE(FileExists(path_));
    EXPECT_EQ(LoadListFile(path_), TCaptions{});
}

TEST_F(ListFiles, MissingUnreadableAndDamagedFilesLoadEmpty) {
    EXPECT_EQ(LoadListFile(path_), TCaptions{});
    WriteFileAtomically(path_, "\xFF\x0A\x00TLISTVIEW"s);
    EXPECT_EQ(LoadListFile(path_), TCaptions{});
    const std::string good = ListFileBytes(kTitleListComponent, {"a"}, kTitleListImageIndex);
    const TFileHeadReader locked = [&](const std::string&, size_t) {
        return TFileContents{TFileState::kUnreadable, good};
    };
    EXPECT_EQ(LoadListFileBounded(path_, locked).captions, TCaptions{});
    const TFileHeadReader readable = [&](const std::string&, size_t) {
        return TFileContents{TFileState::kRead, good};
    };
    EXPECT_EQ(LoadListFileBounded(path_, readable).captions, TCaptions{"a"});
}

// A list holds at most so many items, whatever the file offers; the file says it holds more.
TEST_F(ListFiles, NoMoreItemsAreReadThanAListHolds) {
    TCaptions many;
    for (size_t i = 0; i < kMaxListItems + 3; ++i)
        many.push_back(std::to_string(i) + ".exe");
    for (const size_t count : {kMaxListItems, kMaxListItems + 3}) {
        SCOPED_TRACE(count);
        const TCaptions stored(many.begin(), many.begin() + static_cast<std::ptrdiff_t>(count));
        WriteFileAtomically(path_, ListFileBytes(kProgramListComponent, stored, 4));
        const TListRead read = LoadListFileBounded(path_);
        EXPECT_EQ(read.captions, TCaptions(many.begin(), many.begin() + kMaxListItems));
        EXPECT_EQ(read.cut, count > kMaxListItems);
        EXPECT_EQ(ReadListFile(ListFileBytes(kProgramListComponent, stored, 4)), read.captions);
    }
}

// A file larger than a list can be is read only as far as the bound: the items that lie whole
// within it count, whatever follows (the rest of the items, or anything at all).
TEST_F(ListFiles, AFileLargerThanTheBoundGivesTheItemsWithinIt) {
    // Items heavy with sub-item texts, so that the bytes run out before the items do.
    const std::vector<std::string> subItems(60, std::string(250, 's'));
    std::vector<TFixtureItem> items;
    for (size_t i = 0; i < 400; ++i)
        items.push_back({"item" + std::to_string(i), subItems});
    const std::string heavy = FileOf(RootStream(ItemsData(ItemsBlock(items))));
    ASSERT_GT(heavy.size(), kMaxListFileBytes);
    // A foreign property before the items that takes up the whole bound.
    const std::string late = FileOf(RootStream(
        Prop("Hint", Binary(std::string(kMaxListFileBytes, 'h'))) + ItemsData(kStoredBlock)));
    const std::string headOfHeavy = heavy.substr(0, kMaxListFileBytes);
    const size_t itemBytes = 5 * 4 + 1 + 7 + 60 * 251;
    const size_t whole = (kMaxListFileBytes - (heavy.size() - 400 * itemBytes)) / itemBytes;

    const struct {
        const char* what;
        std::string file;
        size_t items;
    } cases[] = {
        {"items running past the bound", heavy, whole},
        {"the items beyond the bound", late, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileAtomically(path_, c.file);
        std::vector<size_t> asked;
        const TListRead read =
            LoadListFileBounded(path_, [&](const std::string& path, size_t maxBytes) {
                asked.push_back(maxBytes);
                return ReadFileHead(path, maxBytes);
            });
        EXPECT_EQ(asked, std::vector<size_t>{kMaxListFileBytes});
        EXPECT_TRUE(read.cut);
        ASSERT_EQ(read.captions.size(), c.items);
        for (size_t i = 0; i < c.items; ++i)
            EXPECT_EQ(read.captions[i], "item" + std::to_string(i));
    }
    // The same bytes, whole, are no head: a file that ends inside its items is damaged.
    EXPECT_EQ(ReadListFile(headOfHeavy), TCaptions{});
    EXPECT_EQ(ReadListFileHead(headOfHeavy).captions.size(), whole);
}

TEST_F(ListFiles, FileThatCannotBeWrittenThrowsAndStaysAsItWas) {
    EXPECT_THROW(SaveListFile(temp_.File("missing/Ostrel060216.dat"), kProgramListComponent,
                              {"a.exe"}, kProgramListImageIndex),
                 TFileError);
    std::filesystem::create_directory(temp_.Path() / "taken");
    EXPECT_THROW(
        SaveListFile(temp_.File("taken"), kProgramListComponent, {"a.exe"}, kProgramListImageIndex),
        TFileError);
    EXPECT_TRUE(std::filesystem::is_directory(temp_.Path() / "taken"));
}

} // namespace
} // namespace glimra
