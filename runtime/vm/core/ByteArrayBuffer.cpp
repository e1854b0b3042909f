// runtime/vm/core/ByteArrayBuffer.cpp
#include "runtime/vm/core/ByteArrayBuffer.h"

#include <new>

#include "runtime/gc/FixedMalloc.h"

namespace tvmplus {

// Manages the life of a storage record in FixedMalloc memory: create constructs it in place with
// one reference, and release runs the destructor by hand and frees the block once the last
// reference goes.
ByteArrayBuffer* ByteArrayBuffer::create()
{
    // FixedMalloc never answers null here: failure is the out-of-memory abort.
    void* memory = VHgc::FixedMalloc::instance()->alloc(sizeof(ByteArrayBuffer));
    return new (memory) ByteArrayBuffer();
}

ByteArrayBuffer::~ByteArrayBuffer()
{
    if (!copyOnWrite())
        VHgc::FixedMalloc::instance()->free(array());
    set(nullptr, 0, 0, false);
}

void ByteArrayBuffer::release()
{
    // fetch_sub answers the count before the drop: a 2 means another holder remains, a 1 that this
    // caller must destroy the record.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~ByteArrayBuffer();
    VHgc::FixedMalloc::instance()->free(this);
}

uint32_t ByteArrayBuffer::sharedLength() const
{
    // Without the lock a reader could pair a new length with the old check and stop the process.
    SpinLockHolder hold(m_lengthLock);
    return checked(m_length, m_lengthCheck);
}

void ByteArrayBuffer::set(uint8_t* array, uint32_t capacity, uint32_t length, bool copyOnWrite)
{
    const uint32_t cookie = listLengthCookie();
    m_array = array;
    m_arrayCheck = pointerCheck(array);
    m_capacity = capacity;
    m_capacityCheck = capacity ^ cookie;
    m_copyOnWrite = copyOnWrite ? -1 : 0;
    m_copyOnWriteCheck = uint32_t(m_copyOnWrite) ^ cookie;
    setLength(length);
}

} // namespace tvmplus
