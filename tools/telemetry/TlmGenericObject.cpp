// tools/telemetry/TlmGenericObject.cpp
#include "tools/telemetry/TlmGenericObject.h"

#include "tools/telemetry/TlmInput.h"
#include "tools/telemetry/TlmOutput.h"
#include "tools/telemetry/TlmReadClass.h"

#include <cstring>

TlmObject* TlmReadClass::createInstance(TlmCodecContext* context)
{
    return m_registered ? m_registered->createInstance(context) : new TlmGenericObject(this);
}

TlmGenericObject::TlmGenericObject(TlmReadClass* traits)
    : m_traits(traits)
{
    for (int32_t i = 0; i < traits->declaredMembers(); ++i)
        m_sealed.push_back(std::make_unique<TlmValueBox>());
}

void TlmGenericObject::releaseHeld()
{
    for (auto& box : m_sealed)
        box->clear();
    for (auto& box : m_dynamicValues)
        box->clear();
}

TlmClass* TlmGenericObject::classDescriptor()
{
    return m_traits;
}

void TlmGenericObject::writeSealedMembers(TlmOutput& output)
{
    for (int32_t i = 0; i < m_traits->memberCount(); ++i)
        m_sealed[size_t(i)]->writeTo(output);
}

bool TlmGenericObject::readMember(TlmInput& input, const char* name)
{
    for (int32_t i = 0; i < m_traits->memberCount(); ++i) {
        if (std::strcmp(m_traits->memberName(i), name) == 0) {
            m_sealed[size_t(i)]->readFrom(input);
            return true;
        }
    }
    return false;
}

const char* TlmGenericObject::nextDynamicMemberName()
{
    if (size_t(++m_position) < m_dynamicNames.size())
        return m_dynamicNames[size_t(m_position)].c_str();
    m_position = -1;
    return nullptr;
}

void TlmGenericObject::writeDynamicMemberValue(TlmOutput& output)
{
    if (m_position >= 0 && size_t(m_position) < m_dynamicValues.size())
        m_dynamicValues[size_t(m_position)]->writeTo(output);
}

bool TlmGenericObject::readDynamicMember(TlmInput& input, const char* name)
{
    auto box = std::make_unique<TlmValueBox>();
    box->readFrom(input);
    m_dynamicNames.emplace_back(name);
    m_dynamicValues.push_back(std::move(box));
    return true;
}
