// tools/telemetry/TlmValueList.cpp
#include "tools/telemetry/TlmValueList.h"

#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmObject.h"
#include "tools/telemetry/TlmOutput.h"

TlmValueList::TlmValueList(TlmCodecContext* context, bool isArray)
    : m_context(&m_writeRefs, &m_readRefs, context ? context->registry : nullptr,
        context ? context->dictionaryFactory : nullptr)
    , m_dense(std::make_unique<TlmMemoryStream>(&m_context))
    , m_named(std::make_unique<TlmMemoryStream>(&m_context))
    , m_isArray(isArray)
{
}

TlmValueList::~TlmValueList()
{
    releaseHeld();
}

void TlmValueList::releaseHeld()
{
    m_writeRefs.clearObjects();
    m_readRefs.clearAll();
}

TlmOutput& TlmValueList::dense()
{
    return *m_dense;
}

TlmOutput& TlmValueList::named()
{
    return *m_named;
}

int32_t TlmValueList::denseCount() const
{
    return static_cast<const TlmOutput&>(*m_dense).count;
}

void TlmValueList::appendNamedMembers(TlmMemberEnumerator& members)
{
    while (const char* name = members.nextName()) {
        m_named->writeString(name);
        members.writeValue(*m_named);
    }
}

const char* TlmValueList::nextNamedKey()
{
    m_named->clearError();
    if (m_named->available() == 0) {
        m_named->setReadPosition(0);
        m_key.reset();
        return nullptr;
    }
    m_key = m_named->readString();
    if (!m_key) {
        // Only keys are written there as strings: anything else ends it.
        m_named->setReadPosition(0);
        return nullptr;
    }
    return m_key->c_str();
}

void TlmValueList::copyNamedValueTo(TlmOutput& output)
{
    m_named->copyValues(output, 1);
}

void TlmValueList::writeNamedTo(TlmOutput& output)
{
    if (m_named->length() == 0)
        return;
    m_named->setReadPosition(0);
    while (const char* key = nextNamedKey()) {
        output.writeStringBody(key);
        copyNamedValueTo(output);
    }
}

void TlmValueList::copyDenseTo(TlmOutput& output, uint32_t n)
{
    m_dense->clearError();
    m_dense->setReadPosition(0);
    m_dense->copyValues(output, n);
}
