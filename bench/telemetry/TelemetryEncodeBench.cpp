// bench/telemetry/TelemetryEncodeBench.cpp
//
// One frame's telemetry records (spans under 24 names and integer and
// double values) encoded by the stream into its buffer and handed to a
// transport that keeps nothing, beside msgpack-c packing the same values
// (each record an array of its class name, its metric name and its
// numbers) into a buffer that is then emptied. The stream's strings and
// traits travel once per connection, msgpack's in every record.
#include <benchmark/benchmark.h>

#include <msgpack.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSmoke.h"
#include "tools/telemetry/Telemetry.h"

namespace {

constexpr int kNames = 24;

const std::vector<std::string>& names()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kNames; ++i)
            made.push_back(".rend.bench.metric" + std::to_string(i));
        return made;
    }();
    return list;
}

class DiscardingTransport final : public SocketTransport {
public:
    DiscardingTransport()
        : SocketTransport("", 0)
    {
    }
    bool connect() override { return true; }
    void disconnect() override { }
    void send(const uint8_t*, uint32_t length) override { bytes += length; }
    void flush() override { }
    void tick() override { }
    uint64_t bytes = 0;
};

// A stream whose clock advances 7 us a reading, so every span is kept.
class SteppedTelemetry final : public Telemetry {
public:
    using Telemetry::Telemetry;
    uint64_t now() override { return m_now += 7; }

private:
    uint64_t m_now = 0;
};

int recordsPerFrame()
{
    return int(vhbench::smokeOr(400, 8));
}

void BM_TelemetryFrame_stream(benchmark::State& state)
{
    DiscardingTransport transport;
    SteppedTelemetry telemetry(transport);
    telemetry.open();
    const int records = recordsPerFrame();
    for (auto _ : state) {
        for (int i = 0; i < records; ++i) {
            const char* name = names()[size_t(i % kNames)].c_str();
            if (i % 4 == 3)
                telemetry.writeValue(name, double(i) * 0.5);
            else if (i % 4 == 2)
                telemetry.writeValue(name, int32_t(i));
            else
                telemetry.writeSpan(name, uint64_t(i));
        }
        telemetry.flush();
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["bytes_per_frame"] = double(transport.bytes) / double(state.iterations());
}
BENCHMARK(BM_TelemetryFrame_stream);

void packString(msgpack_packer& packer, const char* text)
{
    const size_t length = std::strlen(text);
    msgpack_pack_str(&packer, length);
    msgpack_pack_str_body(&packer, text, length);
}

void BM_TelemetryFrame_msgpack(benchmark::State& state)
{
    msgpack_sbuffer buffer;
    msgpack_sbuffer_init(&buffer);
    msgpack_packer packer;
    msgpack_packer_init(&packer, &buffer, msgpack_sbuffer_write);
    const int records = recordsPerFrame();
    uint64_t now = 0, bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < records; ++i) {
            const char* name = names()[size_t(i % kNames)].c_str();
            if (i % 4 >= 2) {
                msgpack_pack_array(&packer, 3);
                packString(packer, ".value");
                packString(packer, name);
                if (i % 4 == 3)
                    msgpack_pack_double(&packer, double(i) * 0.5);
                else
                    msgpack_pack_int32(&packer, i);
            } else {
                now += 7;
                msgpack_pack_array(&packer, 4);
                packString(packer, ".span");
                packString(packer, name);
                msgpack_pack_uint64(&packer, now - uint64_t(i));
                msgpack_pack_uint64(&packer, 7);
            }
        }
        bytes += buffer.size;
        benchmark::DoNotOptimize(buffer.data);
        msgpack_sbuffer_clear(&buffer);
    }
    msgpack_sbuffer_destroy(&buffer);
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["bytes_per_frame"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_TelemetryFrame_msgpack);

} // namespace
