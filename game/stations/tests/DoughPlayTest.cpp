// game/stations/tests/DoughPlayTest.cpp: the dough station played through
// the host as the main program plays the game's movie, with scripted
// taps and drags: a dough chosen, the darid dragged across the zoomed bin
// in 75 frames (full score) or 30 (the floor), the chocolate chips tapped
// and the ball tossed to the bake station; every frame equal to the run
// repainted whole. The day's cycle is stood in for by updating the
// station before each frame.
#include "game/core/tests/GameMovieTest.h"
#include "game/stations/tests/StationPlayFixture.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace tvmplus::gametest {
namespace {

struct Played {
    std::vector<std::vector<uint32_t>> frames;
    int32_t width = 0;
    std::string error;
    std::vector<std::string> mixTypes; // of the bake station's waiting cookies
    std::pair<int, int> zoomedDough; // a stage pixel of the zoomed bin's dough
};

// Each run has a session of its own, one after the other, so the fixture
// opens none.
class DoughPlay : public StationPlay {
protected:
    // The game module's day as the dough station asks it, every dough and
    // mixable unlocked; the station.
    Atom openDay()
    {
        const Atom foodData = game::definition(m_t, "verodIred.data.FoodData");
        const Atom user = get(module(), "userData");
        const Atom indexes = game::construct(m_t, "Array");
        std::vector<double> ones;
        for (const Atom list : { call(foodData, "getDoughs"),
                 call(foodData, "getMixables", { call(user, "getMonth"), call(user, "isNewYear") }) })
            for (uint32_t i = 0; i < uint32_t(numberOf(list, "length")); ++i) {
                call(indexes, "push", { get(list, std::to_string(i)) });
                ones.push_back(1);
            }
        put(user, "toppingIndexes", indexes);
        put(user, "toppingsUnlocked", game::numbers(m_t, ones)->toAtom());
        const Atom m = module();
        for (const auto& [field, cls] : { std::pair { "hud", "verodIred.screens.GameHUD" },
                 { "controls", "verodIred.events.GameControls" },
                 { "ticketManager", "verodIred.managers.TicketManager" },
                 { "bakeScreen", "verodIred.screens.BakeScreen" },
                 { "doughScreen", "verodIred.screens.DoughScreen" } })
            put(m, field, game::construct(m_t, cls, { m }));
        return get(m, "doughScreen");
    }
    Atom regularBin(Atom screen)
    {
        const Atom types = get(screen, "doughTypes");
        for (uint32_t i = 0; i < uint32_t(numberOf(types, "length")); ++i)
            if (textOf(get(types, std::to_string(i))) == textOf(food("DOUGH_REGULAR")))
                return get(get(screen, "doughBins"), std::to_string(i));
        return kNullAtom;
    }

    // A run of its own session, painting what changed or the whole stage.
    Played play(bool whole, int dragFrames)
    {
        Played run;
        HostSession session;
        ScriptObject* root = openGame(session, whole, run.error);
        if (!root)
            return run;
        Atom screen = kNullAtom;
        std::string script;
        run.error = inGame(session, root, [&] {
            call(module(), "removeSplashScreen");
            screen = openDay();
            call(get(module(), "hud"), "startTransition", { text("dough"), num(1) });
            // Where the player's finger goes, in the station's units.
            const Atom clip = get(screen, "clip");
            const double offset = numberOf(call(game::definition(m_t, "quillane.api.utils.CoordUtility"),
                "getX", { num(10), num(38), num(38) }));
            const Atom startX = get(clip, "x");
            put(clip, "x", num(0));
            const auto bin = onStage(get(regularBin(screen), "clip"), 116, 32);
            const auto from = onStage(clip, offset + 1.62 * 20, 99 + 1.62 * 34);
            const auto to = onStage(clip, offset + 1.62 * 212, 99 + 1.62 * 34);
            run.zoomedDough = onStage(clip, offset + 1.62 * 150, 99 + 1.62 * 30);
            const Atom chips = call(screen, "getMixableBinCoord", { food("MIXABLE_CHOCOLATECHIPS") });
            const auto mixable = onStage(clip, numberOf(chips, "x") + 29, numberOf(chips, "y") + 26);
            put(clip, "x", startX);
            char line[96];
            std::snprintf(line, sizeof line, "20 tap %d %d\n", bin.first, bin.second);
            script += line;
            const int down = 60;
            std::snprintf(line, sizeof line, "%d down %d %d\n", down, from.first, from.second);
            script += line;
            for (int i = 1; i <= dragFrames; ++i) {
                const int x = from.first + (to.first - from.first) * i / dragFrames;
                std::snprintf(line, sizeof line, "%d move %d %d\n", down + i, x, from.second);
                script += line;
            }
            std::snprintf(line, sizeof line, "%d up %d %d\n", down + dragFrames + 1, to.first, to.second);
            script += line;
            std::snprintf(
                line, sizeof line, "%d tap %d %d\n", down + dragFrames + 12, mixable.first, mixable.second);
            script += line;
        });
        if (!run.error.empty())
            return run;
        const std::string path = "/tmp/vh-dough-play-" + std::to_string(getpid()) + ".txt";
        std::ofstream(path) << script;
        const bool loaded = session.loadInput(path);
        std::remove(path.c_str());
        if (!loaded) {
            run.error = session.error();
            return run;
        }
        for (int frame = 3; frame <= 60 + dragFrames + 90; ++frame) {
            run.error = inGame(session, root, [&] { call(screen, "updateScreen"); });
            if (!run.error.empty())
                return run;
            session.runFrame();
            run.frames.push_back(session.layer().presentedImage());
        }
        run.width = session.layer().presentedWidth();
        run.error = inGame(session, root, [&] {
            const Atom waiting = get(get(module(), "bakeScreen"), "waitingCookies");
            for (uint32_t i = 0; i < uint32_t(numberOf(waiting, "length")); ++i)
                run.mixTypes.push_back(textOf(get(get(waiting, std::to_string(i)), "mixType")));
        });
        return run;
    }
};

TEST_F(DoughPlay, ADaridAtPaceScoresAFullBallThatIsDippedAndTossedAndEveryFrameEqualsAWholeRepaint)
{
    const Played dirty = play(false, 75);
    ASSERT_EQ(dirty.error, "");
    EXPECT_EQ(logged("=== DARID SCORE: 100"), 1);
    EXPECT_EQ(logged("MOVED TOO FAST"), 0);
    EXPECT_EQ(dirty.mixTypes, std::vector<std::string> { "mix_chocolatechips" });
    // Frame 50: the chosen bin zoomed above the station, its dough drawn.
    const auto [x, y] = dirty.zoomedDough;
    EXPECT_EQ(dirty.frames[50 - 3][size_t(y) * size_t(dirty.width) + size_t(x)] & 0xFFFFFF, 0xE8C898u);
    const Played whole = play(true, 75);
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(whole.frames.size(), dirty.frames.size());
    // Byte for byte: the zoomed bins' captions lie over their lines, and
    // bitmaps copied apart from the rest once blended them differently
    // where a frame's dirty rectangles met other copies than its repaint.
    for (size_t i = 0; i < dirty.frames.size(); ++i) {
        size_t differing = 0;
        for (size_t p = 0; p < dirty.frames[i].size(); ++p)
            differing += dirty.frames[i][p] != whole.frames[i][p];
        EXPECT_EQ(differing, 0u) << "frame " << i + 3;
    }
}

TEST_F(DoughPlay, ADaridDraggedInThirtyFramesScoresTheFloor)
{
    const Played run = play(false, 30);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(logged("=== DARID SCORE: 80"), 1);
    EXPECT_EQ(run.mixTypes.size(), 1u);
}

} // namespace
} // namespace tvmplus::gametest
