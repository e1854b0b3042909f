// player/display/tests/SharedRecordsTest.cpp: the small records every
// subsystem shares: legacy atom slots and telemetry spans (the data blocks
// are in player/movie/tests, the colour-transform flags with the geometry).
#include "legacy/objects/SetAtomWithBarrier.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "runtime/gc/TelemetrySpan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SharedRecordsTest : public LegacyPlayerFixture { };

// A slot that already holds the value, directly or through a holder on
// either side, is left alone. The slots here live on the stack, outside any
// collected object: a store would look its container up from the slot's
// address and fail, so the test also shows that no barrier ran.
TEST_F(SharedRecordsTest, StoringTheValueASlotHoldsRunsNoBarrier)
{
    const ScriptAtom five = ScriptAtom::integer(5);
    ScriptAtom held = five;
    held.wrapWithName(player(), name("n"));
    ASSERT_EQ(held.tag(), kAtomTagHolder);

    ScriptAtom plain = five;
    setAtomWithBarrier(&plain, five);
    setAtomWithBarrier(&plain, held);
    EXPECT_EQ(plain.word, five.word);

    ScriptAtom holding = held;
    setAtomWithBarrier(&holding, five);
    setAtomWithBarrier(&holding, held);
    EXPECT_EQ(holding.word, held.word) << "the holder stays in the slot";

    // A different value in a collected object's slot is stored.
    SObject* node = addClip(level0(), "a");
    node->setName(name("b"));
    EXPECT_TRUE(node->hasTextName());
    EXPECT_EQ(node->name().word, name("b").word);
}

class CountingSession final : public VHgc::TelemetrySession {
public:
    bool isRecording() const override { return recording; }
    uint64_t spanStartValue() override
    {
        ++startsAsked;
        return 1000;
    }
    void emitSpan(const char* name, uint64_t start, uint64_t value) override
    {
        spans.push_back(std::string(name) + "@" + std::to_string(start) + "+" + std::to_string(value));
    }

    bool recording = false;
    int startsAsked = 0;
    std::vector<std::string> spans;
};

TEST(TelemetrySpanTest, ASpanReportsOnlyWhileRecordingAndBalancesNesting)
{
    CountingSession session;
    {
        VHgc::TelemetrySpan outer(&session, ".rend.calc");
        EXPECT_EQ(session.nesting, 1);
        {
            VHgc::TelemetrySpan inner(&session, ".rend.calc.gpuvec");
            EXPECT_EQ(session.nesting, 2);
        }
        EXPECT_EQ(session.nesting, 1);
    }
    EXPECT_EQ(session.nesting, 0);
    EXPECT_TRUE(session.spans.empty());
    EXPECT_EQ(session.startsAsked, 0);

    session.recording = true;
    {
        VHgc::TelemetrySpan span(&session, ".qmv.frame");
    }
    EXPECT_EQ(session.spans, (std::vector<std::string> { ".qmv.frame@1000+0" }));
    EXPECT_EQ(session.nesting, 0);

    // Without a session a span does nothing.
    VHgc::TelemetrySpan none(nullptr, ".rend.update");
}

} // namespace
