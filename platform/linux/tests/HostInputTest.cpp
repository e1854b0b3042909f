// platform/linux/tests/HostInputTest.cpp: the host's pointer input: the
// scripted-input file of headless runs, and a scripted tap reaching the
// player's main view at the frame it names, the same way every run.
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/ScriptedInput.h"
#include "player/display/DisplayList.h"
#include "player/input/MouseState.h"
#include "player/input/View.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

TEST(ScriptedInputTest, StepsInFileOrderDueBeforeTheirFrame)
{
    ScriptedInput input;
    ASSERT_TRUE(input.parse("# a tap and a drag\n"
                            "2 tap 10 20\n"
                            "\n"
                            "3 down 1 2 view\n"
                            "3 move 5 6 stage\n"
                            "5 up -4 7\n"))
        << input.error();
    ASSERT_EQ(input.steps().size(), 4u);
    EXPECT_TRUE(input.steps()[1].viewPixels);
    EXPECT_FALSE(input.steps()[2].viewPixels);
    EXPECT_TRUE(input.take(1).empty());
    EXPECT_EQ(input.take(2).size(), 1u);
    EXPECT_EQ(input.take(4).size(), 2u);
    EXPECT_EQ(input.take(4).size(), 0u) << "each step once";
    const auto last = input.take(100);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].action, ScriptedInput::Action::Up);
    EXPECT_EQ(last[0].x, -4);
}

TEST(ScriptedInputTest, ABadLineIsNamedAndNothingIsKept)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        { "1 tap 1", "1: expected FRAME ACTION X Y [stage|view]" },
        { "0 tap 1 2", "1: the frame must be a whole number from 1, not 0" },
        { "x tap 1 2", "1: the frame must be a whole number from 1, not x" },
        { "1 tap 1 2\n# ok\n2 poke 1 2", "3: unknown action poke (tap, down, move or up)" },
        { "1 tap 1 99999999999", "1: X and Y must be whole pixels within +-1048576" },
        { "1 tap 1 2 inches", "1: the unit is stage or view, not inches" },
        { "3 tap 1 2\n2 tap 1 2", "2: frame 2 comes before the frame of an earlier line" },
        { "1 tap 1 2 view extra", "1: expected FRAME ACTION X Y [stage|view]" },
    };
    for (const Case& c : cases) {
        ScriptedInput input;
        EXPECT_FALSE(input.parse(c.text)) << c.text;
        EXPECT_EQ(input.error(), c.error);
        EXPECT_TRUE(input.steps().empty());
    }
    ScriptedInput missing;
    EXPECT_FALSE(missing.load("/nonexistent/input.txt"));
    EXPECT_EQ(missing.error(), "cannot read /nonexistent/input.txt");
}

// What the main view hears, without taking it from the player.
class Witness final : public View::EventListener {
public:
    bool mouseDown(View&, int32_t x, int32_t y) override { return add("down", x, y); }
    bool mouseMove(View&, int32_t x, int32_t y) override { return add("move", x, y); }
    bool mouseUp(View&, int32_t x, int32_t y) override { return add("up", x, y); }
    std::string log;

private:
    bool add(const char* what, int32_t x, int32_t y)
    {
        log += std::string(log.empty() ? "" : " ") + what + "(" + std::to_string(x) + "," + std::to_string(y)
            + ")@" + std::to_string(frame);
        return false;
    }

public:
    int frame = 0;
};

std::string tapRun(const std::string& inputPath)
{
    HostSession session;
    EXPECT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    EXPECT_TRUE(session.loadInput(inputPath)) << session.error();
    Witness witness;
    session.view().addInputListener(&witness);
    for (witness.frame = 1; witness.frame <= 3; ++witness.frame)
        session.runFrame();
    EXPECT_FALSE(session.player()->mouse().mouseDown) << "the tap was released";
    EXPECT_EQ(session.player()->mouse().mousePosition.x, 160);
    session.view().removeInputListener(&witness);
    return witness.log;
}

TEST(HostInputTest, AScriptedTapReachesTheMainViewAtItsFrameEveryRun)
{
    const std::string path = ::testing::TempDir() + "host-input-tap.txt";
    {
        std::ofstream file(path);
        file << "2 tap 160 120\n";
    }
    const std::string first = tapRun(path);
    EXPECT_EQ(first, "move(160,120)@2 down(160,120)@2 up(160,120)@2");
    EXPECT_EQ(tapRun(path), first);
    std::remove(path.c_str());
}

} // namespace
