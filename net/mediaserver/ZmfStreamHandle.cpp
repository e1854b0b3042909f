// net/mediaserver/ZmfStreamHandle.cpp
#include "net/mediaserver/ZmfStreamHandle.h"

#include "runtime/gc/GC.h"

namespace tvmplus {

// Any codec and block still held are released before new collector stack memory is taken, so a
// handle can be filled again without leaking either.
void* ZmfStreamHandle::allocate(VHgc::GC* gc, size_t size)
{
    reset();
    m_gc = gc;
    m_memory = gc->allocStackMemory(size);
    return m_memory;
}

void ZmfStreamHandle::reset()
{
    Zmf0Writer* codec = m_codec;
    m_codec = nullptr;
    if (codec)
        codec->~Zmf0Writer();
    if (m_memory)
        m_gc->freeStackMemory(m_memory);
    m_memory = nullptr;
}

} // namespace tvmplus
