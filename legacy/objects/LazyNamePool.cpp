// legacy/objects/LazyNamePool.cpp
#include "legacy/objects/LazyNamePool.h"

#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"

#include <cstring>
#include <string>

namespace {

// An unread entry: the offset as an integer word (tag 0), whatever its size.
uint64_t offsetWord(uint32_t offset)
{
    // Widening before the shift keeps the top bits of a large offset. Offset 5 becomes word 40,
    // whose low three bits are zero, and get() shifts it back to 5.
    return uint64_t(offset) << 3;
}

} // namespace

LazyNamePool::LazyNamePool(const char* text, uint32_t textLength, uint32_t count)
    : m_text(text)
    , m_textLength(textLength)
    , m_count(count)
{
}

LazyNamePool* LazyNamePool::create(
    VHgc::GC* gc, const char* text, uint32_t textLength, const uint32_t* offsets, uint32_t count)
{
    // The entries occupy the extra bytes directly behind the object, where entries() finds them.
    const size_t extra = size_t(count) * sizeof(ScriptAtom);
    auto* pool = new (gc, VHgc::AllocHasPointers, extra) LazyNamePool(text, textLength, count);
    ScriptAtom* slots = pool->entries();
    for (uint32_t i = 0; i < count; ++i)
        slots[i].word = offsetWord(offsets[i]);
    return pool;
}

ScriptAtom LazyNamePool::get(CorePlayer* player, uint32_t index)
{
    if (index >= m_count)
        return ScriptAtom::undefined();
    ScriptAtom* slot = &entries()[index];
    // Any other tag means an earlier call already replaced the offset with its name.
    if (slot->tag() != kAtomTagInteger)
        return *slot;
    const uint64_t offset = slot->word >> 3;
    std::string text;
    if (offset < m_textLength)
        text.assign(m_text + offset, strnlen(m_text + offset, m_textLength - offset));
    ScriptAtom name = player->internStringForVersion(text.c_str(), player->currentQMVVersion());
    // The entry stops being a plain integer here, so the collector must be told of the store.
    VHgc::GC::getGC(this)->writeBarrier(this, &slot->word, name.word);
    return name;
}
