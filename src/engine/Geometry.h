#pragma once
// Screen positions as the logic sees them, free of any Win32 type.

namespace glimra {

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

} // namespace glimra
