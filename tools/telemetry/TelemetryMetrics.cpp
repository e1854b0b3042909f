// tools/telemetry/TelemetryMetrics.cpp
#include "tools/telemetry/TelemetryMetrics.h"

#include "tools/telemetry/Telemetry.h"

// Sends a value when its id is new or the value differs; the table grows to the highest id, so ids
// should stay small.
void TelemetryMetrics::writeIfChanged(uint32_t id, const char* name, uint64_t value)
{
    if (!m_session.isEnabled())
        return;
    if (id >= m_sent.size())
        m_sent.resize(size_t(id) + 1);
    Sent& last = m_sent[id];
    if (last.sent && last.value == value)
        return;
    m_session.writeValue(name, value);
    last = { true, value };
}
