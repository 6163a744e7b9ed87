#include "chatserver/RedisAsio.h"

#include <hiredis/async.h>
#include <memory>

namespace glimra {
namespace {

using asio::posix::stream_descriptor;

// The watch over one context's socket. Pending waits keep it alive; the context's cleanup hook
// detaches it, after which a wait that completes finds no context and ends.
class TRedisWatch : public std::enable_shared_from_this<TRedisWatch> {
public:
    TRedisWatch(asio::io_context& io, redisAsyncContext* context)
        : descriptor_(io), context_(context) {}

    bool Attach() {
        asio::error_code error;
        descriptor_.assign(context_->c.fd, error);
        if (error)
            return false;
        self_ = shared_from_this();
        context_->ev.data = this;
        context_->ev.addRead = [](void* data) { Watch(data)->Want(true, true); };
        context_->ev.delRead = [](void* data) { Watch(data)->Want(true, false); };
        context_->ev.addWrite = [](void* data) { Watch(data)->Want(false, true); };
        context_->ev.delWrite = [](void* data) { Watch(data)->Want(false, false); };
        context_->ev.cleanup = [](void* data) { Watch(data)->Detach(); };
        return true;
    }

private:
    struct TDirection {
        bool wanted = false;
        bool waiting = false;
    };

    static TRedisWatch* Watch(void* data) { return static_cast<TRedisWatch*>(data); }

    TDirection& Direction(bool reading) { return reading ? read_ : write_; }

    void Want(bool reading, bool wanted) {
        Direction(reading).wanted = wanted;
        Arm(reading);
    }

    // At most one wait per direction; a wait that is no longer wanted when it completes is
    // simply not renewed (Asio cannot cancel one direction alone).
    void Arm(bool reading) {
        TDirection& state = Direction(reading);
        if (!context_ || !state.wanted || state.waiting)
            return;
        state.waiting = true;
        descriptor_.async_wait(reading ? stream_descriptor::wait_read
                                       : stream_descriptor::wait_write,
                               [self = shared_from_this(), reading](const asio::error_code& error) {
                                   self->Direction(reading).waiting = false;
                                   if (error || !self->context_ || !self->Direction(reading).wanted)
                                       return;
                                   // Either call may free the context (and detach us).
                                   if (reading)
                                       redisAsyncHandleRead(self->context_);
                                   else
                                       redisAsyncHandleWrite(self->context_);
                                   self->Arm(reading);
                               });
    }

    // hiredis frees the context and closes its socket right after this.
    void Detach() {
        context_ = nullptr;
        // Cancels the pending waits and hands the socket back unclosed.
        (void)descriptor_.release();
        const std::shared_ptr<TRedisWatch> last = std::move(self_);
    }

    TDirection read_;
    TDirection write_;
    stream_descriptor descriptor_;
    redisAsyncContext* context_;
    // The context's reference to us, dropped when it is freed.
    std::shared_ptr<TRedisWatch> self_;
};

} // namespace

bool AttachRedisToAsio(redisAsyncContext* context, asio::io_context& io) {
    if (context->ev.data != nullptr)
        return false;
    return std::make_shared<TRedisWatch>(io, context)->Attach();
}

} // namespace glimra
