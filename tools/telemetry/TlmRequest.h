// tools/telemetry/TlmRequest.h
//
// TlmRequest: a ".request" from the profiling host, {method, params, id}
// in any order. An "id" of null asks for no reply; any other id must be a
// number, else the request is malformed.
#pragma once

#include "tools/telemetry/TlmObject.h"

#include <optional>
#include <string>

class TlmValueList;

class TlmRequest final : public TlmObject {
public:
    ~TlmRequest() override;
    void releaseHeld() override;

    TlmClass* classDescriptor() override;
    void writeSealedMembers(TlmOutput& output) override;
    bool readMember(TlmInput& input, const char* name) override;

    const char* method() const { return m_method ? m_method->c_str() : nullptr; }
    TlmValueList* params() const { return m_params; }
    int32_t id() const { return m_id; }
    bool hasId() const { return m_hasId; }

    // The class the stream registers, whose instances these are.
    static TlmClass& requestClass();

private:
    std::optional<std::string> m_method;
    TlmValueList* m_params = nullptr;
    int32_t m_id = -1;
    bool m_hasId = false;
};
