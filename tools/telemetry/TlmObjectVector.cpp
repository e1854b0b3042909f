// tools/telemetry/TlmObjectVector.cpp
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmValues.h"

TlmObjectVector::TlmObjectVector(uint32_t length, bool fixed, TlmCodecContext* context)
    : fixed(fixed)
    , m_context(context)
{
    m_elements.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        auto* element = new TlmValueList(context, false);
        element->retain();
        m_elements.push_back(element);
    }
}

TlmObjectVector::~TlmObjectVector()
{
    for (TlmValueList* element : m_elements)
        element->release();
    if (m_scratch)
        m_scratch->release();
}

void TlmObjectVector::releaseHeld()
{
    // The elements stay (emptied): an access by index still reaches one.
    for (TlmValueList* element : m_elements)
        element->releaseHeld();
    if (m_scratch)
        m_scratch->releaseHeld();
}

TlmValueList& TlmObjectVector::at(uint32_t index)
{
    if (index < m_elements.size())
        return *m_elements[index];
    if (!m_scratch) {
        m_scratch = new TlmValueList(m_context, false);
        m_scratch->retain();
    }
    return *m_scratch;
}
