// tools/debug/CorePlayerTelemetry.cpp: the player's telemetry set-up, its
// per-tick step and its teardown.
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"
#include "tools/debug/TelemetryConfig.h"
#include "tools/telemetry/Telemetry.h"

namespace {

// What movies' tags report (texts under a name) goes to the stream.
class StreamTagSink final : public CorePlayer::TelemetrySink {
public:
    explicit StreamTagSink(Telemetry& stream)
        : m_stream(stream)
    {
    }
    void metric(const char* name, const char* text) override { m_stream.writeValue(name, text); }
    // The detailed-metrics switches belong to the player's metrics, which
    // are not built: the request is not acted on.
    void enableDetailedMetrics(const uint8_t* /*passwordHash*/) override { }

private:
    Telemetry& m_stream;
};

} // namespace

void CorePlayer::setupTelemetry()
{
    if (!m_fileManager)
        return;
    TelemetryConfig config;
    readTelemetryConfig(config, *m_fileManager);
    m_telemetryAddress = config.hasAddress() ? config.address.c_str() : "";
    m_telemetryPort = config.port;
    if (m_telemetryAddress.empty())
        return;
    m_telemetryTransport = std::make_unique<SocketTransport>(m_telemetryAddress, m_telemetryPort);
    m_telemetry = std::make_unique<Telemetry>(*m_telemetryTransport);
    m_telemetry->open();
    // 3D calls are recorded only with "Stage3DCapture" on.
    if (config.stage3DCapture)
        m_telemetry->startCategory("3D");
    // The collector's spans (and the frame driver's, through it) are the
    // stream's; a collector another player already reports to keeps its
    // session.
    if (m_gc && !m_gc->telemetry())
        m_gc->setTelemetry(m_telemetry.get());
    if (!m_telemetrySink) {
        m_streamSink = std::make_unique<StreamTagSink>(*m_telemetry);
        m_telemetrySink = m_streamSink.get();
    }
}

void CorePlayer::tickTelemetry()
{
    if (!m_telemetry)
        return;
    m_telemetryTransport->tick();
    m_telemetry->tick();
}

void CorePlayer::teardownTelemetry()
{
    if (!m_telemetry)
        return;
    if (m_telemetrySink == m_streamSink.get())
        m_telemetrySink = nullptr;
    m_streamSink.reset();
    if (m_gc && m_gc->telemetry() == m_telemetry.get())
        m_gc->setTelemetry(nullptr);
    m_telemetry.reset();
    m_telemetryTransport.reset();
}
