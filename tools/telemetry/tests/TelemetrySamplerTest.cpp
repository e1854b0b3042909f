// tools/telemetry/tests/TelemetrySamplerTest.cpp: the address tables, the
// call-stack sampler's samples, tick times, depth cut and statistics, and
// its records as the host reads them.
#include "tools/telemetry/TelemetryRecords.h"
#include "tools/telemetry/tests/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

using telemetry::AddressMap;
using telemetry::StackIdMap;
using telemetry::TelemetrySampler;

namespace {

const void* addr(uintptr_t n)
{
    return reinterpret_cast<const void*>(n * 8);
}

TEST(AddressMaps, GrowBeforeTheInsertionThatFillsThreeQuartersAndShrinkNotBelowSixteen)
{
    AddressMap map(16);
    for (uintptr_t i = 1; i <= 12; ++i)
        map.put(addr(i), i);
    EXPECT_EQ(map.capacity(), 16u); // 11 used < 12: no growth yet ...
    map.put(addr(13), 13);
    EXPECT_EQ(map.capacity(), 32u); // ... 12 used: doubled first
    for (uintptr_t i = 1; i <= 13; ++i)
        EXPECT_EQ(map.get(addr(i)), i);
    for (uintptr_t i = 1; i <= 12; ++i)
        map.remove(addr(i), true);
    EXPECT_EQ(map.capacity(), 16u);
    EXPECT_TRUE(map.contains(addr(13)));
    EXPECT_FALSE(map.contains(addr(1)));
    // A removed key's tombstone takes the next new key on its path.
    map.put(addr(20), 0);
    EXPECT_TRUE(map.contains(addr(20)));
    const uint32_t used = map.used();
    map.remove(addr(20));
    map.put(addr(20), 7);
    EXPECT_EQ(map.used(), used);
    EXPECT_EQ(map.tombstones(), 0u);
    // Reset empties cheaply; the next insertion makes an array of eight.
    map.reset();
    EXPECT_FALSE(map.contains(addr(13)));
    map.put(addr(3), 3);
    EXPECT_EQ(map.capacity(), 8u);
    EXPECT_EQ(map.get(addr(3)), 3u);
}

TEST(AddressMaps, StacksAreKeyedByTheirContent)
{
    StackIdMap map;
    const uint32_t a[] = { 3, 7, 8, 9 };
    const uint32_t same[] = { 3, 7, 8, 9 };
    const uint32_t other[] = { 3, 7, 9, 8 };
    const uint32_t shorter[] = { 2, 7, 8 };
    map.put(a, 1);
    EXPECT_EQ(map.get(same), 1u);
    EXPECT_EQ(map.get(other), 0u);
    EXPECT_EQ(map.get(shorter), 0u);
}

struct Sampling : ::testing::Test {
    Sampling() { sampler.start(&s.telemetry); }
    void ticks(int n, uint64_t stepMicros = 1000)
    {
        for (int i = 0; i < n; ++i) {
            s.telemetry.micros += stepMicros;
            sampler.ticker().tick();
        }
    }
    // The ".sampler.sample" lines among what was sent.
    std::vector<std::string> samples()
    {
        std::vector<std::string> out;
        for (const std::string& line : s.sent())
            if (line.rfind(".value .sampler.sample ", 0) == 0)
                out.push_back(line);
        return out;
    }
    SamplerStream s;
    FakeSamplerCore core;
    TelemetrySampler sampler { core, false };
};

TEST_F(Sampling, ASampleCarriesTheTicksSinceThePreviousOneWithTheirTimes)
{
    core.setDepth(2);
    ticks(250);
    EXPECT_TRUE(core.pending);
    sampler.sample();
    EXPECT_FALSE(core.pending);
    sampler.flush();
    const std::vector<std::string> lines = samples();
    ASSERT_EQ(lines.size(), 1u);
    std::string times;
    for (int i = 1; i <= 250; ++i)
        times += (i > 1 ? " " : "") + std::to_string(i * 1000);
    EXPECT_EQ(lines[0], ".value .sampler.sample {Sampler_sample 250000 250 <" + times + "> <1 2>}");
}

TEST_F(Sampling, TicksBeyondTheRingKeepTheirCountAndTheNewestTimes)
{
    core.setDepth(1);
    ticks(12000);
    sampler.sample(); // more than a second since the last flush: flushed
    EXPECT_EQ(sampler.buffer()->sampleCount, 0u);
    const std::vector<std::string> lines = samples();
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = ".value .sampler.sample {Sampler_sample 12000000 12000 <2001000 2002000 ";
    EXPECT_EQ(lines[0].substr(0, head.size()), head);
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ' '), 5 + 9999 + 1);
    EXPECT_NE(lines[0].find(" 12000000> <1>}"), std::string::npos);
}

TEST_F(Sampling, IdleTicksMakeNoSampleAndADeepStackIsCutAt128)
{
    ticks(3);
    sampler.sample(); // no script frame: the ticks are dropped
    EXPECT_EQ(sampler.buffer()->sampleCount, 0u);
    core.setDepth(200);
    EXPECT_EQ(sampler.callDepth(), 129u);
    ticks(1);
    sampler.sample();
    const TelemetrySampler::SampleRecord& r = sampler.buffer()->samples[0];
    EXPECT_EQ(r.depth, 128u);
    EXPECT_EQ(r.tickCount, 1u);
    EXPECT_EQ(r.ids[0], 1u);
    EXPECT_EQ(r.ids[126], 127u);
    EXPECT_EQ(r.ids[127], 0xFFFFFFFFu);
    core.setDepth(5);
    EXPECT_EQ(sampler.callDepth(), 5u);
}

TEST_F(Sampling, FlushesSendMethodNamesOnceWithTheIntervalStatistics)
{
    core.setDepth(2);
    ticks(100);
    sampler.sample();
    sampler.flush();
    std::vector<std::string> lines = s.sent();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], ".value .sampler.methodNameMap bytes:6 m1|m2");
    EXPECT_EQ(lines[2], ".value .sampler.medianInterval 1000");
    EXPECT_EQ(lines[3], ".value .sampler.averageInterval 1000");
    EXPECT_EQ(lines[4], ".value .sampler.maxInterval 1000");
    // A new method's name follows in the next map; the median is only sent
    // when it changes, the maximum with every flush.
    core.setDepth(3);
    ticks(150, 2000);
    sampler.sample();
    sampler.flush();
    lines = s.sent();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], ".value .sampler.methodNameMap bytes:3 m3");
    EXPECT_EQ(lines[2], ".value .sampler.medianInterval 2000");
    EXPECT_EQ(lines[4], ".value .sampler.maxInterval 2000");
    sampler.flush();
    lines = s.sent();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], ".value .sampler.maxInterval 0");
}

TEST_F(Sampling, TheThousandthSampleFlushes)
{
    core.setDepth(1);
    for (int i = 0; i < 999; ++i) {
        ticks(1);
        sampler.sample();
    }
    EXPECT_EQ(sampler.buffer()->sampleCount, 999u);
    ticks(1);
    sampler.sample();
    EXPECT_EQ(sampler.buffer()->sampleCount, 0u);
    EXPECT_EQ(samples().size(), 1000u);
}

TEST(SamplerRecords, NoTicksWriteNullTimesAndMemoryIdsKeepTheirBits)
{
    SamplerStream s;
    const uint32_t ids[] = { 4, 5 };
    SamplerSampleRecord sample;
    sample.time = 9;
    sample.callstack = ids;
    sample.callstackCount = 2;
    s.telemetry.writeMetric(".sampler.sample", sample);
    MemoryAllocationRecord alloc(s.telemetry);
    alloc.id = reinterpret_cast<const void*>(uintptr_t(0x7f12345678));
    alloc.emit();
    const std::vector<std::string> lines = s.sent();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], ".value .sampler.sample {Sampler_sample 9 0 null <4 5>}");
    // The type is null, not an empty text.
    EXPECT_EQ(lines[1].substr(0, 45), ".value .memory.newObject {.memory.objectAlloc");
    EXPECT_NE(lines[1].find(" null}"), std::string::npos);
    EXPECT_EQ(std::bit_cast<uint64_t>(memoryRecordId(alloc.id)), 0x7f12345678u);
}

} // namespace
