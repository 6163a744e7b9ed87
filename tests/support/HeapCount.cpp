#include "support/HeapCount.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Atomic because a benchmark's library may allocate on threads of its own.
std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const std::size_t held = heldBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    while (held > peak && !peakBytes.compare_exchange_weak(peak, held)) {
    }
    return block;
}

void Release(void* block) noexcept {
    if (block == nullptr)
        return;
    heldBytes -= malloc_usable_size(block);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}

namespace glimra::test {

std::size_t HeapHeldBytes() {
    return heldBytes.load();
}

std::size_t HeapPeakBytes() {
    return peakBytes.load();
}

std::size_t StartHeapPeak() {
    const std::size_t held = heldBytes.load();
    peakBytes = held;
    return held;
}

} // namespace glimra::test
