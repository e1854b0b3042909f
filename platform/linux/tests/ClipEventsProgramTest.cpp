// platform/linux/tests/ClipEventsProgramTest.cpp: clip actions end to end.
// A root of newer content (movies/clip-events-root.qmvd) loads a version-6
// movie that places two clips with clip actions (movies/clip-events.qmvd);
// the scripted input (movies/clip-events.txt) taps one and presses A. At
// every run point of queued actions the test reads the player's four
// action lists before they are emptied: the tap's
// mouse down, the key's down and its press queue exactly the clips' blocks
// that answer them, in the order the broadcast and the lists give, and no
// block outlives its run point (no legacy bytecode runs). Every frame
// equals its whole repaint. With the test debugger host attached over
// 127.0.0.1 the same blocks reach the actions thread, and play goes on.
#include "legacy/objects/ActionList.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/DebugHostProcess.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "tools/debug/ActionListsObserver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Named, so that the unity build keeps these helpers apart from others'.
namespace clipeventsprogram {

constexpr int kFrames = 10;

// One queued block: its list, its clip and the number its code pushes (the
// record's place in the clip's clip actions).
struct Queued {
    int queue = -1;
    std::string clip;
    int32_t mark = -1;
    bool operator==(const Queued&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Queued& q)
{
    return out << "{" << q.queue << " " << q.clip << " " << q.mark << "}";
}

// What one run point found queued, in which frame and on which thread.
struct RunPoint {
    int frame = 0;
    bool onSessionThread = false;
    std::vector<Queued> blocks;
};

struct Observed {
    std::thread::id sessionThread = std::this_thread::get_id();
    int frame = 0;
    std::vector<RunPoint> runs;
};

// The code the movie tool writes for a record: push the 32-bit integer
// mark, pop.
int32_t markOf(const ActionRecord* record)
{
    const uint8_t* code = record->code;
    if (!code || record->length < 9 || code[0] != 0x96 || code[1] != 5 || code[3] != 7 || code[8] != 0x17)
        return -1;
    return int32_t(
        uint32_t(code[4]) | uint32_t(code[5]) << 8 | uint32_t(code[6]) << 16 | uint32_t(code[7]) << 24);
}

std::string clipName(const ActionRecord* record)
{
    SObject* node = record->thread ? record->thread->rootObject() : nullptr;
    if (!node || !node->name().stringValue())
        return "?";
    return std::string(node->name().stringValue()->utf8());
}

void observe(CorePlayer& player, void* context)
{
    auto* seen = static_cast<Observed*>(context);
    RunPoint run { seen->frame, std::this_thread::get_id() == seen->sessionThread, {} };
    for (int queue = CorePlayer::kInitQueue; queue <= CorePlayer::kLateQueue; ++queue)
        for (ActionRecord* record = player.actionList(queue)->head(); record; record = record->next)
            run.blocks.push_back({ queue, clipName(record), markOf(record) });
    if (!run.blocks.empty())
        seen->runs.push_back(std::move(run));
}

// The tap on "first" (frame 5): every registered clip hears the mouse
// down, the last registered first. The key A (frame 7): its down the same
// way, each clip's records in file order; its press only the first clip
// acting as a button whose record names the key ("second"'s names B).
const std::vector<std::pair<int, std::vector<Queued>>> kExpected = {
    { 5, { { CorePlayer::kNormalQueue, "second", 1 }, { CorePlayer::kNormalQueue, "first", 2 } } },
    { 7,
        { { CorePlayer::kNormalQueue, "second", 2 }, { CorePlayer::kNormalQueue, "first", 1 },
            { CorePlayer::kNormalQueue, "first", 4 } } },
    { 7, { { CorePlayer::kNormalQueue, "first", 3 } } },
};

class ClipEventsProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir
            = std::filesystem::temp_directory_path().string() + "/vh-clip-events-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
        setActionListsObserver(observe, &m_seen);
    }
    void TearDown() override
    {
        m_session.reset();
        setActionListsObserver(nullptr, nullptr);
        std::filesystem::remove_all(m_dir);
    }

    void open()
    {
        ASSERT_TRUE(m_session->open(VH_CLIP_EVENTS_ROOT_MOVIE, nullptr)) << m_session->error();
        ASSERT_TRUE(m_session->loadInput(
            std::string(VH_SOURCE_ROOT) + "/platform/linux/tests/movies/clip-events.txt"))
            << m_session->error();
    }

    // The frames, each painted as its whole repaint, and no block left
    // queued after any of them; the last frame's image.
    std::vector<uint32_t> play()
    {
        std::vector<uint32_t> painted;
        for (int frame = 1; frame <= kFrames; ++frame) {
            SCOPED_TRACE(frame);
            m_seen.frame = frame;
            m_session->runFrame();
            EXPECT_FALSE(m_session->inputRefused()) << m_session->error();
            std::vector<uint32_t> whole;
            EXPECT_TRUE(m_session->paintWholeBeside(whole)) << m_session->error();
            painted = m_session->layer().presentedImage();
            EXPECT_EQ(whole.size(), painted.size());
            size_t differing = 0;
            for (size_t i = 0; i < whole.size() && i < painted.size(); ++i)
                differing += (whole[i] & 0xFFFFFFu) != (painted[i] & 0xFFFFFFu);
            EXPECT_EQ(differing, 0u);
            for (int queue = CorePlayer::kInitQueue; queue <= CorePlayer::kLateQueue; ++queue)
                EXPECT_TRUE(m_session->player()->actionList(queue)->isEmpty()) << queue;
        }
        return painted;
    }

    // The run points found what kExpected says, each on the session's own
    // thread or each on another (the actions thread).
    void expectTheBlocks(bool onSessionThread)
    {
        std::ostringstream found;
        for (const RunPoint& run : m_seen.runs) {
            found << "frame " << run.frame << (run.onSessionThread ? "" : " (another thread)") << ":";
            for (const Queued& q : run.blocks)
                found << " " << q;
            found << "\n";
        }
        ASSERT_EQ(m_seen.runs.size(), kExpected.size()) << found.str();
        for (size_t i = 0; i < kExpected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(m_seen.runs[i].frame, kExpected[i].first);
            EXPECT_EQ(m_seen.runs[i].blocks, kExpected[i].second);
            EXPECT_EQ(m_seen.runs[i].onSessionThread, onSessionThread);
        }
    }

    // The grey bar of the last frame stands at 70..90, 100..110.
    void expectTheLastFrame(const std::vector<uint32_t>& image)
    {
        const auto at = [&](int32_t x, int32_t y) {
            const size_t i = size_t(y) * size_t(m_session->stageWidth()) + size_t(x);
            return i < image.size() ? image[i] & 0xFFFFFFu : 0xDEADu;
        };
        EXPECT_EQ(at(75, 105), 0x888888u);
        EXPECT_EQ(at(5, 105), 0xFFFFFFu);
        EXPECT_EQ(at(40, 50), 0xCC2222u);
    }

    std::string m_dir;
    Observed m_seen;
    std::unique_ptr<HostSession> m_session;
};

TEST_F(ClipEventsProgramTest, InputQueuesTheClipsBlocksInOrder)
{
    m_session = std::make_unique<HostSession>();
    open();
    const std::vector<uint32_t> last = play();
    expectTheBlocks(true);
    expectTheLastFrame(last);
}

TEST_F(ClipEventsProgramTest, AnAttachedDebuggerTakesTheBlocksOnTheActionsThread)
{
    const int port = linuxhost::freeLoopbackPort();
    const std::string descriptor = m_dir + "/application.xml";
    std::ofstream(descriptor)
        << "<application><id>test.clipevents</id><initialWindow><content>clip-events.qmv"
           "</content></initialWindow><iPhone><InfoAdditions><![CDATA[<key>"
           "incomingDebugPort</key><integer>"
        << port << "</integer>]]></InfoAdditions></iPhone></application>";
    // The host halts the player at the first frame's end and lets it go:
    // until that first halt the root's VM would take it itself, on the
    // session's thread.
    linuxhost::DebugHost host(m_dir + "/host.log",
        { "--connect", "127.0.0.1:" + std::to_string(port), "--on", "25:1=16", "--on", "27:1=15", "--timeout",
            "60" });
    m_session = std::make_unique<HostSession>();
    ASSERT_TRUE(m_session->readDescriptor(descriptor)) << m_session->error();
    m_session->setRemoteDebugging(true);
    open();
    const std::vector<uint32_t> last = play();
    expectTheBlocks(false);
    expectTheLastFrame(last);
    // The session lasted the whole run: the player closed it at its end.
    m_session.reset();
    EXPECT_EQ(host.finish(), 0);
    const std::vector<std::string> lines = host.log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "connected");
    EXPECT_EQ(lines.back(), "closed");
}

} // namespace clipeventsprogram
