// tools/debug/tests/DebuggerConnectionTest.cpp: a player's session against
// a host on 127.0.0.1: which hosts it tries, the opening messages, the
// frame-end flow control, halts and the end of the session.
#include "player/core/CorePlayer.h"
#include "player/core/DebuggerSettings.h"
#include "player/core/tests/LegacyPlayerFixture.h"

#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/tests/DebuggerTestPeer.h"

#include <chrono>
#include <thread>

namespace {

using debugtest::Frame;
using debugtest::readFrame;
using debugtest::writeFrame;

// A player of a platform that debugs remotely, whose host prompt answers
// from a list and whose listening hands out a prepared descriptor.
class DebuggingPlayer : public NoticePlayer {
public:
    DebuggingPlayer(CTGlobals* globals, VHgc::GC* gc)
        : NoticePlayer(globals, gc)
    {
    }
    std::string askDebuggerHost() override
    {
        ++prompts;
        if (answers.empty())
            return std::string();
        std::string host = answers.front();
        answers.erase(answers.begin());
        return host;
    }
    int listenForDebugger(const std::string& host, int32_t port) override
    {
        listens.emplace_back(host, port);
        return listenDescriptor;
    }
    int prompts = 0;
    std::vector<std::string> answers;
    std::vector<std::pair<std::string, int32_t>> listens;
    int listenDescriptor = -1;
};

class DebuggerConnectionTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        m_globals.setDebuggingPlayer(true);
        return std::make_unique<DebuggingPlayer>(&m_globals, gc);
    }
    DebuggingPlayer& debugging() { return static_cast<DebuggingPlayer&>(*player()); }
    PlayerDebugger& session() { return player()->debugger(); }
    void settings(
        bool localhost, const std::string& machine, bool dontShow, bool listen = false, int port = 0)
    {
        CorePlayer::DebuggerSettings s;
        s.localhost = localhost;
        s.machine = machine;
        s.dontShow = dontShow;
        s.listenForConnection = listen;
        s.port = port;
        player()->writeDebuggerSettings(s);
    }
    // The movie's enable-debugger tag.
    void enableDebugger(const char* password)
    {
        session().setTryConfiguredHost(true);
        session().setPassword(password);
    }
    // The frames a connected host reads up to and including type.
    std::vector<Frame> readUntil(int host, uint32_t type)
    {
        std::vector<Frame> frames;
        for (int i = 0; i < 64; ++i) {
            frames.push_back(readFrame(host));
            if (!frames.back().read || frames.back().type == type)
                break;
        }
        return frames;
    }
    static std::vector<uint32_t> typesOf(const std::vector<Frame>& frames)
    {
        std::vector<uint32_t> types;
        for (const Frame& f : frames)
            types.push_back(f.type);
        return types;
    }
    // Polls until the frame may run (bounded).
    bool pollUntilFrameMayRun()
    {
        for (int i = 0; i < 5000; ++i) {
            if (!session().poll())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Connects the session to a listening test host; the host's end.
    int connectToTestHost(debugtest::Listener& listener)
    {
        session().setHostPort(listener.port());
        settings(true, "", true);
        enableDebugger("hash");
        return listener.accept();
    }

    CTGlobals m_globals;
};

TEST_F(DebuggerConnectionTest, WhichHostsAreTriedFollowsTheSettings)
{
    const uint16_t nobody = debugtest::unusedPort();
    session().setHostPort(nobody);

    // No password: nothing is tried, whatever the settings.
    settings(true, "", false);
    enableDebugger("");
    EXPECT_EQ(session().hostAttempts(), 0);
    EXPECT_EQ(debugging().prompts, 0);
    EXPECT_TRUE(debugging().listens.empty());

    // Listening: the configured port, on the loopback address; no dial.
    settings(true, "127.0.0.1", false, true, 4567);
    enableDebugger("a");
    EXPECT_EQ(debugging().listens, (std::vector<std::pair<std::string, int32_t>> { { "127.0.0.1", 4567 } }));
    EXPECT_EQ(session().hostAttempts(), 0);
    EXPECT_FALSE(session().isSessionActive());
}

TEST_F(DebuggerConnectionTest, TheDeviceItselfIsTriedOnceAndThenTheSessionStaysIdle)
{
    session().setHostPort(debugtest::unusedPort());
    settings(true, "", true);
    enableDebugger("a");
    EXPECT_EQ(session().hostAttempts(), 1);
    EXPECT_EQ(debugging().prompts, 0) << "debuggerDontShow";
    EXPECT_FALSE(session().isSessionActive());
    // A later attempt without prompting is not made.
    EXPECT_FALSE(session().connect(false));
    EXPECT_EQ(session().hostAttempts(), 1);
}

TEST_F(DebuggerConnectionTest, AConfiguredHostThatDoesNotAnswerGetsFourAttemptsBeforeThePrompt)
{
    session().setHostPort(debugtest::unusedPort());
    settings(false, "127.0.0.1", false);
    const auto start = std::chrono::steady_clock::now();
    enableDebugger("a");
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(session().hostAttempts(), 4);
    EXPECT_GE(spent, std::chrono::milliseconds(3 * PlayerDebugger::kHostRetryMs));
    // The prompt's cancel ends it.
    EXPECT_EQ(debugging().prompts, 1);
    EXPECT_FALSE(session().isSessionActive());
}

// A prompt asked again after a host that did not answer stood over the
// stage: the next poll has the whole stage drawn again, once.
TEST_F(DebuggerConnectionTest, APromptAskedAgainHasTheStageRedrawnAtTheNextPoll)
{
    session().setHostPort(debugtest::unusedPort());
    settings(false, "", false);
    debugging().answers = { "127.0.0.1" };
    enableDebugger("a");
    EXPECT_EQ(debugging().prompts, 2);
    // The stage as a view shows it.
    RenderTarget* stage = player()->mainDisplayList()->rootTarget();
    stage->setBounds(SRECT { 0, 6400, 0, 4800 });
    stage->setActive(true);
    for (bool redrawn : { true, false }) {
        stage->clearDirty();
        session().poll();
        ASSERT_EQ(stage->dirtyCount() > 0, redrawn);
        if (redrawn) {
            const SRECT& all = stage->dirtyUnion();
            const SRECT& bounds = stage->bounds();
            EXPECT_TRUE(all.xmin <= bounds.xmin && all.ymin <= bounds.ymin && all.xmax >= bounds.xmax
                && all.ymax >= bounds.ymax);
        }
    }
}

TEST_F(DebuggerConnectionTest, APromptedHostIsConnected)
{
    debugtest::Listener listener;
    session().setHostPort(listener.port());
    settings(false, "", false);
    debugging().answers = { "127.0.0.1" };
    enableDebugger("a");
    const int host = listener.accept();
    ASSERT_GE(host, 0);
    EXPECT_TRUE(session().isSessionActive());
    EXPECT_EQ(debugging().prompts, 1);
    ::close(host);
}

TEST_F(DebuggerConnectionTest, OpeningMessagesThenFrameEndWaitsForTheHost)
{
    debugtest::Listener listener;
    const int host = connectToTestHost(listener);
    ASSERT_GE(host, 0);
    ASSERT_TRUE(session().isSessionActive());
    const std::vector<Frame> opening = readUntil(host, PlayerDebugger::kMessageDebugInfoComplete);
    EXPECT_EQ(typesOf(opening), (std::vector<uint32_t> { 62, 26, 12, 12, 13, 15, 23 }));
    ASSERT_EQ(opening.size(), 7u);
    EXPECT_EQ(debugtest::wordOf(opening[0].payload.data()), 1u);
    EXPECT_EQ(opening[1].payload.size(), 5u);
    EXPECT_EQ(opening[1].payload[4], 8);
    const std::string password(opening[3].payload.begin(), opening[3].payload.end());
    EXPECT_EQ(password, std::string("password\0hash\0", 14));
    EXPECT_TRUE(player()->firstHaltPending());
    EXPECT_EQ(readFrame(host).type, uint32_t(PlayerDebugger::kMessageState)) << "the player's state follows";

    // A frame that sent something ends with 25; no frame runs until 23.
    session().frameEnd();
    EXPECT_EQ(readFrame(host).type, uint32_t(PlayerDebugger::kMessageFrameEnd));
    EXPECT_TRUE(session().poll());
    EXPECT_TRUE(session().poll());
    writeFrame(host, PlayerDebugger::kCommandFrameEndSeen);
    EXPECT_TRUE(pollUntilFrameMayRun());
    // A frame that sent nothing sends no 25.
    session().frameEnd();
    EXPECT_FALSE(session().poll());
    ::close(host);
}

TEST_F(DebuggerConnectionTest, AStopRequestHaltsBetweenFramesUntilTheHostContinues)
{
    debugtest::Listener listener;
    const int host = connectToTestHost(listener);
    ASSERT_GE(host, 0);
    readUntil(host, PlayerDebugger::kMessageState);
    writeFrame(host, PlayerDebugger::kCommandStop);
    for (int i = 0; i < 5000 && !session().isHaltPending(); ++i) {
        session().poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(session().isHaltPending());
    std::vector<uint32_t> seenByHost;
    std::thread hostThread([&] {
        seenByHost.push_back(readFrame(host).type);
        seenByHost.push_back(readFrame(host).type);
        writeFrame(host, PlayerDebugger::kCommandContinue);
        seenByHost.push_back(readFrame(host).type);
    });
    session().haltBetweenFrames();
    hostThread.join();
    EXPECT_EQ(seenByHost, (std::vector<uint32_t> { 16, 27, 17 }));
    EXPECT_FALSE(player()->debuggerHalted());
    EXPECT_FALSE(session().isHalted());

    // Command 13 ends the session; the player goes on without it.
    writeFrame(host, PlayerDebugger::kCommandEndSession, { 0 });
    for (int i = 0; i < 5000 && session().isConnected(); ++i) {
        session().poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(session().isConnected());
    EXPECT_FALSE(session().isSessionActive());
    EXPECT_FALSE(readFrame(host, 2000).read) << "the connection was closed";
    ::close(host);
}

TEST_F(DebuggerConnectionTest, AListenedForHostIsConnectedAtOnce)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    debugging().listenDescriptor = pair[0];
    settings(true, "", true, true, 0);
    enableDebugger("a");
    EXPECT_TRUE(session().isSessionActive());
    EXPECT_EQ(session().hostAttempts(), 1);
    const std::vector<Frame> opening = readUntil(pair[1], PlayerDebugger::kMessageDebugInfoComplete);
    ASSERT_FALSE(opening.empty());
    EXPECT_EQ(opening.back().type, uint32_t(PlayerDebugger::kMessageDebugInfoComplete));
    ::close(pair[1]);
}

} // namespace
