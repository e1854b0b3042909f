// render/bitmap/cache/BitmapCache.cpp
#include "render/bitmap/cache/BitmapCache.h"

#include "platform/ios/ProcessorCount.h"
#include "render/bitmap/cache/RawLockHold.h"
#include "runtime/gc/MemoryListenerReports.h"

#include <iterator>

namespace {

// Threads items onto a doubly linked list through their own pointers and keeps the byte sums and
// counts per kind. The item methods forward to the owning cache, where add and remove change the
// totals and report to the memory listener, while touch changes only place and stamp. Both purges
// run purgeWalk from the tail; an item may unlink itself while being purged, so the walk continues
// from m_cursor, which unlink and touch keep off the item they move.
int32_t accountedKind(int32_t kind)
{
    // Slot 0 holds the sum of all kinds, so an item filed there would be counted twice. 0, -1 and
    // 19 all become 13; 18 stays.
    return kind >= 1 && kind < BitmapCache::kKinds ? kind : 13;
}

// The memory-metric names of kinds 0 to 17; later kinds have none.
constexpr const char* kMetricNames[] = { "", ".mem.bitmap.image", ".mem.bitmap.image", ".mem.bitmap.data",
    ".mem.bitmap.image", ".mem.bitmap.filter", ".mem.bitmap.filter", "", "", "", ".mem.bitmap.filter",
    ".mem.bitmap.display", ".mem.bitmap.cache", "", "", ".mem.script", "", ".mem.bitmap.source" };

} // namespace

BitmapCacheItem::BitmapCacheItem(int32_t kind, BitmapCache* cache)
    : m_kind(accountedKind(kind))
    , m_owner(cache)
{
}

BitmapCacheItem::~BitmapCacheItem()
{
    // By now the derived part is gone and byteSize can't be called; remove manages with the size
    // recorded by add.
    if (m_listed)
        m_owner->remove(this);
}

void BitmapCacheItem::addToCache()
{
    if (m_owner)
        m_owner->add(this);
}

void BitmapCacheItem::removeFromCache()
{
    if (m_listed)
        m_owner->remove(this);
}

void BitmapCacheItem::addToCache(BitmapCache* cache)
{
    setOwner(cache);
    addToCache();
}

void BitmapCacheItem::setOwner(BitmapCache* cache)
{
    if (cache == m_owner)
        return;
    // This must come before the owner changes: remove ignores an item whose owner is another
    // cache, so the item would stay linked in the old list.
    removeFromCache();
    m_owner = cache;
}

void BitmapCacheItem::touch()
{
    if (m_owner)
        m_owner->touch(this);
}

BitmapCache::BitmapCache()
    : m_processors(::processorCount())
{
}

BitmapCache::~BitmapCache()
{
    // unlink clears m_listed, so an item destroyed after the cache does not call back into it.
    // Nothing is reported to the listener here.
    while (m_head)
        unlink(m_head);
    m_lock.destroy();
}

const char* BitmapCache::kindMetricName(int32_t kind)
{
    return kind >= 0 && size_t(kind) < std::size(kMetricNames) ? kMetricNames[kind] : "";
}

void BitmapCache::link(BitmapCacheItem* item)
{
    item->m_owner = this;
    item->m_listed = true;
    item->m_previous = nullptr;
    item->m_next = m_head;
    if (m_head)
        m_head->m_previous = item;
    else
        m_tail = item;
    m_head = item;
}

void BitmapCache::unlink(BitmapCacheItem* item)
{
    // A walk waiting at this item is moved on towards the head before the item's links are
    // cleared.
    if (m_cursor == item)
        m_cursor = item->m_previous;
    if (item->m_previous)
        item->m_previous->m_next = item->m_next;
    else
        m_head = item->m_next;
    if (item->m_next)
        item->m_next->m_previous = item->m_previous;
    else
        m_tail = item->m_previous;
    // Uses the kind and size recorded by add, since the buffer may have changed or been freed
    // since then.
    const int32_t kind = item->m_kind;
    m_bytes[0] -= item->m_accounted;
    m_bytes[kind] -= item->m_accounted;
    --m_items[kind];
    item->m_listed = false;
    item->m_previous = nullptr;
    item->m_next = nullptr;
    item->m_accounted = 0;
}

void BitmapCache::add(BitmapCacheItem* item)
{
    if (!item)
        return;
    // 1. A listed item is re-inserted: the move is neither a free nor a new
    // allocation to the listener.
    if (item->m_listed) {
        // For an item on this list the flag silences both the report in remove and the one at the
        // end of add, which then lowers it.
        m_suppressReport = true;
        item->m_owner->remove(item);
    }
    // 2., 3. Link the item in and stamp it with this frame.
    link(item);
    item->m_stamp = m_frame;
    // 4. The kind the item reports now decides where it counts.
    const uint64_t size = item->byteSize();
    item->m_kind = accountedKind(item->kind());
    // An item counted at 100 bytes that now holds 60 had 100 taken off by remove and gets 60 added
    // here.
    item->m_accounted = size;
    m_bytes[0] += size;
    m_bytes[item->m_kind] += size;
    ++m_items[item->m_kind];
    // 5., 6. Report the allocation, unless it was a move.
    if (!m_suppressReport)
        VHgc::reportAllocation(item, size_t(size));
    m_suppressReport = false;
}

void BitmapCache::remove(BitmapCacheItem* item)
{
    // An item not on this list changes nothing.
    if (!item || !item->m_listed || item->m_owner != this)
        return;
    // Read first, because unlink sets the recorded size to 0.
    const uint64_t size = item->m_accounted;
    unlink(item);
    if (!m_suppressReport)
        VHgc::reportDeallocation(item, size_t(size));
}

void BitmapCache::touch(BitmapCacheItem* item)
{
    if (!item)
        return;
    // An item without a previous one is already the head, so it only gets the new stamp.
    if (item->m_listed && item->m_owner == this && item->m_previous) {
        // Unlinking keeps the item's counted size; only its place changes.
        BitmapCacheItem* previous = item->m_previous;
        previous->m_next = item->m_next;
        if (item->m_next)
            item->m_next->m_previous = previous;
        else
            m_tail = previous;
        if (m_cursor == item)
            m_cursor = previous;
        item->m_previous = nullptr;
        item->m_next = m_head;
        m_head->m_previous = item;
        m_head = item;
    }
    item->m_stamp = m_frame;
}

void BitmapCache::nextFrame()
{
    ++m_frame;
    // After the wrap old stamps are larger than the frame number and would look new, so age can't
    // be judged.
    if (m_frame == 0) {
        purgeOlderThan(kPurgeAll);
        return;
    }
    // The tail has the oldest stamp, so one comparison is enough. At frame 1000 with a maximum age
    // of 300, a tail stamped 699 starts a purge of stamps below 700; one stamped 700 stays.
    if (m_tail && m_frame - m_tail->m_stamp > m_maxAge)
        purgeOlderThan(m_frame - m_maxAge);
}

uint64_t BitmapCache::purgeWalk(uint32_t limit, bool byAge, uint64_t amount)
{
    uint64_t purged = 0;
    BitmapCacheItem* item = m_tail;
    // By age the walk may stop at the first item not below the limit, since add and touch put the
    // newest stamp at the head. By amount, items of 60 and 80 bytes both go for a request of 100.
    while (item && (byAge ? item->m_stamp < limit : purged < amount)) {
        m_cursor = item->m_previous;
        if (item->canPurge()) {
            // The size is added before the purge, which may free the buffer and take the item off
            // the list.
            purged += item->byteSize();
            item->purge();
        }
        item = m_cursor;
    }
    m_cursor = nullptr;
    return purged;
}

uint64_t BitmapCache::purgeOlderThan(uint32_t limit)
{
    RawLockHold hold(m_lock);
    // The limit of "everything" also takes the items stamped in frame
    // 0xFFFFFFFF, which no 32-bit limit is above.
    if (limit == kPurgeAll)
        return purgeWalk(0, false, UINT64_MAX);
    return purgeWalk(limit, true, 0);
}

uint64_t BitmapCache::purgeBytes(uint64_t amount)
{
    return purgeWalk(0, false, amount);
}

uint64_t BitmapCache::totalSize(int32_t kind) const
{
    return kind >= 0 && kind < kKinds ? m_bytes[kind] : 0;
}

int32_t BitmapCache::count(int32_t kind) const
{
    return kind > 0 && kind < kKinds ? m_items[kind] : 0;
}

bool BitmapCache::checkTotals() const
{
    uint64_t bytes[kKinds] = {};
    int32_t items[kKinds] = {};
    const BitmapCacheItem* previous = nullptr;
    for (const BitmapCacheItem* item = m_head; item; item = item->m_next) {
        if (!item->m_listed || item->m_owner != this || item->m_previous != previous)
            return false;
        // Sums the recorded sizes and not byteSize, which may change while an item is listed.
        bytes[0] += item->m_accounted;
        bytes[item->m_kind] += item->m_accounted;
        ++items[item->m_kind];
        previous = item;
    }
    if (previous != m_tail)
        return false;
    for (int32_t k = 0; k < kKinds; ++k)
        if (bytes[k] != m_bytes[k] || items[k] != m_items[k])
            return false;
    return true;
}
