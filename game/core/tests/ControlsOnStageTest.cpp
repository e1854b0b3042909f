// game/core/tests/ControlsOnStageTest.cpp: every control of each screen the
// game shows lies whole on the visible stage at each screen shape the
// shell's letterbox gives, and the pointer reaches it at its centre: what
// a person sees is what a person can press.
#include "game/core/tests/ControlsOnStage.h"
#include "game/core/tests/CaptionsOnStage.h"
#include "game/core/tests/DayEndFixture.h"
#include "runtime/vm/core/Random.h"

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace controlsonstagetest {
namespace {

using namespace tvmplus;
using gametest::onstage::ControlWalk;
using gametest::onstage::kScreenShapes;
using gametest::onstage::ScreenShape;

class ControlsOnStageTest : public gametest::DayEndFixture,
                            public ::testing::WithParamInterface<std::tuple<int, int>> {
public:
    void runFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_session.runFrame();
    }
    // Over a new slot 1 on day 2, the title gone.
    void fromNewSlot()
    {
        call(module(), "removeSplashScreen");
        newSlot();
        standSound();
        put(get(module(), "userData"), "currentDay", num(2));
    }
    // The minigame host as the day's end opens it, with tickets to play.
    void openMiniGame(const char* game)
    {
        fromNewSlot();
        put(get(module(), "userData"), "totalTickets", num(2));
        call(module(), "showMiniGameScreen", { text(game) });
    }
    void panelAt(const char* section)
    {
        fromNewSlot();
        call(module(), "showStartDayPanel", { kFalseAtom });
        call(get(module(), "startDayPanel"), "setSection", { text(section), num(1) });
    }
    using DayEndFixture::call;
    using DayEndFixture::get;
    using DayEndFixture::module;
    using DayEndFixture::num;
    using DayEndFixture::text;
};

// A screen: the steps that open it in the movie, each with the frames it
// takes to settle.
using Step = std::pair<std::function<void(ControlsOnStageTest&)>, int>;
struct Screen {
    const char* name;
    std::vector<Step> steps;
};

const std::vector<Screen>& screens()
{
    using T = ControlsOnStageTest;
    const auto show = [](const char* screen) {
        return Step { [screen](T& f) {
                         f.fromNewSlot();
                         f.call(f.module(), screen);
                     },
            60 };
    };
    // A minigame as the host's Play starts it, once the host waits.
    const auto playing = [](const char* game) {
        return std::vector<Step> { { [game](T& f) { f.openMiniGame(game); }, 110 },
            { [](T& f) { f.call(f.get(f.module(), "miniGameScreen"), "clickPlay", { kNullAtom }); }, 90 } };
    };
    static const std::vector<Screen> all = {
        { "title", { { [](T&) {}, 100 } } },
        { "slots", { show("showSlotSelectScreen") } },
        { "intro", { show("showIntroScreen") } },
        { "panelStats", { { [](T& f) { f.panelAt("stats"); }, 40 } } },
        { "panelStickers", { { [](T& f) { f.panelAt("stickers"); }, 40 } } },
        { "panelParade", { { [](T& f) { f.panelAt("parade"); }, 40 } } },
        { "parade",
            { { [](T& f) { f.panelAt("parade"); }, 40 },
                { [](T& f) {
                     f.call(f.get(f.get(f.module(), "startDayPanel"), "parade"), "clickStart", { kNullAtom });
                 },
                    150 } } },
        { "panelHelp", { { [](T& f) { f.panelAt("help"); }, 40 } } },
        { "panelSettings", { { [](T& f) { f.panelAt("settings"); }, 40 } } },
        { "panelChefEditor", { { [](T& f) { f.panelAt("charactereditor"); }, 40 } } },
        { "panelLobby", { { [](T& f) { f.panelAt("lobby"); }, 40 } } },
        { "panelCookbook", { { [](T& f) { f.panelAt("cookbook"); }, 40 } } },
        { "panelCustomers", { { [](T& f) { f.panelAt("customers"); }, 40 } } },
        { "chefEditor",
            { { [](T& f) {
                   f.fromNewSlot();
                   f.call(f.module(), "showNewCustomWorkerScreen", { f.num(1) });
               },
                60 } } },
        { "miniGameHost", { { [](T& f) { f.openMiniGame(""); }, 110 } } },
        { "hotshot", playing("hotshot") },
        { "skeeball", playing("skeeball") },
        { "fashion", playing("fashion") },
        { "slider", playing("slider") },
        { "chili", playing("chili") },
        { "mess", playing("mess") },
        { "pitching", playing("pitching") },
        { "shop", { show("showShopScreen") } },
        { "hiring", { show("showNewHireScreen") } },
        { "pause", { show("showMenuScreen") } },
        { "results", { show("showEndOfDayScreen") } },
    };
    return all;
}

TEST_P(ControlsOnStageTest, EachControlLiesOnTheVisibleStageAndTakesItsCentre)
{
    const Screen& screen = screens()[size_t(std::get<0>(GetParam()))];
    const auto shape = kScreenShapes[std::get<1>(GetParam())];
    m_session.resizeScreen(shape.width, shape.height);
    runFrames(2);
    for (const Step& step : screen.steps) {
        ASSERT_EQ(inMovie([&] { step.first(*this); }), "");
        runFrames(step.second);
    }
    std::string misplaced;
    ASSERT_EQ(inMovie([&] {
        // A stage unit, the width of an outline's stroke.
        const double unit = numberOf(module(), "upscaleAmount");
        misplaced = ControlWalk(m_t, m_session).misplaced(unit);
    }),
        "");
    EXPECT_EQ(misplaced, "");
}

// No two captions of a screen overlap, at the screen shape a window opens
// with: each is read on its own.
class CaptionsApartTest : public ControlsOnStageTest { };

TEST_P(CaptionsApartTest, NoTwoCaptionsOfAScreenOverlap)
{
    const Screen& screen = screens()[size_t(std::get<0>(GetParam()))];
    runFrames(2);
    for (const Step& step : screen.steps) {
        ASSERT_EQ(inMovie([&] { step.first(*this); }), "");
        runFrames(step.second);
    }
    DisplayList* list = m_session.player()->mainDisplayList();
    EXPECT_EQ(gametest::onstage::CaptionWalk(m_t).overlapping(
                  list, m_session.stageWidth() * 20, m_session.stageHeight() * 20, 20),
        "");
}

// The controls of the heads-up display and of the station on show as day 1
// plays them from its input file (the file a person plays, at 1136 x 640),
// with the file's own seed, as `parlour --seed 1` plays it, so that its
// customers, orders and bakes come when its steps expect: at frames where
// no step falls for a while, the screen takes each shape in turn, settles
// and is walked, then goes back to 1136 x 640 for the steps to come.
class DayScreensOnStageTest : public gametest::DayEndFixture {
protected:
    void SetUp() override
    {
        Random::setFixedSeed(1);
        DayEndFixture::SetUp();
    }
    void TearDown() override
    {
        DayEndFixture::TearDown();
        Random::clearFixedSeed();
    }
};

TEST_F(DayScreensOnStageTest, TheCounterAndTheStationsAsDayOnePlaysThem)
{
    ASSERT_TRUE(m_session.loadInput(std::string(VH_PLAY_DIR) + "/day1.txt")) << m_session.error();
    // Each check's station is walked too, but for the parts it puts out of
    // sight or out of reach on purpose: the build station's back and trash
    // widgets, slid past the screen's edges while unused, and its ice-cream
    // row, under the doors while a bin is open.
    const struct {
        int frame;
        const char* screen;
        const char* station; // the module's field of the station on show
        std::vector<std::string> leftOut;
    } checks[] = { { 1200, "the tutorial's first step", "orderScreen", {} },
        { 1490, "the counter", "orderScreen", {} }, { 1750, "the dough station", "doughScreen", {} },
        { 1940, "the bake station", "bakeScreen", {} },
        { 2500, "the build station", "buildScreen", { "back_widget" } },
        { 2545, "the build station's open bin", "buildScreen", { "trash_widget", "icecreamholder" } } };
    constexpr ScreenShape kShapesThenBack[] = { { 960, 640 }, { 2436, 1125 }, { 1136, 640 } };
    int frame = 2; // the fixture's start ran two
    for (const auto& check : checks) {
        SCOPED_TRACE(check.screen);
        for (; frame < check.frame; ++frame)
            m_session.runFrame();
        ASSERT_FALSE(m_session.ended()) << m_session.error();
        for (const auto& shape : kShapesThenBack) {
            m_session.resizeScreen(shape.width, shape.height);
            for (int i = 0; i < 3; ++i, ++frame)
                m_session.runFrame();
            std::string misplaced;
            ASSERT_EQ(inMovie([&] {
                const double unit = m_t->core()->atomToNumber(game::get(m_t, module(), "upscaleAmount"));
                // The display and the station are objects of the game; the
                // walk is kept to their clips on the stage.
                ControlWalk display(m_t, m_session);
                display.only(get(get(module(), "hud"), "clip"));
                ASSERT_FALSE(display.controls().empty());
                misplaced = display.misplaced(unit);
                const Atom station = get(module(), check.station);
                ASSERT_EQ(get(station, "isActive"), kTrueAtom);
                misplaced
                    += ControlWalk(m_t, m_session).only(get(station, "clip"), check.leftOut).misplaced(unit);
            }),
                "");
            EXPECT_EQ(misplaced, "") << shape.width << "x" << shape.height;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ControlsOnStageTest,
    ::testing::Combine(::testing::Range(0, int(screens().size())), ::testing::Range(0, 3)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
        const auto shape = kScreenShapes[std::get<1>(info.param)];
        return std::string(screens()[size_t(std::get<0>(info.param))].name) + "_"
            + std::to_string(shape.width) + "x" + std::to_string(shape.height);
    });

INSTANTIATE_TEST_SUITE_P(Screens, CaptionsApartTest,
    ::testing::Combine(::testing::Range(0, int(screens().size())), ::testing::Values(0)),
    [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
        return std::string(screens()[size_t(std::get<0>(info.param))].name);
    });

} // namespace
} // namespace controlsonstagetest
