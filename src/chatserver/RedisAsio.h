#pragma once
// Runs hiredis' asynchronous context on an Asio event loop: hiredis says when it wants to read
// or write through its event hooks; we wait for the socket to become ready with Asio and call
// hiredis back. The socket stays hiredis' own: we never close it.
#include <asio.hpp>

struct redisAsyncContext;

namespace glimra {

// Fills the context's event hooks. False when the context already has an event library or its
// socket cannot be watched; the caller then frees the context.
bool AttachRedisToAsio(redisAsyncContext* context, asio::io_context& io);

} // namespace glimra
