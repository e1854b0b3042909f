// tools/telemetry/tests/TelemetryStreamTest.cpp: what a stream sends, over a
// transport that keeps it and clocks the test sets: the opening records,
// the span threshold, the flush rule with its transmit time, re-entry, and
// the collector's spans.
#include "tools/telemetry/tests/TlmTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Stream {
    Stream() { telemetry.open(); }
    std::vector<std::string> sent() { return recordLines(transport.sent); }
    RecordingTransport transport;
    ClockedTelemetry telemetry { transport };
};

TEST(TelemetryStream, OpensWithVersionMetaAndDateBeforeAnythingElse)
{
    Stream s;
    s.telemetry.writeValue(".x", int32_t(5));
    EXPECT_TRUE(s.transport.sent.empty());
    s.telemetry.flush();
    const std::vector<std::string> lines = s.sent();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], ".value .tlm.version 3,2");
    EXPECT_EQ(lines[1], ".value .tlm.meta 0");
    EXPECT_EQ(lines[2], ".value .tlm.date 1000000");
    EXPECT_EQ(lines[3], ".value .x 5");
}

TEST(TelemetryStream, SpansShorterThanTheThresholdAreDroppedUnlessForced)
{
    Stream s;
    s.telemetry.micros = 100;
    s.telemetry.writeSpan(".four", 96);
    s.telemetry.writeSpan(".five", 95);
    s.telemetry.writeSpan(".forced", 99, true);
    s.telemetry.micros = 130;
    s.telemetry.writeTime(".mark");
    s.telemetry.flush();
    const std::vector<std::string> lines = s.sent();
    ASSERT_EQ(lines.size(), 6u);
    // Span length, then the time since the previous timed record.
    EXPECT_EQ(lines[3], ".span .five 5 100");
    EXPECT_EQ(lines[4], ".span .forced 1 0");
    EXPECT_EQ(lines[5], ".time .mark 30");
}

TEST(TelemetryStream, TicksFlushOncePerSecondWithTheTransmitTimeFirst)
{
    Stream s;
    s.transport.transmitTime = 42;
    s.telemetry.millis += 999;
    s.telemetry.tick();
    EXPECT_TRUE(s.transport.sent.empty());
    s.telemetry.millis += 1;
    s.telemetry.tick();
    const std::vector<std::string> lines = s.sent();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], ".value .tlm.txtime 42");

    // With a buffer of 256 bytes or less, every tick with output flushes.
    s.telemetry.setBufferLength(200);
    s.transport.sent.clear();
    s.telemetry.writeValue(".y", true);
    s.telemetry.tick();
    EXPECT_FALSE(s.transport.sent.empty());
}

// A session that writes from inside a write, as an allocation inside the
// encoder would through the collector.
class ReentrantObject final : public TlmObject {
public:
    explicit ReentrantObject(Telemetry& stream)
        : m_stream(stream)
    {
    }
    TlmClass* classDescriptor() override { return &s_class; }
    void writeSealedMembers(TlmOutput& out) override
    {
        m_stream.writeValue(".inner", int32_t(1));
        out.writeInt(2);
    }
    bool isTransient() const override { return true; }
    static TlmStaticClass s_class;

private:
    Telemetry& m_stream;
};
TlmStaticClass ReentrantObject::s_class(".r", { "v" });

TEST(TelemetryStream, AWriteFromInsideAWriteIsDroppedAndFilteredNamesAreSkipped)
{
    Stream s;
    ReentrantObject object(s.telemetry);
    s.telemetry.writeMetric(".outer", object);
    s.telemetry.setMetricEnabled(".hidden", false);
    s.telemetry.writeValue(".hidden.x", 1.5);
    s.telemetry.writeValue(".shown", 1.5);
    s.telemetry.flush();
    const std::vector<std::string> lines = s.sent();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], ".value .outer {.r 2}");
    EXPECT_EQ(lines[4], ".value .shown 1.5");
}

TEST(TelemetryStream, TheCollectorsSpansReachTheStreamAndAClosedStreamWritesNothing)
{
    Stream s;
    s.telemetry.micros = 10;
    {
        VHgc::TelemetrySpan span(&s.telemetry, ".gc.Collect");
        EXPECT_EQ(s.telemetry.nesting, 1);
        s.telemetry.micros = 30;
    }
    EXPECT_EQ(s.telemetry.nesting, 0);
    s.telemetry.emitText(".trace", "hello");
    s.telemetry.flush();
    const std::vector<std::string> lines = s.sent();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], ".span .gc.Collect 20 30");
    EXPECT_EQ(lines[4], ".value .trace hello");

    s.telemetry.close();
    s.transport.sent.clear();
    s.telemetry.writeValue(".after", true);
    s.telemetry.flush();
    EXPECT_FALSE(s.telemetry.isRecording());
    EXPECT_TRUE(s.transport.sent.empty());
}

} // namespace
