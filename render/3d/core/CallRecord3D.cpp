// render/3d/core/CallRecord3D.cpp
#include "render/3d/core/CallRecord3D.h"

#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmOutput.h"

CallRecord3D::CallRecord3D(CallRecordTraits& traits, std::initializer_list<CallValue> values)
    : m_traits(traits)
{
    size_t i = 0;
    for (const CallValue& v : values)
        if (i < m_values.size())
            m_values[i++] = v;
}

void CallRecord3D::writeSealedMembers(TlmOutput& output)
{
    const CallRecordSpec& spec = m_traits.spec();
    for (int32_t i = 0; i < spec.count; ++i) {
        const CallValue& v = m_values[size_t(i)];
        switch (spec.members[size_t(i)].kind) {
        case CallValueKind::Int:
            output.writeInt(int32_t(v.integer));
            break;
        case CallValueKind::Uint:
            output.writeUint(uint32_t(v.integer));
            break;
        case CallValueKind::Id:
            output.writeUint64(uint64_t(v.integer));
            break;
        case CallValueKind::Bool:
            output.writeBoolean(v.integer != 0);
            break;
        case CallValueKind::Double:
            output.writeDouble(v.number);
            break;
        case CallValueKind::Bytes: {
            TlmMemoryStream borrowed(v.data, v.length);
            output.writeByteArray(&borrowed);
            break;
        }
        }
    }
}

bool isRecording3D(const Telemetry* session)
{
    return session && session->isEnabled() && session->isCategoryStarted("3D");
}

void writeCallRecord(Telemetry& session, CallRecordTraits& traits, std::initializer_list<CallValue> values)
{
    CallRecord3D record(traits, values);
    session.writeMetric(traits.spec().metricName, record);
}
