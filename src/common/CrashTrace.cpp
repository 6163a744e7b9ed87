#include "common/CrashTrace.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/Text.h"

namespace glimra {

namespace {

constexpr std::string_view kDumpInfix = "-crash-";
constexpr std::string_view kDumpExtension = ".dmp";
// "YYYYMMDD-HHMMSS-": fixed width, so that names sort as their moments do.
constexpr std::size_t kStampLength = 16;

// Appends into a caller's buffer; once something does not fit, the whole text counts as not
// written.
class TFixedWriter {
public:
    TFixedWriter(char* out, std::size_t size) noexcept : out_(out), size_(size) {
        if (size_ > 0)
            out_[0] = '\0';
    }
    void Text(std::string_view text) noexcept {
        for (char c : text)
            Char(c);
    }
    void Char(char c) noexcept {
        if (length_ + 1 >= size_) {
            overflow_ = true;
            return;
        }
        out_[length_++] = c;
    }
    // Decimal, at least `width` digits.
    void Number(std::uint64_t value, int width) noexcept {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 20);
        for (int i = count; i < width; ++i)
            Char('0');
        while (count > 0)
            Char(digits[--count]);
    }
    // Year, month and day, then hour, minute and second, each field at its fixed width; the
    // separators may be empty ("20261217-205501" or "2026-12-17 20:55:01").
    void Moment(const TCrashTime& time, std::string_view dateMark, std::string_view middle,
                std::string_view timeMark) noexcept {
        Number(static_cast<std::uint64_t>(time.year), 4);
        Text(dateMark);
        Number(static_cast<std::uint64_t>(time.month), 2);
        Text(dateMark);
        Number(static_cast<std::uint64_t>(time.day), 2);
        Text(middle);
        Number(static_cast<std::uint64_t>(time.hour), 2);
        Text(timeMark);
        Number(static_cast<std::uint64_t>(time.minute), 2);
        Text(timeMark);
        Number(static_cast<std::uint64_t>(time.second), 2);
    }
    // At least `digits` hex digits, more when the value needs them.
    void Hex(std::uint64_t value, int digits) noexcept {
        Text("0x");
        while (digits < 16 && (value >> (digits * 4)) != 0)
            ++digits;
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            Char("0123456789ABCDEF"[(value >> shift) & 0xF]);
    }
    std::size_t Finish() noexcept {
        if (size_ == 0)
            return 0;
        if (overflow_) {
            out_[0] = '\0';
            return 0;
        }
        out_[length_] = '\0';
        return length_;
    }

private:
    char* out_;
    std::size_t size_;
    std::size_t length_ = 0;
    bool overflow_ = false;
};

std::string_view CodeName(std::uint32_t code) noexcept {
    switch (code) {
    case 0xC0000005:
        return "access violation";
    case 0xC00000FD:
        return "stack overflow";
    case 0xC000001D:
        return "illegal instruction";
    case 0xC0000094:
        return "integer division by zero";
    case 0xC0000409:
        return "stack buffer overrun";
    case 0xC0000374:
        return "heap corruption";
    case kUncaughtCppExceptionCode:
        return "C++ exception not caught";
    default:
        return {};
    }
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::size_t FormatCrashDumpName(char* out, std::size_t size, std::string_view program,
                                const TCrashTime& time, std::uint32_t processId) noexcept {
    TFixedWriter writer(out, size);
    writer.Text(program);
    writer.Text(kDumpInfix);
    writer.Moment(time, "", "-", "");
    writer.Char('-');
    writer.Number(processId, 1);
    writer.Text(kDumpExtension);
    return writer.Finish();
}

std::size_t FormatCrashLogLine(char* out, std::size_t size, std::string_view program,
                               const TCrashTime& time, std::uint32_t code, const TCrashPlace& place,
                               std::string_view dumpName) noexcept {
    TFixedWriter writer(out, size);
    writer.Moment(time, "-", " ", ":");
    writer.Text("\tcrash\t");
    writer.Text(program);
    writer.Text(": exception ");
    writer.Hex(code, 8);
    if (const std::string_view name = CodeName(code); !name.empty()) {
        writer.Text(" (");
        writer.Text(name);
        writer.Char(')');
    }
    writer.Text(" at ");
    writer.Hex(place.address, 16);
    if (!place.module.empty()) {
        writer.Text(" (");
        writer.Text(place.module);
        writer.Char('+');
        writer.Hex(place.offset, 1);
        writer.Char(')');
    }
    if (dumpName.empty()) {
        writer.Text(", no dump written");
    } else {
        writer.Text(", dump ");
        writer.Text(dumpName);
    }
    writer.Text("\r\n");
    return writer.Finish();
}

bool IsCrashDumpName(std::string_view fileName, std::string_view program) {
    const std::size_t head = program.size() + kDumpInfix.size();
    if (fileName.size() < head + kStampLength + 1 + kDumpExtension.size())
        return false;
    if (!EqualsFolded(fileName.substr(0, program.size()), program) ||
        !EqualsFolded(fileName.substr(program.size(), kDumpInfix.size()), kDumpInfix) ||
        !EqualsFolded(fileName.substr(fileName.size() - kDumpExtension.size()), kDumpExtension))
        return false;
    const std::string_view stamp = fileName.substr(head, kStampLength);
    const std::string_view processId = fileName.substr(
        head + kStampLength, fileName.size() - head - kStampLength - kDumpExtension.size());
    return AllDigits(stamp.substr(0, 8)) && stamp[8] == '-' && AllDigits(stamp.substr(9, 6)) &&
           stamp[15] == '-' && AllDigits(processId);
}

std::vector<std::string> CrashDumpsToDelete(const std::vector<std::string>& fileNames,
                                            std::string_view program, std::size_t keep) {
    std::vector<std::string> dumps;
    for (const std::string& name : fileNames)
        if (IsCrashDumpName(name, program))
            dumps.push_back(name);
    // The moment decides; the process id only orders dumps of one second.
    const std::size_t stampAt = program.size() + kDumpInfix.size();
    std::sort(dumps.begin(), dumps.end(), [stampAt](const std::string& a, const std::string& b) {
        const std::string_view sa(a), sb(b);
        const int byMoment =
            sa.substr(stampAt, kStampLength).compare(sb.substr(stampAt, kStampLength));
        if (byMoment != 0)
            return byMoment < 0;
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    if (dumps.size() <= keep)
        return {};
    dumps.resize(dumps.size() - keep);
    return dumps;
}

void PruneCrashDumps(const std::string& folder, std::string_view program, std::size_t keep) {
    const std::filesystem::path root = PathFromUtf8(folder);
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        names.push_back(PathToUtf8(it->path().filename()));
    for (const std::string& name : CrashDumpsToDelete(names, program, keep))
        std::filesystem::remove(root / PathFromUtf8(name), error);
}

} // namespace glimra
