// legacy/objects/RegisteredClassTable.cpp
#include "legacy/objects/RegisteredClassTable.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"

// Maps symbol names to counted class objects and keeps each class's registered name in step with
// its entry. set unregisters the old class before it adds a new one, and the destructor gives back
// the references that remain. The root covers the table's own bytes, through which the collector
// reaches the entry array.
RegisteredClassTable::RegisteredClassTable(VHgc::GC* gc)
    : m_table(gc, 16)
    , m_root(gc, &m_table, sizeof(m_table))
{
}

RegisteredClassTable::~RegisteredClassTable()
{
    ScriptAtomHashEntry* entries = m_table.entries();
    for (uint32_t i = 0; i < m_table.capacity(); ++i) {
        // Empty and deleted marks are the lowest key values, so one comparison skips both before
        // the value is used.
        if (entries[i].key <= ScriptAtomHashTable::kDeletedKey)
            continue;
        auto* classObject = static_cast<LegacyScriptObject*>(entries[i].value);
        classObject->setRegisteredName(nullptr);
        releaseObject(classObject);
    }
}

bool RegisteredClassTable::set(
    ScriptAtom name, const char* text, LegacyScriptObject* classObject, bool caseSensitive)
{
    if (LegacyScriptObject* old = find(name, caseSensitive)) {
        m_table.remove(name, caseSensitive);
        old->setRegisteredName(nullptr);
        releaseObject(old);
    }
    // A null class only unregisters the name, which is already done here.
    if (!classObject)
        return true;
    retainObject(classObject);
    m_table.add(name, classObject, caseSensitive);
    classObject->setRegisteredName(text);
    return true;
}

LegacyScriptObject* RegisteredClassTable::find(ScriptAtom name, bool caseSensitive) const
{
    void* value = nullptr;
    return m_table.get(name, &value, caseSensitive) ? static_cast<LegacyScriptObject*>(value) : nullptr;
}
