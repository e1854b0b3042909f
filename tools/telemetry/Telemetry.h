// tools/telemetry/Telemetry.h
//
// Telemetry: one player's telemetry stream. Records (values, spans, times)
// are typed objects encoded into a buffer that reaches the transport at
// most once a second, unless the host asked for a buffer of 256 bytes or
// less; the host's ".request"s are read from the receive ring each tick and
// answered with ".response"s. Every write takes the recursive lock, and a
// write from inside another on the same thread (an allocation the encoder
// makes, say) is dropped rather than nested. It is the collector's
// telemetry session, so the runtime's spans reach the host.
#pragma once

#include "player/core/base/PlatformCriticalSection.h"
#include "runtime/gc/TelemetrySpan.h"
#include "tools/telemetry/SocketTransport.h"
#include "tools/telemetry/TlmBufferedOutput.h"
#include "tools/telemetry/TlmCommandTable.h"
#include "tools/telemetry/TlmRingInput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TlmClass;
class TlmClassRegistry;
class TlmCodecContext;
class TlmMetricFilter;
class TlmObject;
class TlmReadRefs;
class TlmValueBox;
class TlmWriteRefs;

class Telemetry : public VHgc::TelemetrySession,
                  public TelemetryTransportListener,
                  public TlmSink,
                  public TlmRingOwner,
                  public TlmResponseSink,
                  public TlmCommandHandler {
public:
    static constexpr uint32_t kDefaultBufferLength = 1024;
    static constexpr uint32_t kDefaultSpanThreshold = 5;
    static constexpr uint32_t kFlushIntervalMillis = 1000;

    explicit Telemetry(SocketTransport& transport);
    ~Telemetry() override;

    void reset(bool reopen);
    void open() { reset(true); }
    void close() { reset(false); }
    bool isEnabled() const { return m_enabled; }
    SocketTransport& transport() const { return m_transport; }

    // Microseconds since the stream opened, and wall-clock milliseconds.
    virtual uint64_t now();
    virtual uint64_t wallMillis();

    void writeValue(const char* name, bool value);
    void writeValue(const char* name, uint32_t value);
    void writeValue(const char* name, int32_t value);
    void writeValue(const char* name, double value);
    void writeValue(const char* name, const char* value);
    void writeValue(const char* name, uint64_t value);
    void writeValue(const char* name, int64_t value);
    void writeValue(const char* name, const uint8_t* bytes, uint32_t length);
    void writeValue(const char* name, const uint32_t* values, uint32_t count);
    void writeMetric(const char* name, TlmObject& object, bool transientName = false);
    void writeMetricValue(const char* name, const TlmValueBox& box, bool transientName = false);
    void writeSpan(const char* name, uint64_t start, bool force = false, bool transientName = false);
    void writeSpanValue(
        const char* name, uint64_t start, const char* value, bool force = false, bool transientName = false);
    void writeSpanValue(const char* name, uint64_t start, const TlmValueBox& value, bool force = false,
        bool transientName = false);
    void writeSpanValue(
        const char* name, uint64_t start, TlmObject& object, bool force = false, bool transientName = false);
    void writeTime(const char* name);

    void flush();
    void tick();
    void writeTransmitTime();
    void processCommands();
    void receive(const uint8_t* bytes, uint32_t length);
    uint32_t memoryUsed(uint32_t* transportBytes = nullptr);

    uint32_t getBufferLength();
    void setBufferLength(uint32_t length);
    uint32_t spanThreshold() const { return m_spanThreshold; }
    // False for a pattern the filter refuses (too many segments).
    bool setMetricEnabled(const char* pattern, bool on);
    bool isMetricEnabled(const char* name, bool stableName);

    // Starts a category of records (".tlm.category.start" with its name);
    // the players' subsystems write a category's records only once it is
    // started. Categories end with the stream.
    void startCategory(const char* name);
    bool isCategoryStarted(const char* name) const;

    bool addCommandHandler(const char* name, TlmCommandHandler* handler)
    {
        return m_commands.add(name, handler);
    }
    bool removeCommandHandler(const char* name) { return m_commands.remove(name); }

    // The collector's session.
    bool isRecording() const override { return m_enabled; }
    uint64_t spanStartValue() override { return m_enabled ? now() : 0; }
    void emitSpan(const char* name, uint64_t startValue, uint64_t value) override;
    void emitMarker(const char* name) override { writeTime(name); }
    void emitValue(const char* name, double value) override { writeValue(name, value); }
    void emitText(const char* name, const char* text) override { writeValue(name, text); }
    void emitTextSpan(const char* name, uint64_t startValue, const char* text) override
    {
        writeSpanValue(name, startValue, text);
    }

private:
    class WriteGate;
    template <typename Members>
    void writeRecord(const char* name, bool transientName, TlmClass& cls, Members members);
    template <typename Value>
    void writeSpanRecord(const char* name, uint64_t start, bool force, bool transientName, Value value);

    void transportClosed() override { close(); }
    void transportReceived(const uint8_t* bytes, uint32_t length) override { receive(bytes, length); }
    void send(const uint8_t* bytes, uint32_t length) override;
    void ringFull() override { processCommands(); }
    void sendResponse(TlmObject& reply) override;
    bool handle(TlmCommand& command) override;

    SocketTransport& m_transport;
    PlatformCriticalSection m_lock;
    bool m_enabled = false;
    bool m_writing = false;
    uint64_t m_startMicros = 0;
    uint32_t m_spanThreshold = kDefaultSpanThreshold;
    uint64_t m_lastRecordTime = 0;
    uint64_t m_lastFlush = 0;
    std::unique_ptr<TlmWriteRefs> m_writeRefs;
    std::unique_ptr<TlmReadRefs> m_readRefs;
    std::unique_ptr<TlmClassRegistry> m_registry;
    std::unique_ptr<TlmCodecContext> m_context;
    std::unique_ptr<TlmBufferedOutput> m_encoder;
    std::unique_ptr<TlmRingInput> m_decoder;
    std::unique_ptr<TlmMetricFilter> m_filter;
    TlmCommandTable m_commands;
    std::vector<std::string> m_categories;
};
