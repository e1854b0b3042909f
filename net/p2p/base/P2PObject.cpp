// net/p2p/base/P2PObject.cpp
#include "net/p2p/base/P2PObject.h"

#include "runtime/gc/FixedMalloc.h"

#include <cstdlib>

namespace p2p {

namespace {

// An unbalanced release may keep counting down; it wraps rather than
// overflow a signed integer.
int32_t decremented(int32_t count)
{
    return int32_t(uint32_t(count) - 1u);
}

} // namespace

void* P2PObject::operator new(size_t size)
{
    void* memory = VHgc::libraryMallocHook(size);
    // An operator new that may throw must not return null, as the constructor would then run on
    // it.
    if (!memory)
        abort();
    return memory;
}

void P2PObject::operator delete(void* memory)
{
    VHgc::libraryFreeHook(memory);
}

P2PObject* P2PObject::release()
{
    // The old count is kept in a local because the member is gone once the object is deleted.
    const int32_t count = m_count;
    m_count = decremented(count);
    if (count >= 2)
        return this;
    if (count == 1)
        delete this;
    return nullptr;
}

P2PObject* p2pRetain(P2PObject* object)
{
    if (object)
        object->retain();
    return object;
}

P2PObject* p2pRelease(P2PObject* object)
{
    if (!object)
        return nullptr;
    // Unlike the member release, a count of 0 here becomes -1 and the object is still answered,
    // not null.
    object->m_count = decremented(object->m_count);
    if (object->m_count == 0) {
        delete object;
        return nullptr;
    }
    return object;
}

void* p2pRetainItem(void* item)
{
    // The cast adjusts nothing, so an item must have been stored as a P2PObject pointer, not as a
    // pointer to another base.
    return p2pRetain(static_cast<P2PObject*>(item));
}

void* p2pReleaseItem(void* item)
{
    return p2pRelease(static_cast<P2PObject*>(item));
}

void* p2pIdentityItem(void* item)
{
    return item;
}

} // namespace p2p
