// tools/telemetry/TlmRequest.cpp
#include "tools/telemetry/TlmRequest.h"

#include "tools/telemetry/TlmInput.h"
#include "tools/telemetry/TlmOutput.h"
#include "tools/telemetry/TlmValueList.h"

#include <cstring>

namespace {

class RequestClass final : public TlmStaticClass {
public:
    RequestClass()
        : TlmStaticClass(".request", { "method", "params", "id" })
    {
    }
    TlmObject* createInstance(TlmCodecContext*) override { return new TlmRequest; }
};

} // namespace

TlmClass& TlmRequest::requestClass()
{
    static RequestClass cls;
    return cls;
}

TlmRequest::~TlmRequest()
{
    releaseHeld();
}

void TlmRequest::releaseHeld()
{
    if (m_params)
        m_params->release();
    m_params = nullptr;
}

TlmClass* TlmRequest::classDescriptor()
{
    return &requestClass();
}

void TlmRequest::writeSealedMembers(TlmOutput& output)
{
    output.writeString(method());
    output.writeValueList(m_params);
    if (m_hasId)
        output.writeInt(m_id);
    else
        output.writeString(nullptr);
}

bool TlmRequest::readMember(TlmInput& input, const char* name)
{
    if (std::strcmp(name, "method") == 0) {
        m_method = input.readString();
        return true;
    }
    if (std::strcmp(name, "params") == 0) {
        TlmValueList* params = input.readValueList();
        if (params)
            params->retain();
        if (m_params)
            m_params->release();
        m_params = params;
        return true;
    }
    if (std::strcmp(name, "id") == 0) {
        const uint8_t marker = input.peekMarker();
        if (input.error())
            return true;
        if (marker == 0 || marker == 1) {
            input.readMarkerByte();
            m_hasId = false;
            m_id = -1;
        } else {
            // readInt refuses (malformed) anything but a number.
            m_id = input.readInt();
            m_hasId = !input.error();
        }
        return true;
    }
    return false;
}
