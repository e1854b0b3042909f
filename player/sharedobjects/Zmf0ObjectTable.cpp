// player/sharedobjects/Zmf0ObjectTable.cpp
#include "player/sharedobjects/Zmf0ObjectTable.h"

#include <cstring>

#include "legacy/objects/LegacyScriptObject.h"
#include "runtime/gc/GC.h"

namespace tvmplus {

Zmf0ObjectTable::Zmf0ObjectTable(VHgc::GC* gc)
    : m_gc(gc)
{
}

Zmf0ObjectTable::~Zmf0ObjectTable()
{
    releaseAll();
    m_gc->freeStackMemory(m_entries);
}

int32_t Zmf0ObjectTable::indexOf(LegacyScriptObject* object) const
{
    const AuxiliaryData* aux = object->auxiliary();
    if (!aux || aux->serialisationIndex < 0)
        return -1;
    const auto index = uint32_t(aux->serialisationIndex);
    return index < m_count && m_entries[index] == object ? int32_t(index) : -1;
}

bool Zmf0ObjectTable::add(LegacyScriptObject* object)
{
    if (m_count == kMaxEntries)
        return false;
    if (m_count == m_capacity) {
        const uint32_t capacity = m_capacity ? m_capacity * 2 : 16;
        // The new block is a root before the old one goes.
        auto* entries = static_cast<LegacyScriptObject**>(
            m_gc->allocStackMemory(size_t(capacity) * sizeof(LegacyScriptObject*)));
        if (m_count)
            std::memcpy(entries, m_entries, size_t(m_count) * sizeof(LegacyScriptObject*));
        LegacyScriptObject** old = m_entries;
        m_entries = entries;
        m_capacity = capacity;
        m_gc->freeStackMemory(old);
    }
    object->incrementRef();
    object->setSerialisationIndex(int32_t(m_count));
    m_entries[m_count++] = object;
    return true;
}

void Zmf0ObjectTable::releaseAll()
{
    // Emptied first: a release that ends an object's life never finds the
    // table in a half state.
    const uint32_t count = m_count;
    m_count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        LegacyScriptObject* object = m_entries[i];
        m_entries[i] = nullptr;
        if (object->auxiliary() && object->auxiliary()->serialisationIndex == int32_t(i))
            object->setSerialisationIndex(-1);
        object->decrementRef();
    }
}

} // namespace tvmplus
