// runtime/vm/exec/InlineCache.cpp
#include "runtime/vm/exec/InlineCache.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/exec/ResolvedSignature.h"

namespace tvmplus {

InlineCaches* InlineCaches::create(VHgc::GC* gc, int32_t codeLength)
{
    uint32_t entries = 4;
    // Doubling from 4 keeps the size a power of two, so entries - 1 works as the index mask: 100
    // bytes want 51 entries and get 64. A body of 2000 bytes wants 1001 but stops at 512, so sites
    // far apart can share an entry.
    const uint32_t wanted = codeLength > 0 ? uint32_t(codeLength) / 2 + 1 : 0;
    while (entries < wanted && entries < kMaxEntries)
        entries *= 2;
    // Not scanned: the entries hold addresses without keeping them alive.
    return new (gc, VHgc::AllocZero, size_t(entries - 1) * sizeof(SiteCacheEntry)) InlineCaches(entries - 1);
}

InlineCaches* inlineCachesOf(ResolvedSignature* s)
{
    if (InlineCaches* caches = s->inlineCaches())
        return caches;
    InlineCaches* caches = InlineCaches::create(VHgc::GC::getGC(s), s->codeLength());
    s->setInlineCaches(caches);
    return caches;
}

} // namespace tvmplus
