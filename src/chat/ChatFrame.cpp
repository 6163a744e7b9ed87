/*
 * Builds outgoing chat frames and checks the header of incoming ones, keeping no state between
 * calls. BuildCommandPayload joins the fields and BuildFrame prefixes marker and length;
 * ParseHeader looks at the header alone, so the caller must see that the payload has arrived.
 */
#include "chat/ChatFrame.h"

#include <optional>

#include "common/Text.h"

namespace glimra {

std::string MakeLengthField(std::size_t count) {
    std::string digits = std::to_string(count);
    // 42 becomes "00000042"; without this test the unsigned subtraction would wrap for longer
    // numbers.
    if (digits.size() < 8)
        digits.insert(0, 8 - digits.size(), '0');
    return digits;
}

std::string BuildFrame(std::string_view payload) {
    std::string frame;
    frame.reserve(kFrameHeaderSize + payload.size());
    frame.append(kFrameMarker);
    frame.append(MakeLengthField(payload.size()));
    frame.append(payload);
    return frame;
}

std::string JoinFields(const std::vector<std::string_view>& fields) {
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            joined.push_back(kFieldSeparator);
        joined.append(fields[i]);
    }
    return joined;
}

std::string BuildCommandPayload(std::string_view localAddress, std::string_view token,
                                std::string_view data) {
    // Separators inside data pass through unescaped, so its arguments become fields of their own.
    return JoinFields({"A", "S", localAddress, token, kHeaderNullAddress, data});
}

bool ParseHeader(std::string_view buffer, std::size_t& length) {
    if (buffer.size() < kFrameHeaderSize || buffer.substr(0, kFrameMarker.size()) != kFrameMarker)
        return false;
    const std::optional<int> value = TryStrToInt(buffer.substr(kFrameMarker.size(), 8));
    if (!value || *value < 0 || static_cast<std::size_t>(*value) > kMaxFramePayload)
        return false;
    // Written only on success; a refused header leaves the caller's value alone.
    length = static_cast<std::size_t>(*value);
    return true;
}

} // namespace glimra
