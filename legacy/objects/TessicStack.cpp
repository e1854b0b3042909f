// legacy/objects/TessicStack.cpp
#include "legacy/objects/TessicStack.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NamedValueHolder.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"

#include <cstring>

TessicStack::TessicStack(VHgc::GC* gc)
    : m_gc(gc)
{
}

TessicStack::~TessicStack()
{
    m_gc->freeStackMemory(m_items);
}

void TessicStack::reserve(uint32_t n)
{
    const uint64_t needed = uint64_t(m_top) + n;
    if (needed <= m_capacity)
        return;
    uint64_t capacity = uint64_t(m_capacity) * 2;
    if (capacity < needed)
        capacity = needed > 128 ? needed : 128;
    if (capacity > 0x1FFFFFFF)
        VHgc::abortTooLargeAllocation();
    // The new block is a root before the old one goes, and StackMemory comes
    // zeroed; undefined is 2, so the entries past top are set.
    auto* items = static_cast<ScriptAtom*>(m_gc->allocStackMemory(size_t(capacity) * sizeof(ScriptAtom)));
    if (m_top)
        std::memcpy(items, m_items, size_t(m_top) * sizeof(ScriptAtom));
    for (uint64_t i = m_top; i < capacity; ++i)
        items[i] = ScriptAtom::undefined();
    ScriptAtom* old = m_items;
    m_items = items;
    m_capacity = uint32_t(capacity);
    m_gc->freeStackMemory(old);
}

uint32_t TessicStack::pushUndefined(uint32_t n)
{
    reserve(n);
    const uint32_t first = m_top;
    for (uint32_t i = 0; i < n; ++i)
        m_items[m_top++] = ScriptAtom::undefined();
    return first;
}

void TessicStack::setPins(bool pinned)
{
    for (uint32_t i = 0; i < m_top; ++i) {
        const ScriptAtom value = m_items[i];
        VHgc::RCObject* counted = nullptr;
        if (value.tag() == kAtomTagObject && value.word >= 8)
            counted = reinterpret_cast<LegacyScriptObject*>(uintptr_t(value.word & ~uint64_t(7)));
        else if (NamedValueHolder* holder = value.holder())
            counted = holder;
        if (counted)
            counted->setPinned(pinned);
    }
}
