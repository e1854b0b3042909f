// tools/telemetry/TlmLinkedWriteRefs.cpp
#include "tools/telemetry/TlmLinkedWriteRefs.h"

#include "tools/telemetry/TlmReadRefs.h"
#include "tools/telemetry/TlmValue.h"

void TlmLinkedWriteRefs::addString(const char* text, size_t length)
{
    TlmWriteRefs::addString(text, length);
    m_attached.addString(text, length);
}

void TlmLinkedWriteRefs::addObject(TlmValue* value)
{
    value->retain();
    TlmWriteRefs::addObject(value);
    m_attached.addObject(value);
}

int32_t TlmLinkedWriteRefs::findString(const char* text, size_t length)
{
    int32_t index = TlmWriteRefs::findString(text, length);
    if (index >= 0)
        return index;
    index = m_stringCount;
    addString(text, length);
    return index;
}

int32_t TlmLinkedWriteRefs::findObject(TlmValue* value)
{
    int32_t index = TlmWriteRefs::findObject(value);
    if (index >= 0)
        return index;
    index = m_objectCount;
    addObject(value);
    return index;
}

void TlmLinkedWriteRefs::clearObjects()
{
    for (auto& [value, index] : m_objects)
        const_cast<TlmValue*>(value)->release();
    TlmWriteRefs::clearObjects();
}
