// tools/telemetry/TlmReadRefs.cpp
#include "tools/telemetry/TlmReadRefs.h"

#include "tools/telemetry/TlmReadClass.h"
#include "tools/telemetry/TlmValue.h"

TlmReadRefs::~TlmReadRefs()
{
    clearAll();
}

void TlmReadRefs::addTraits(TlmReadClass* traits)
{
    m_traits.emplace_back(traits);
}

void TlmReadRefs::addObject(TlmValue* value)
{
    value->retain();
    m_objects.push_back(value);
}

TlmReadClass* TlmReadRefs::getTraits(uint32_t index) const
{
    return index < m_traits.size() ? m_traits[index].get() : nullptr;
}

void TlmReadRefs::mark()
{
    m_markStrings = m_strings.size();
    m_markTraits = m_traits.size();
    m_markObjects = m_objects.size();
}

void TlmReadRefs::rollback()
{
    if (m_strings.size() > m_markStrings)
        m_strings.resize(m_markStrings);
    if (m_traits.size() > m_markTraits)
        m_traits.resize(m_markTraits);
    while (m_objects.size() > m_markObjects) {
        TlmValue* value = m_objects.back();
        m_objects.pop_back();
        value->release();
    }
}

void TlmReadRefs::clearObjects()
{
    std::vector<TlmValue*> held;
    held.swap(m_objects);
    for (TlmValue* value : held)
        value->release();
    if (m_markObjects > 0)
        m_markObjects = 0;
}

void TlmReadRefs::clearTraits()
{
    m_traits.clear();
    m_markTraits = 0;
}

void TlmReadRefs::clearAll()
{
    clearStrings();
    m_markStrings = 0;
    clearObjects();
    clearTraits();
}

uint32_t TlmReadRefs::sizeEstimate() const
{
    return uint32_t(m_strings.capacity() * sizeof(std::string) + m_traits.capacity() * sizeof(void*)
               + m_objects.capacity() * sizeof(void*))
        + 168;
}
