// platform/linux/tests/DebugPromptProgramTest.cpp: the device's host prompt
// in the main program's set-up. A host typed at the prompt that does not
// answer has the prompt shown again; once it is gone the next frame draws
// the stage it covered again, whole.
#include "platform/ios/player/DebuggerAlerts.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/DebugHostProcess.h"
#include "player/core/CorePlayer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "tools/debug/PlayerDebugger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace linuxhost::debugprompt {
namespace {

// A mark the player did not paint, on the pixel of the stage's top left
// corner; whether the next frame painted over it.
class CornerMark {
public:
    explicit CornerMark(HostSession& session)
        : m_surface(*session.surface())
    {
        session.stageToView(m_x, m_y);
        m_shown = at();
        at() = m_shown ^ 0x00FFFFFFu;
        m_surface.unlock(1);
    }
    // What the player showed there goes back.
    ~CornerMark()
    {
        at() = m_shown;
        m_surface.unlock(1);
    }
    bool paintedOver()
    {
        const bool over = at() == m_shown;
        m_surface.unlock(1);
        return over;
    }

private:
    uint32_t& at()
    {
        EXPECT_TRUE(m_surface.lock(nullptr));
        return reinterpret_cast<uint32_t*>(
            m_surface.getPixels() + ptrdiff_t(m_y) * m_surface.getRowBytes())[m_x];
    }
    PixelSurface& m_surface;
    int32_t m_x = 1;
    int32_t m_y = 1;
    uint32_t m_shown = 0;
};

TEST(DebugPromptProgramTest, APromptShownAgainHasTheStageDrawnAgainWhole)
{
    // A movie without a debug password: the player dials no host of its
    // own (a host another test listens with stays that test's).
    auto session = std::make_unique<HostSession>();
    session->setRemoteDebugging(true);
    ASSERT_TRUE(session->open(VH_DEMO_MOVIE, nullptr)) << session->error();
    for (int frame = 0; frame < 3; ++frame)
        session->runFrame();
    CorePlayer* player = session->player();
    ASSERT_NE(session->surface(), nullptr);
    {
        // A frame paints only what changed: not the corner.
        CornerMark mark(*session);
        session->runFrame();
        EXPECT_FALSE(mark.paintedOver());
    }

    // The person types a host where nothing listens, then cancels.
    std::vector<std::string> prompts;
    DebuggerAlerts::setAnswerer([&prompts](const DebuggerAlerts::Alert& alert) {
        prompts.push_back(alert.title);
        DebuggerAlerts::Answer answer;
        answer.pressed = true;
        if (prompts.size() == 1) {
            answer.button = 1;
            answer.text = "127.0.0.1";
        }
        return answer;
    });
    // The password a movie's enable-debugger tag gives; then a prompt.
    player->debugger().setPassword("parlour");
    player->debugger().setHostPort(uint16_t(freeLoopbackPort()));
    EXPECT_FALSE(player->debugger().connect(true));
    DebuggerAlerts::setAnswerer(nullptr);
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_FALSE(player->debugger().isSessionActive());

    {
        CornerMark mark(*session);
        session->runFrame();
        EXPECT_TRUE(mark.paintedOver()) << "the next frame draws the whole stage";
    }
    // What a frame painted the next one paints again; then the stage is
    // back to painting what changed.
    session->runFrame();
    {
        CornerMark again(*session);
        session->runFrame();
        EXPECT_FALSE(again.paintedOver()) << "drawn whole once";
    }
    session.reset();
}

} // namespace
} // namespace linuxhost::debugprompt
