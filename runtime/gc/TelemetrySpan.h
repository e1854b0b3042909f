// runtime/gc/TelemetrySpan.h
//
// TelemetrySpan: a scoped metric around one collector phase (".gc.Collect",
// ".gc.Mark", ".gc.Sweep", ".gc.CollectionWork", ".gc.Reap") or a step of
// the player whose collector it is (its tick, frames, loads). A telemetry
// session, when one is attached to the collector, records the spans; without
// one (the common case) a span costs a null test.
#pragma once

#include <cstdint>
#include <string>

namespace VHgc {

class TelemetrySession {
public:
    virtual ~TelemetrySession() = default;
    virtual bool isRecording() const = 0;
    virtual uint64_t spanStartValue() = 0;
    virtual void emitSpan(const char* name, uint64_t startValue, uint64_t value) = 0;
    // A point in time, a number and a text, under a name (the player's
    // frame and start-up metrics); a session that records only spans keeps
    // none of them.
    virtual void emitMarker(const char* /*name*/) { }
    virtual void emitValue(const char* /*name*/, double /*value*/) { }
    virtual void emitText(const char* /*name*/, const char* /*text*/) { }
    // A span whose value is a text; a session without text spans records
    // it as a plain span.
    virtual void emitTextSpan(const char* name, uint64_t startValue, const char* /*text*/)
    {
        emitSpan(name, startValue, 0);
    }

    // Spans open now.
    int nesting = 0;
};

// Whether a session is attached and records.
inline bool isRecording(const TelemetrySession* session)
{
    return session && session->isRecording();
}

class TelemetrySpan {
public:
    TelemetrySpan(TelemetrySession* session, const char* name)
        : TelemetrySpan(session, name, nullptr)
    {
    }

    ~TelemetrySpan()
    {
        if (!m_session)
            return;
        if (m_session->isRecording()) {
            if (m_text)
                m_session->emitTextSpan(m_name, m_start, m_text->c_str());
            else
                m_session->emitSpan(m_name, m_start, 0);
        }
        if (m_session->nesting > 0)
            --m_session->nesting;
    }

    TelemetrySpan(const TelemetrySpan&) = delete;
    TelemetrySpan& operator=(const TelemetrySpan&) = delete;

private:
    friend class TelemetryTextSpan;
    TelemetrySpan(TelemetrySession* session, const char* name, const std::string* text)
        : m_session(session)
        , m_name(name)
        , m_text(text)
    {
        if (!m_session)
            return;
        if (m_session->isRecording())
            m_start = m_session->spanStartValue();
        ++m_session->nesting;
    }

    TelemetrySession* m_session;
    const char* m_name;
    const std::string* m_text;
    uint64_t m_start = 0;
};

// A span valued by a text, copied at its start (only while the session
// records), so the text need not outlive the span.
class TelemetryTextSpan {
public:
    TelemetryTextSpan(TelemetrySession* session, const char* name, const char* text)
        : m_text(isRecording(session) && text ? text : "")
        , m_span(session, name, &m_text)
    {
    }

private:
    std::string m_text;
    TelemetrySpan m_span; // closes before the text goes
};

} // namespace VHgc
