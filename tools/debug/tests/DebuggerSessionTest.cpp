// tools/debug/tests/DebuggerSessionTest.cpp: the players of one process
// share one debugger agent, under which each session has its own isolate
// number; a trace line reaches a recording telemetry session and a connected
// debugger.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "runtime/gc/TelemetrySpan.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/PlayerDebuggerAgent.h"

namespace {

class DebuggerAgentTest : public LegacyPlayerFixture { };

TEST_F(DebuggerAgentTest, AWorkersPlayerBorrowsTheMainAgentUnderItsOwnIsolate)
{
    PlayerDebugger& main = player()->debugger();
    PlayerDebuggerAgent* agent = main.agent();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->mainPlayer(), player());
    EXPECT_EQ(main.isolate(), 1u);
    EXPECT_EQ(agent->mainIsolate(), 1u);

    auto worker = std::make_unique<NoticePlayer>(gc());
    // Made alone, a player is its own main player.
    EXPECT_NE(worker->debugger().agent(), agent);
    worker->setPrimordialPlayer(player());
    EXPECT_EQ(worker->debugger().agent(), agent);
    EXPECT_EQ(worker->debugger().isolate(), 2u);
    EXPECT_EQ(agent->isolateCount(), 2u);
    // Commands go to the main session until another isolate is chosen.
    EXPECT_EQ(agent->currentSession(), &main);
    EXPECT_TRUE(agent->selectIsolate(2));
    EXPECT_EQ(agent->currentSession(), &worker->debugger());

    // The worker's end gives its number back; numbers are not reused, and
    // the main session is current again.
    worker.reset();
    EXPECT_EQ(agent->isolateCount(), 1u);
    EXPECT_FALSE(agent->selectIsolate(2));
    EXPECT_EQ(agent->currentSession(), &main);
    auto next = std::make_unique<NoticePlayer>(gc());
    next->setPrimordialPlayer(player());
    EXPECT_EQ(next->debugger().isolate(), 3u);
    // Its own main player again: an agent of its own.
    next->setPrimordialPlayer(nullptr);
    EXPECT_NE(next->debugger().agent(), agent);
    EXPECT_EQ(next->debugger().isolate(), 1u);
    EXPECT_EQ(agent->isolateCount(), 1u);
}

struct TraceSession final : VHgc::TelemetrySession {
    bool isRecording() const override { return recording; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char*, uint64_t, uint64_t) override { }
    void emitText(const char* name, const char* text) override
    {
        lines.push_back(std::string(name) + " " + text);
    }
    bool recording = true;
    std::vector<std::string> lines;
};

TEST_F(DebuggerAgentTest, ATraceLineReachesARecordingSessionAndAConnectedDebugger)
{
    TraceSession session;
    gc()->setTelemetry(&session);
    PlayerDebugger& debugger = player()->debugger();
    const struct {
        bool recording;
        bool connected;
    } cases[] = { { false, false }, { true, false }, { false, true }, { true, true } };
    for (const auto& c : cases) {
        session.recording = c.recording;
        session.lines.clear();
        debugger.setSessionActive(c.connected);
        debugger.clearSentMessages();
        player()->emitTraceLine("sold 3");
        EXPECT_EQ(session.lines,
            c.recording ? std::vector<std::string> { ".trace sold 3" } : std::vector<std::string> {})
            << c.recording << c.connected;
        ASSERT_EQ(debugger.sentMessages().size(), c.connected ? 1u : 0u) << c.recording << c.connected;
        if (c.connected) {
            EXPECT_EQ(debugger.sentMessages()[0].type, uint32_t(PlayerDebugger::kMessageTrace));
            EXPECT_EQ(debugger.sentMessages()[0].payload,
                (std::vector<uint8_t> { 's', 'o', 'l', 'd', ' ', '3', 0 }));
        }
    }
    debugger.setSessionActive(false);
    gc()->setTelemetry(nullptr);
}

} // namespace
