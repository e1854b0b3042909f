// runtime/vm/core/StringBuffer.cpp
#include "runtime/vm/core/StringBuffer.h"

#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

StringBuffer::~StringBuffer()
{
    m_gc->freeObject(m_buffer);
    m_buffer = nullptr;
    m_length = 0;
}

void StringBuffer::writeCString(const char* text)
{
    write(text, std::strlen(text));
}

void StringBuffer::write(const char* bytes, size_t n)
{
    const uint64_t length = m_length;
    if (n > uint64_t(INT32_MAX) - length) // invariant 2
        VHgc::abortTooLargeAllocation();
    // The buffer stays while its block is larger than 2L + n bytes, so a
    // text that keeps growing is copied O(log n) times.
    const uint64_t needed = 2 * length + n;
    if (!m_buffer || VHgc::GC::size(m_buffer) <= needed)
        grow(needed);
    if (n)
        std::memcpy(m_buffer + length, bytes, n);
    m_length = uint32_t(length + n);
    m_buffer[m_length] = 0;
}

void StringBuffer::grow(uint64_t needed)
{
    // needed < 3 * 2^31, so the size stays far inside 64 bits; the collector
    // stops sizes of 2^32 and more itself.
    char* fresh = static_cast<char*>(m_gc->alloc(size_t(2 * needed + 2), 0));
    if (m_buffer) {
        std::memcpy(fresh, m_buffer, m_length);
        m_gc->freeObject(m_buffer);
    }
    // A StringBuffer inside a collected object stores through the barrier of
    // that object, so that incremental marking sees the new buffer; one on
    // the stack or in host memory needs none.
    if (void* owner = m_gc->findObjectBeginning(this))
        storeField(m_gc, owner, &m_buffer, fresh);
    else
        m_buffer = fresh;
}

} // namespace tvmplus
