// tools/telemetry/fuzz/InputFuzz.cpp: any bytes from a host, through the
// receive ring's framing and the stream's commands, as a player reads them.
#include "tools/telemetry/Telemetry.h"

#include <cstddef>
#include <cstdint>

namespace {

// A transport that goes nowhere: replies are encoded and dropped.
class NullTransport final : public SocketTransport {
public:
    NullTransport()
        : SocketTransport("", 0)
    {
    }
    bool connect() override { return true; }
    void disconnect() override { }
    void send(const uint8_t*, uint32_t) override { }
    void flush() override { }
    void tick() override { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NullTransport transport;
    Telemetry telemetry(transport);
    telemetry.open();
    // In two pieces, so a value split across receives is read too.
    const size_t half = size / 2;
    telemetry.receive(data, uint32_t(half));
    telemetry.processCommands();
    telemetry.receive(data + half, uint32_t(size - half));
    telemetry.processCommands();
    telemetry.writeValue(".fuzz", 1.0);
    telemetry.flush();
    return 0;
}
