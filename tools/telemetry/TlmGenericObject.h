// tools/telemetry/TlmGenericObject.h
//
// TlmGenericObject: an object of a class no one registered, holding each
// member read in a box, so that it can be inspected and written again.
#pragma once

#include "tools/telemetry/TlmObject.h"
#include "tools/telemetry/TlmValueBox.h"

#include <memory>
#include <string>
#include <vector>

class TlmReadClass;

class TlmGenericObject final : public TlmObject, public TlmMemberEnumerator {
public:
    explicit TlmGenericObject(TlmReadClass* traits);
    ~TlmGenericObject() override { releaseHeld(); }
    void releaseHeld() override;

    TlmClass* classDescriptor() override;
    void writeSealedMembers(TlmOutput& output) override;
    bool readMember(TlmInput& input, const char* name) override;
    const char* nextDynamicMemberName() override;
    void writeDynamicMemberValue(TlmOutput& output) override;
    bool readDynamicMember(TlmInput& input, const char* name) override;

    const char* nextName() override { return nextDynamicMemberName(); }
    void writeValue(TlmOutput& output) override { writeDynamicMemberValue(output); }

    const TlmValueBox& sealed(size_t index) const { return *m_sealed[index]; }
    size_t sealedCount() const { return m_sealed.size(); }
    size_t dynamicCount() const { return m_dynamicNames.size(); }
    const std::string& dynamicName(size_t index) const { return m_dynamicNames[index]; }
    const TlmValueBox& dynamicValue(size_t index) const { return *m_dynamicValues[index]; }

private:
    TlmReadClass* m_traits;
    std::vector<std::unique_ptr<TlmValueBox>> m_sealed;
    std::vector<std::string> m_dynamicNames;
    std::vector<std::unique_ptr<TlmValueBox>> m_dynamicValues;
    int32_t m_position = -1;
};
