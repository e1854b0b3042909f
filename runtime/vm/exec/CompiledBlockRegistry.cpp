// runtime/vm/exec/CompiledBlockRegistry.cpp
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include <atomic>
#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/platform/SpinLock.h"

namespace tvmplus {

namespace {

// Guards the pool lists of every descriptor. Held only for a scan or an
// edit of one list, never across an allocation of the collector.
SpinLock g_poolListsLock;

std::atomic<const CompiledBlockTable*> g_compiledBlockTable { nullptr };

} // namespace

void installCompiledBlockTable(const CompiledBlockTable* table)
{
    g_compiledBlockTable.store(table, std::memory_order_release);
}

const CompiledBlockTable* installedCompiledBlockTable()
{
    return g_compiledBlockTable.load(std::memory_order_acquire);
}

CompiledBlockDescriptor* findCompiledBlock(const uint8_t* digest)
{
    const CompiledBlockTable* table = installedCompiledBlockTable();
    if (!table)
        return nullptr;
    for (uint32_t i = 0; i < table->count; ++i) {
        CompiledBlockDescriptor* d = table->descriptors[i];
        if (std::memcmp(d->digest, digest, CompiledBlockDescriptor::kDigestSize) == 0)
            return d;
    }
    return nullptr;
}

PoolObject* findCompiledBlockPool(CompiledBlockDescriptor* descriptor, const TvmCore* core)
{
    SpinLockHolder hold(g_poolListsLock);
    for (CompiledBlockPool* p = descriptor->poolsBegin; p != descriptor->poolsEnd; ++p)
        if (p->core == core)
            return p->pool;
    return nullptr;
}

void addCompiledBlockPool(CompiledBlockDescriptor* descriptor, PoolObject* pool, TvmCore* core)
{
    // Memory is allocated and freed outside the lock: an allocation may ask
    // the heap's listeners for memory, and what they free may be pools that
    // leave their lists.
    CompiledBlockPool* spare = nullptr;
    size_t spareCapacity = 0;
    for (;;) {
        {
            SpinLockHolder hold(g_poolListsLock);
            const size_t used = size_t(descriptor->poolsEnd - descriptor->poolsBegin);
            if (descriptor->poolsEnd != descriptor->poolsCapacity) {
                *descriptor->poolsEnd++ = { pool, core };
                break;
            }
            if (spareCapacity > used) {
                if (used)
                    std::memcpy(spare, descriptor->poolsBegin, used * sizeof(CompiledBlockPool));
                CompiledBlockPool* old = descriptor->poolsBegin;
                descriptor->poolsBegin = spare;
                descriptor->poolsEnd = spare + used;
                descriptor->poolsCapacity = spare + spareCapacity;
                *descriptor->poolsEnd++ = { pool, core };
                spare = old;
                break;
            }
            spareCapacity = used ? used * 2 : 4;
        }
        if (spareCapacity > (size_t(1) << 28))
            VHgc::abortTooLargeAllocation();
        if (spare)
            VHgc::systemFree(spare);
        spare = static_cast<CompiledBlockPool*>(VHgc::systemAlloc(spareCapacity * sizeof(CompiledBlockPool)));
    }
    if (spare)
        VHgc::systemFree(spare);
}

void removeCompiledBlockPool(CompiledBlockDescriptor* descriptor, const PoolObject* pool)
{
    CompiledBlockPool* released = nullptr;
    g_poolListsLock.lock();
    for (CompiledBlockPool* p = descriptor->poolsBegin; p != descriptor->poolsEnd; ++p) {
        if (p->pool == pool) {
            *p = *--descriptor->poolsEnd; // order carries no meaning
            break;
        }
    }
    if (descriptor->poolsBegin == descriptor->poolsEnd) {
        // The last pool is gone: the descriptor is back to its image state,
        // so no memory outlives the cores that used it.
        released = descriptor->poolsBegin;
        descriptor->poolsBegin = descriptor->poolsEnd = descriptor->poolsCapacity = nullptr;
    }
    g_poolListsLock.unlock(); // nothing above can throw
    if (released)
        VHgc::systemFree(released);
}

} // namespace tvmplus
