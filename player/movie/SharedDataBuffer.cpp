// player/movie/SharedDataBuffer.cpp
#include "player/movie/SharedDataBuffer.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"

namespace {

// The external-memory kind of native buffers.
constexpr int kNativeBuffers = 1;

size_t accountedBytes(int32_t length)
{
    return length == SharedDataBuffer::kUnaccounted ? 0 : size_t(length);
}

} // namespace

SharedDataBuffer* SharedDataBuffer::create(const uint8_t* data, int32_t length, bool ownsData, VHgc::GC* gc)
{
    auto* buffer = new SharedDataBuffer;
    buffer->m_data = data;
    buffer->m_length = length < 0 ? 0 : length;
    buffer->m_ownsData = ownsData;
    buffer->m_collector = gc;
    // Only an owned block is reported. release() subtracts the same figure under the same two
    // conditions, so the collector's total stays balanced: 100 owned bytes add 100 here and take
    // 100 off there.
    if (ownsData && gc)
        gc->addExternalAllocation(accountedBytes(buffer->m_length), kNativeBuffers);
    return buffer;
}

void SharedDataBuffer::release(SharedDataBuffer* buffer)
{
    if (!buffer || --buffer->m_refCount > 0)
        return;
    // Dropped by hand because the delete below would destroy it only after the bytes it was made
    // from were freed.
    buffer->m_derived.reset();
    if (buffer->m_ownsData) {
        VHgc::systemFree(const_cast<uint8_t*>(buffer->m_data));
        if (buffer->m_collector)
            buffer->m_collector->removeExternalAllocation(accountedBytes(buffer->m_length), kNativeBuffers);
    }
    delete buffer;
}
