// media/stream/netstream/tests/BandwidthMeterTest.cpp: the meters' rates
// over a connection whose clock the test sets.
#include "media/stream/netstream/BandwidthMeter.h"
#include "net/mediaserver/protocol/NetConnection.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class BandwidthMeterTest : public ::testing::Test {
protected:
    static uint32_t clockOf(void* data) { return *static_cast<uint32_t*>(data); }
    BandwidthMeterTest()
        : connection(std::make_unique<NetConnection>(&clockOf, &now))
    {
        meter.setConnection(connection.get());
    }
    // The ring's times must not be 0 (an empty entry): the clock starts
    // well past it.
    uint32_t now = 100000;
    std::unique_ptr<NetConnection> connection;
    BandwidthMeter meter;
};

TEST_F(BandwidthMeterTest, CurrentRateWidensAFreshSampleToOneSecondAndForgetsOldOnes)
{
    meter.addBytes(10000, 9);
    now += 500;
    EXPECT_DOUBLE_EQ(meter.currentRate(), 10000);
    EXPECT_EQ(meter.lastKind(), 9u);
    // 1999 ms old still counts, 2000 ms old no longer does; maxRate keeps
    // it (a span of 0 falls back to the current rate, so a second sample
    // gives it a span).
    now += 1499;
    EXPECT_GT(meter.currentRate(), 0);
    now += 1;
    EXPECT_DOUBLE_EQ(meter.currentRate(), 0);
    meter.addBytes(5000, 9);
    EXPECT_DOUBLE_EQ(meter.currentRate(), 5000);
    EXPECT_DOUBLE_EQ(meter.maxRate(), 15000.0 * 1000 / 2000);
    EXPECT_DOUBLE_EQ(meter.total(), 15000);
}

TEST_F(BandwidthMeterTest, BufferingEventsAreNoDataAndTheirPauseLeavesMaxRatesSpan)
{
    const uint32_t start = now;
    meter.addBytes(4000, 8);
    now = start + 1000;
    meter.addEvent(BandwidthMeter::kBufferEmpty);
    now = start + 3000;
    meter.addEvent(BandwidthMeter::kBufferReady);
    now = start + 4000;
    meter.addBytes(4000, 8);
    // 8000 bytes over 4000 ms less the 2000 ms the server buffered.
    EXPECT_DOUBLE_EQ(meter.maxRate(), 8000.0 * 1000 / 2000);
    // The events carry no bytes: only the newest sample is recent.
    EXPECT_DOUBLE_EQ(meter.currentRate(), 4000);
}

TEST_F(BandwidthMeterTest, ABufferEmptyNeverTakesTheRingsLastSlot)
{
    for (uint32_t i = 0; i < BandwidthMeter::kRingSize - 2; ++i)
        meter.addBytes(1, 8);
    meter.addEvent(BandwidthMeter::kBufferEmpty);
    EXPECT_EQ(meter.entry(BandwidthMeter::kRingSize - 1).code, 0);
    EXPECT_EQ(meter.entry(0).code, BandwidthMeter::kBufferEmpty);
    EXPECT_EQ(meter.count(), BandwidthMeter::kRingSize);
}

TEST_F(BandwidthMeterTest, PlaybackRateUsesTheNewest256Samples)
{
    // 300 samples of 100 bytes 10 ms apart in media time; past 256 the
    // ring wraps, so the newest 256 span 44..299.
    for (uint32_t i = 0; i < 300; ++i)
        meter.addPlayback(100, 1 + i * 10, 9);
    EXPECT_DOUBLE_EQ(meter.playbackRate(), 256.0 * 100 * 1000 / ((299 - 44) * 10));
    EXPECT_EQ(meter.sampleCount(), 300u);
    EXPECT_EQ(meter.lowestTime(), 1u);
    EXPECT_EQ(meter.firstTime(), int64_t(now));
}

TEST_F(BandwidthMeterTest, WithoutAConnectionNothingIsRecorded)
{
    BandwidthMeter alone;
    alone.addBytes(100, 8);
    alone.addEvent(BandwidthMeter::kBufferReady);
    alone.addPlayback(100, 5, 8);
    EXPECT_EQ(alone.count(), 0u);
    EXPECT_DOUBLE_EQ(alone.currentRate(), 0);
    EXPECT_DOUBLE_EQ(alone.maxRate(), 0);
    EXPECT_DOUBLE_EQ(alone.playbackRate(), 0);
}

} // namespace
