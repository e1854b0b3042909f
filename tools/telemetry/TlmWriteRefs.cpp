// tools/telemetry/TlmWriteRefs.cpp
#include "tools/telemetry/TlmWriteRefs.h"

void TlmWriteRefs::addString(const char* text, size_t length)
{
    m_strings.emplace(std::string(text, length), m_stringCount++);
}

void TlmWriteRefs::addTraits(const TlmClass* cls)
{
    m_traits.emplace(cls, m_traitsCount++);
}

void TlmWriteRefs::addObject(TlmValue* value)
{
    m_objects.emplace(value, m_objectCount++);
}

int32_t TlmWriteRefs::findString(const char* text, size_t length)
{
    auto it = m_strings.find(std::string(text, length));
    return it == m_strings.end() ? -1 : it->second;
}

int32_t TlmWriteRefs::findTraits(const TlmClass* cls) const
{
    auto it = m_traits.find(cls);
    return it == m_traits.end() ? -1 : it->second;
}

int32_t TlmWriteRefs::findObject(TlmValue* value)
{
    auto it = m_objects.find(value);
    return it == m_objects.end() ? -1 : it->second;
}

void TlmWriteRefs::clearStrings()
{
    m_strings.clear();
    m_stringCount = 0;
}

void TlmWriteRefs::clearTraits()
{
    m_traits.clear();
    m_traitsCount = 0;
}

void TlmWriteRefs::clearObjects()
{
    m_objects.clear();
    m_objectCount = 0;
}

void TlmWriteRefs::clearAll()
{
    clearStrings();
    clearObjects();
    clearTraits();
}

uint32_t TlmWriteRefs::buckets(size_t entries)
{
    uint32_t n = 128;
    while (entries > n)
        n *= 2;
    return n;
}

uint32_t TlmWriteRefs::sizeEstimate() const
{
    return 8 * (buckets(m_strings.size()) + buckets(m_traits.size()) + buckets(m_objects.size())) + 168;
}
