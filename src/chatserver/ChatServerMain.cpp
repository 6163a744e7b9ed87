// glimra-chat-server: the room the mini chat connects to. See README, "The chat server".
#include <asio.hpp>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "chatserver/ChatServer.h"
#include "chatserver/RoomBridge.h"
#include "chatserver/ServerOptions.h"
#ifdef GLIMRA_CHAT_REDIS
#include "chatserver/RedisBridge.h"
#endif

namespace {

void LogLine(const std::string& line) {
    std::cerr << line << std::endl;
}

std::unique_ptr<glimra::TRoomBridge> MakeBridge(asio::io_context& io,
                                                const glimra::TServerOptions& options) {
    if (!options.redis)
        return std::make_unique<glimra::TLocalRoom>();
#ifdef GLIMRA_CHAT_REDIS
    glimra::TRedisSettings settings;
    settings.address = *options.redis;
    settings.countExpiry = options.countExpiry;
    settings.timeout = options.redisTimeout;
    // One replay after an outage may fill at most a quarter of a client's send queue, counted in
    // bytes of lines and colours: with maxQueuedBytes at 65536 the replay stops at 16384.
    settings.maxReplayBytes = options.limits.maxQueuedBytes / 4;
    return std::make_unique<glimra::TRedisBridge>(io, std::move(settings), LogLine);
#else
    (void)io;
    throw glimra::TOptionError("--redis is not supported by this build");
#endif
}

int Run(const glimra::TServerOptions& options) {
    // The hint of 1 tells Asio that a single thread runs this loop.
    asio::io_context io(1);
    // Declared between io and server on purpose: destruction runs backwards, so the server goes
    // before the bridge it refers to, and the bridge before the loop its timers belong to.
    const std::unique_ptr<glimra::TRoomBridge> bridge = MakeBridge(io, options);
    glimra::TChatServer server(io, options, *bridge, LogLine);
    server.Start();
    const asio::ip::tcp::endpoint endpoint = server.LocalEndpoint();
    LogLine("listening on " + endpoint.address().to_string() + ":" +
            std::to_string(endpoint.port()));

    // The pending wait is used up by the first signal and not renewed, so it does not keep the
    // loop alive after Stop.
    asio::signal_set signals(io, SIGINT, SIGTERM);
    // Closing every socket, timer and Redis connection lets the loop run dry.
    signals.async_wait([&](const asio::error_code& error, int) {
        if (error)
            return;
        LogLine("stopping");
        server.Stop();
    });
    io.run();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const glimra::TServerOptions options =
            glimra::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << glimra::ServerUsage();
            return 0;
        }
        return Run(options);
    } catch (const glimra::TOptionError& error) {
        // Handlers are tried in order, so bad options, including --redis in a build without it,
        // end with the usage and code 2; other failures, such as an unusable address, end with 1.
        std::cerr << error.what() << "\n" << glimra::ServerUsage();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
}
