#include "settings/ListFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/Cp949.h"
#include "common/Errors.h"
#include "common/Text.h"

namespace glimra {
namespace {

// The value types of the binary component stream, by their names in the format.
enum class TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

constexpr uint8_t kResourceMarker = 0xFF;
constexpr uint16_t kRcDataType = 10;
constexpr std::string_view kResourceName = "TLISTVIEW";
constexpr uint16_t kResourceFlags = 0x1030;
constexpr std::string_view kSignature = "TPF0";
constexpr std::string_view kClassName = "TListView";
constexpr std::string_view kItemsProperty = "Items.Data";
// A filer-flags prefix before a component's class name; with ffChildPos an integer follows.
constexpr uint8_t kPrefixMark = 0xF0;
constexpr uint8_t kChildPosFlag = 0x02;
// Image, state image, overlay, sub-item count and data, then the caption's length byte.
constexpr size_t kItemFixedBytes = 5 * 4 + 1;
constexpr size_t kItemsHeaderBytes = 2 * 4;

// ---- writing ----

class TStreamWriter {
public:
    TStreamWriter& Byte(uint8_t value) {
        bytes_ += static_cast<char>(value);
        return *this;
    }
    TStreamWriter& U16(uint16_t value) {
        return Byte(static_cast<uint8_t>(value)).Byte(static_cast<uint8_t>(value >> 8));
    }
    TStreamWriter& U32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            Byte(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    TStreamWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    TStreamWriter& Raw(std::string_view bytes) {
        bytes_ += bytes;
        return *this;
    }
    // Callers pass names and captions already cut to one length byte.
    TStreamWriter& ShortString(std::string_view text) {
        return Byte(static_cast<uint8_t>(text.size())).Raw(text);
    }
    TStreamWriter& Type(TValueType type) { return Byte(static_cast<uint8_t>(type)); }

    TStreamWriter& Name(std::string_view property) { return ShortString(property); }
    // The smallest form that holds the value, as the component writer chooses it.
    TStreamWriter& Integer(int value) {
        if (value >= -128 && value <= 127)
            return Type(TValueType::vaInt8).Byte(static_cast<uint8_t>(value));
        if (value >= -32768 && value <= 32767)
            return Type(TValueType::vaInt16).U16(static_cast<uint16_t>(value));
        return Type(TValueType::vaInt32).I32(value);
    }
    TStreamWriter& Ident(std::string_view ident) {
        return Type(TValueType::vaIdent).ShortString(ident);
    }
    TStreamWriter& String(std::string_view cp949) {
        return Type(TValueType::vaString).ShortString(cp949);
    }
    TStreamWriter& Boolean(bool value) {
        return Type(value ? TValueType::vaTrue : TValueType::vaFalse);
    }
    TStreamWriter& EmptySet() { return Type(TValueType::vaSet).Byte(0); }
    TStreamWriter& Binary(std::string_view bytes);
    TStreamWriter& End() { return Type(TValueType::vaNull); }

    const std::string& Bytes() const noexcept { return bytes_; }

private:
    std::string bytes_;
};

uint32_t Size32(size_t size) {
    if (size > std::numeric_limits<uint32_t>::max())
        throw TGlimraError("a list too large for its file");
    return static_cast<uint32_t>(size);
}

TStreamWriter& TStreamWriter::Binary(std::string_view bytes) {
    return Type(TValueType::vaBinary).U32(Size32(bytes.size())).Raw(bytes);
}

struct TListLayout {
    std::string_view component;
    int top;
    const char* columnCaptionUtf8;
    int tabOrder;
};

constexpr TListLayout kLayouts[] = {
    {kProgramListComponent, 288, "실행 파일명", 2},
    {kTitleListComponent, 371, "타이틀 이름", 5},
};

const TListLayout& LayoutOf(std::string_view component) {
    for (const TListLayout& layout : kLayouts)
        if (layout.component == component)
            return layout;
    throw std::invalid_argument("no user list is named '" + std::string(component) + "'");
}

std::string ItemsData(const std::vector<std::string>& captionsUtf8, int imageIndex) {
    TStreamWriter items;
    for (const std::string& caption : captionsUtf8) {
        const std::string cp949 = Utf8ToCp949(caption);
        items.I32(imageIndex).I32(-1).I32(-1).I32(0).I32(0);
        items.ShortString(CutCp949(cp949, kMaxCaptionBytes));
    }
    TStreamWriter block;
    block.U32(Size32(kItemsHeaderBytes + items.Bytes().size()));
    block.U32(Size32(captionsUtf8.size())).Raw(items.Bytes());
    return block.Bytes();
}

void WriteOneColumn(TStreamWriter& out, const TListLayout& layout) {
    out.Name("Columns").Type(TValueType::vaCollection);
    out.Type(TValueType::vaList);
    out.Name("Caption").String(Utf8ToCp949(layout.columnCaptionUtf8));
    out.Name("Width").Integer(240);
    out.End().End();
}

void WriteFont(TStreamWriter& out) {
    out.Name("Font.Charset").Ident("HANGEUL_CHARSET");
    out.Name("Font.Color").Ident("clWindowText");
    out.Name("Font.Height").Integer(-12);
    out.Name("Font.Name").String(Utf8ToCp949("굴림"));
    out.Name("Font.Style").EmptySet();
}

// The control's stored properties in the order the component writer puts them: the published
// ones as the class declares them, the items at the place of their "Items" property.
std::string ComponentStream(const TListLayout& layout, const std::vector<std::string>& captionsUtf8,
                            int imageIndex) {
    TStreamWriter out;
    out.Raw(kSignature).ShortString(kClassName).ShortString(layout.component);
    out.Name("Left").Integer(31);
    out.Name("Top").Integer(layout.top);
    out.Name("Width").Integer(270);
    out.Name("Height").Integer(57);
    out.Name("BevelInner").Ident("bvNone");
    out.Name("BevelOuter").Ident("bvNone");
    out.Name("BorderStyle").Ident("bsNone");
    out.Name("Color").Ident("clWindow");
    WriteOneColumn(out, layout);
    WriteFont(out);
    out.Name("FlatScrollBars").Boolean(true);
    out.Name("HideSelection").Boolean(false);
    if (!captionsUtf8.empty())
        out.Name(kItemsProperty).Binary(ItemsData(captionsUtf8, imageIndex));
    out.Name("MultiSelect").Boolean(true);
    out.Name("ReadOnly").Boolean(true);
    out.Name("RowSelect").Boolean(true);
    out.Name("ParentFont").Boolean(false);
    out.Name("SmallImages").Ident("ImageList1");
    out.Name("TabOrder").Integer(layout.tabOrder);
    out.Name("ViewStyle").Ident("vsReport");
    out.End(); // the properties
    out.End(); // the child components: none
    return out.Bytes();
}

// ---- reading ----

// Thrown inside the reader only, at the first sign of damage; ReadListFile turns it into an
// empty list.
struct TDamagedListFile {};

// Every read is checked against the end of its own window of bytes.
class TCursor {
public:
    explicit TCursor(std::string_view bytes) : bytes_(bytes) {}

    bool AtEnd() const noexcept { return at_ == bytes_.size(); }
    uint8_t Peek() const {
        Need(1);
        return static_cast<uint8_t>(bytes_[at_]);
    }
    std::string_view Take(uint64_t count) {
        Need(count);
        const std::string_view taken = bytes_.substr(at_, static_cast<size_t>(count));
        at_ += static_cast<size_t>(count);
        return taken;
    }
    void Skip(uint64_t count) { Take(count); }
    uint8_t U8() {
        const uint8_t value = Peek();
        ++at_;
        return value;
    }
    uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    std::string_view ShortString() { return Take(U8()); }
    // Text up to a zero byte, which is consumed.
    std::string_view ZeroTerminated() {
        const size_t end = bytes_.find('\0', at_);
        if (end == std::string_view::npos)
            throw TDamagedListFile{};
        const std::string_view text = Take(end - at_);
        Skip(1);
        return text;
    }
    std::string_view Rest() { return Take(bytes_.size() - at_); }
    std::string_view TakeUpTo(uint64_t count) { return Take(std::min<uint64_t>(count, Left())); }
    uint64_t Left() const noexcept { return bytes_.size() - at_; }

private:
    void Need(uint64_t count) const {
        if (count > bytes_.size() - at_)
            throw TDamagedListFile{};
    }
    uint64_t Unsigned(size_t width) {
        const std::string_view bytes = Take(width);
        uint64_t value = 0;
        for (size_t i = width; i-- > 0;)
            value = (value << 8) | static_cast<uint8_t>(bytes[i]);
        return value;
    }

    std::string_view bytes_;
    size_t at_ = 0;
};

// Lists, collections and child components nest; a crafted file must not exhaust the stack.
constexpr int kMaxNesting = 64;

void Expect(bool condition) {
    if (!condition)
        throw TDamagedListFile{};
}

TValueType ReadType(TCursor& in) {
    const uint8_t type = in.U8();
    Expect(type <= static_cast<uint8_t>(TValueType::vaDouble));
    return static_cast<TValueType>(type);
}

bool IsOrderValue(uint8_t type) {
    return type == static_cast<uint8_t>(TValueType::vaInt8) ||
           type == static_cast<uint8_t>(TValueType::vaInt16) ||
           type == static_cast<uint8_t>(TValueType::vaInt32);
}

// A zero byte ends lists, property lists, collections and the list of child components.
bool AtListEnd(const TCursor& in) {
    return in.Peek() == 0;
}

void SkipValue(TCursor& in, TValueType type, int depth);

void SkipProperties(TCursor& in, int depth) {
    while (!AtListEnd(in)) {
        in.ShortString(); // the property's name
        SkipValue(in, ReadType(in), depth);
    }
    in.Skip(1);
}

void SkipList(TCursor& in, int depth) {
    while (!AtListEnd(in))
        SkipValue(in, ReadType(in), depth);
    in.Skip(1);
}

// Items, each an optional order value and then a list of properties.
void SkipCollection(TCursor& in, int depth) {
    while (!AtListEnd(in)) {
        if (IsOrderValue(in.Peek()))
            SkipValue(in, ReadType(in), depth);
        Expect(ReadType(in) == TValueType::vaList);
        SkipProperties(in, depth);
    }
    in.Skip(1);
}

void SkipSet(TCursor& in) {
    while (!in.ShortString().empty()) {
    }
}

void SkipValue(TCursor& in, TValueType type, int depth) {
    Expect(depth < kMaxNesting);
    switch (type) {
    case TValueType::vaNull:
    case TValueType::vaFalse:
    case TValueType::vaTrue:
    case TValueType::vaNil:
        return;
    case TValueType::vaInt8:
        return in.Skip(1);
    case TValueType::vaInt16:
        return in.Skip(2);
    case TValueType::vaInt32:
    case TValueType::vaSingle:
        return in.Skip(4);
    case TValueType::vaInt64:
    case TValueType::vaCurrency:
    case TValueType::vaDate:
    case TValueType::vaDouble:
        return in.Skip(8);
    case TValueType::vaExtended:
        return in.Skip(10);
    case TValueType::vaString:
    case TValueType::vaIdent:
        return in.Skip(in.U8());
    case TValueType::vaBinary:
    case TValueType::vaLString:
    case TValueType::vaUTF8String:
        return in.Skip(in.U32());
    case TValueType::vaWString:
        return in.Skip(uint64_t{in.U32()} * 2);
    case TValueType::vaSet:
        return SkipSet(in);
    case TValueType::vaList:
        return SkipList(in, depth + 1);
    case TValueType::vaCollection:
        return SkipCollection(in, depth + 1);
    }
}

std::string ReadItem(TCursor& block) {
    block.Skip(3 * 4); // image, state image and overlay indexes
    const int32_t subItems = block.I32();
    Expect(subItems >= 0);
    block.Skip(4); // data
    std::string caption = Cp949ToUtf8(block.ShortString());
    for (int32_t sub = 0; sub < subItems; ++sub)
        block.Skip(block.U8());
    return caption;
}

// The items block of "Items.Data". Sub-item texts are stepped over; whatever follows the last
// item inside the block (the sub-items' images) is not needed, nor is anything past the most
// items read. Of a head (the first bytes of a longer file) the items that lie whole in it count.
TListRead ReadItems(std::string_view data, bool head) {
    TCursor whole(data);
    const uint32_t blockSize = whole.U32();
    Expect(blockSize >= kItemsHeaderBytes && (head || blockSize <= data.size()));
    TCursor block(data.substr(0, std::min<size_t>(blockSize, data.size())));
    block.Skip(4);
    const uint32_t count = block.U32();
    Expect(count <= (blockSize - kItemsHeaderBytes) / kItemFixedBytes);
    TListRead read;
    read.cut = count > kMaxListItems;
    const size_t wanted = std::min<size_t>(count, kMaxListItems);
    read.captions.reserve(std::min(wanted, data.size() / kItemFixedBytes));
    while (read.captions.size() < wanted) {
        if (!head) {
            read.captions.push_back(ReadItem(block));
            continue;
        }
        try {
            read.captions.push_back(ReadItem(block));
        } catch (const TDamagedListFile&) {
            read.cut = true; // the head ends inside this item
            break;
        }
    }
    return read;
}

struct TComponentWalk {
    bool head = false;
    std::optional<TListRead> items; // the last "Items.Data" of the root

    void Component(TCursor& in, int depth, bool isRoot) {
        Expect(depth < kMaxNesting);
        SkipPrefix(in);
        const std::string_view className = in.ShortString();
        Expect(!isRoot || EqualsFolded(className, kClassName));
        in.ShortString(); // the component's name
        while (!AtListEnd(in))
            Property(in, depth, isRoot);
        in.Skip(1);
        while (!AtListEnd(in))
            Component(in, depth + 1, false);
        in.Skip(1);
    }

private:
    static void SkipPrefix(TCursor& in) {
        const uint8_t first = in.Peek();
        if ((first & kPrefixMark) != kPrefixMark)
            return;
        in.Skip(1);
        if (first & kChildPosFlag) {
            Expect(IsOrderValue(in.Peek()));
            SkipValue(in, ReadType(in), 0);
        }
    }

    void Property(TCursor& in, int depth, bool isRoot) {
        const std::string_view name = in.ShortString();
        const TValueType type = ReadType(in);
        // A child's items belong to another control.
        if (isRoot && EqualsFolded(name, kItemsProperty)) {
            Expect(type == TValueType::vaBinary);
            const uint32_t size = in.U32();
            items = ReadItems(head ? in.TakeUpTo(size) : in.Take(size), head);
        } else {
            SkipValue(in, type, depth);
        }
    }
};

std::string_view ComponentStreamOf(std::string_view file, bool head) {
    TCursor in(file);
    Expect(in.U8() == kResourceMarker);
    Expect(in.U16() == kRcDataType);
    Expect(EqualsFolded(in.ZeroTerminated(), kResourceName));
    in.U16(); // memory flags, which no reader heeds
    const uint32_t streamSize = in.U32();
    const std::string_view stream = in.Rest();
    Expect(head ? stream.size() <= streamSize : stream.size() == streamSize);
    return stream;
}

// Of a head, the walk ends where the bytes do: the items read by then stand, what lies beyond is
// not known to be damaged.
TListRead ReadOrThrow(std::string_view file, bool head) {
    TCursor in(ComponentStreamOf(file, head));
    Expect(in.Take(kSignature.size()) == kSignature);
    TComponentWalk walk;
    walk.head = head;
    try {
        walk.Component(in, 0, true);
        Expect(in.AtEnd());
    } catch (const TDamagedListFile&) {
        if (!head || !walk.items)
            throw;
    }
    TListRead read = walk.items ? std::move(*walk.items) : TListRead{};
    read.cut = read.cut || head;
    return read;
}

} // namespace

std::string ListFileBytes(const std::string& componentName,
                          const std::vector<std::string>& captionsUtf8, int imageIndex) {
    const std::string stream = ComponentStream(LayoutOf(componentName), captionsUtf8, imageIndex);
    TStreamWriter file;
    file.Byte(kResourceMarker).U16(kRcDataType).Raw(kResourceName).Byte(0);
    file.U16(kResourceFlags).U32(Size32(stream.size())).Raw(stream);
    return file.Bytes();
}

std::vector<std::string> ReadListFile(std::string_view bytes) {
    try {
        return ReadOrThrow(bytes, false).captions;
    } catch (const TDamagedListFile&) {
        return {};
    }
}

TListRead ReadListFileHead(std::string_view head) {
    try {
        return ReadOrThrow(head, true);
    } catch (const TDamagedListFile&) {
        return {{}, true};
    }
}

TListRead LoadListFileBounded(const std::string& path, const TFileHeadReader& read) {
    const TFileContents contents = read(path, kMaxListFileBytes);
    if (contents.state != TFileState::kRead)
        return {};
    if (contents.cut)
        return ReadListFileHead(contents.bytes);
    try {
        return ReadOrThrow(contents.bytes, false);
    } catch (const TDamagedListFile&) {
        return {};
    }
}

void SaveListFile(const std::string& path, const std::string& componentName,
                  const std::vector<std::string>& captionsUtf8, int imageIndex) {
    WriteFileAtomically(path, ListFileBytes(componentName, captionsUtf8, imageIndex));
}

} // namespace glimra
