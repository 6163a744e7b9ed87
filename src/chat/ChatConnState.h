#pragma once
// Where one join's connection stands. It only moves forward: Connecting, then Connected or
// Closed, and from Connected to Closed; a closed connection is never opened again.
#include <cstdint>

namespace glimra {

enum class TConnState : std::uint8_t { Connecting = 0, Connected = 1, Closed = 2 };

} // namespace glimra
