// tools/telemetry/tests/TlmTestSupport.h: byte helpers, a codec over one
// memory stream, a transport that keeps what is sent, and the records of a
// stream as lines.
#pragma once

#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TlmCodecContext.h"
#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmReadRefs.h"
#include "tools/telemetry/TlmRingInput.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmWriteRefs.h"
#include "tools/telemetry/host/TelemetryHostLog.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const TlmMemoryStream& stream)
{
    return Bytes(stream.data(), stream.data() + stream.length());
}

// "0A 0B 01" to bytes.
inline Bytes hex(const char* text)
{
    Bytes bytes;
    unsigned value;
    int used;
    while (std::sscanf(text, " %2x%n", &value, &used) == 1) {
        bytes.push_back(uint8_t(value));
        text += used;
    }
    return bytes;
}

inline Bytes ascii(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

// Tables and a context of their own, as one connection has.
struct TlmCodec {
    TlmWriteRefs writeRefs;
    TlmReadRefs readRefs;
    TlmClassRegistry registry;
    TlmCodecContext context { &writeRefs, &readRefs, &registry };
    TlmMemoryStream stream { &context };
};

// Every record of a byte stream, one line each, as the host logs them.
inline std::vector<std::string> recordLines(const Bytes& bytes)
{
    TlmWriteRefs writeRefs;
    TlmReadRefs readRefs;
    TlmCodecContext context(&writeRefs, &readRefs);
    TlmRingInput ring(&context, uint32_t(bytes.size() + 16), nullptr);
    ring.append(bytes.data(), uint32_t(bytes.size()));
    std::vector<std::string> lines;
    TlmObject* record = nullptr;
    while (ring.readMessage(record)) {
        TlmRef hold(record);
        lines.push_back(formatTelemetryRecord(*record));
    }
    return lines;
}

// A ".request" as the host writes it; id null asks for no reply.
class HostRequest final : public TlmObject {
public:
    HostRequest(const char* method, TlmValueList* params, const char* id)
        : m_method(method)
        , m_params(params)
        , m_id(id)
    {
    }
    TlmClass* classDescriptor() override
    {
        static TlmStaticClass request(".request", { "method", "params", "id" });
        return &request;
    }
    void writeSealedMembers(TlmOutput& out) override
    {
        out.writeString(m_method);
        out.writeValueList(m_params);
        if (m_id)
            out.writeInt(std::atoi(m_id));
        else
            out.writeString(nullptr);
    }
    bool isTransient() const override { return true; }

private:
    const char* m_method;
    TlmValueList* m_params;
    const char* m_id;
};

// The bytes of one request over the host's codec (its tables carry on).
inline Bytes encodeHostRequest(TlmCodec& host, const char* method, TlmValueList* params, const char* id)
{
    host.stream.clear();
    HostRequest request(method, params, id);
    host.stream.writeObject(&request);
    // The host's output forgets the objects it numbered after each request,
    // as the reader does: the next request's parameters may be made where
    // these were freed, and must not go out as a reference to them.
    host.writeRefs.clearObjects();
    return bytesOf(host.stream);
}

// Keeps what the stream sends; connects to nothing.
class RecordingTransport final : public SocketTransport {
public:
    RecordingTransport()
        : SocketTransport("127.0.0.1", 1)
    {
    }
    bool connect() override { return true; }
    void disconnect() override { }
    void send(const uint8_t* bytes, uint32_t length) override
    {
        sent.insert(sent.end(), bytes, bytes + length);
    }
    void flush() override { ++flushes; }
    uint64_t takeTransmitTime() override
    {
        const uint64_t t = transmitTime;
        transmitTime = 0;
        return t;
    }
    void tick() override { }

    Bytes sent;
    int flushes = 0;
    uint64_t transmitTime = 0;
};

// A stream whose clocks the test sets.
class ClockedTelemetry final : public Telemetry {
public:
    using Telemetry::Telemetry;
    uint64_t now() override { return micros; }
    uint64_t wallMillis() override { return millis; }
    uint64_t micros = 0;
    uint64_t millis = 1000000;
};
