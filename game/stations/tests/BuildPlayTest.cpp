// game/stations/tests/BuildPlayTest.cpp: the build station played through
// the host as the main program plays the game's movie, with scripted taps
// and drags: a one-cookie plate on the counter (handed over as the bake
// station's finish button does), vanilla tapped, the scooper turned once
// around the large bin in 75 frames, carried over the plate and let go; the
// darid lands on the cookie and the station turns to its toppings. Every
// frame equals the run repainted whole. The day's cycle is stood in for by
// updating the station before each frame; the turning finger by moving the
// station's dragger, as a scripted press over the large bin reaches no
// display object in a headless run (docs/design/game.md).
#include "game/core/tests/GameMovieTest.h"
#include "game/stations/tests/StationPlayFixture.h"
#include "platform/ios/gl/EAGLLayer.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <unistd.h>

namespace tvmplus::gametest {
namespace {

struct BuildRun {
    std::vector<std::vector<uint32_t>> frames;
    int32_t width = 0;
    std::string error;
    std::string mode;
    // Stage pixels: inside the large bin, on the darid's ball over the
    // cookie, and inside the small bin the vanilla shows in.
    std::pair<int, int> largeBin, darid, smallBin;
};

constexpr int kFirstFrame = 3;
constexpr int kTap = 20, kScoop = 60, kTurn = 75, kAim = kScoop + kTurn + 20, kCarry = 10;
constexpr int kLastFrame = kAim + kCarry + 40;

class BuildPlay : public StationPlay {
protected:
    // The day's objects the build station asks, the save owning vanilla,
    // chocolate and strawberry; the station with a one-cookie plate waiting.
    Atom openDay()
    {
        const Atom user = get(module(), "userData");
        const Atom indexes = game::construct(m_t, "Array");
        for (const char* flavour : { "icecream_vanilla", "icecream_chocolate", "icecream_strawberry" })
            call(indexes, "push", { text(flavour) });
        put(user, "toppingIndexes", indexes);
        const Atom ones = game::construct(m_t, "Array");
        for (int i = 0; i < 3; ++i)
            call(ones, "push", { num(1) });
        put(user, "toppingsUnlocked", ones);
        const Atom m = module();
        for (const auto& [field, cls] : { std::pair { "hud", "verodIred.screens.GameHUD" },
                 { "controls", "verodIred.events.GameControls" },
                 { "ticketManager", "verodIred.managers.TicketManager" },
                 { "bakeScreen", "verodIred.screens.BakeScreen" },
                 { "buildScreen", "verodIred.screens.BuildScreen" } })
            put(m, field, game::construct(m_t, cls, { m }));
        const Atom order = game::construct(m_t, "verodIred.models.FoodOrder", { m });
        const Atom food = game::definition(m_t, "verodIred.data.FoodData");
        // The cookie's clip (its mix shown from the library) as the bake
        // station sets it up before plating.
        const Atom cookie = game::construct(m_t, "verodIred.models.Cookie",
            { m, get(food, "DOUGH_REGULAR"), get(food, "MIXABLE_CHOCOLATECHIPS"), num(100), num(1500) });
        call(cookie, "setupCookie");
        call(order, "addCookie", { cookie, num(0), num(0) });
        const Atom screen = get(m, "buildScreen");
        call(screen, "addToWaitingQueue", { order });
        return screen;
    }

    BuildRun play(bool whole)
    {
        BuildRun run;
        HostSession session;
        ScriptObject* root = openGame(session, whole, run.error);
        if (!root)
            return run;
        Atom screen = kNullAtom;
        std::string script;
        run.error = inGame(session, root, [&] {
            call(module(), "removeSplashScreen");
            screen = openDay();
            call(get(module(), "hud"), "startTransition", { text("build"), num(1) });
            // Where the finger goes, in the station's units, with the
            // station where its slide ends.
            const Atom clip = get(screen, "clip");
            const Atom startX = get(clip, "x");
            put(clip, "x", num(0));
            const Atom row = get(clip, "icecreamholder");
            put(row, "x", get(module(), "OFFSCREEN_LEFT"));
            // The bin that shows vanilla (the catalogue's order of the owned).
            double vanillaX = -1;
            const Atom types = get(screen, "iceCreamTypes");
            for (uint32_t k = 0; k < uint32_t(numberOf(types, "length")); ++k)
                if (textOf(get(types, std::to_string(k))) == "icecream_vanilla")
                    vanillaX = 144.0 * k;
            const auto vanilla = onStage(row, vanillaX + 72, 100);
            run.smallBin = onStage(row, vanillaX + 30, 120);
            const double waitX = numberOf(call(game::definition(m_t, "quillane.api.utils.CoordUtility"),
                "getX", { num(47), num(19), num(-23) }));
            const auto waiting = onStage(clip, waitX, 116);
            const auto plate = onStage(clip, 240, 120);
            const double largeX = numberOf(screen, "iceCreamLargeTargetX");
            run.largeBin = onStage(clip, largeX + 225, 236);
            run.darid = onStage(clip, 240, 179);
            put(clip, "x", startX);
            char line[96];
            const auto add = [&](int frame, const char* what, std::pair<int, int> at) {
                std::snprintf(line, sizeof line, "%d %s %d %d\n", frame, what, at.first, at.second);
                script += line;
            };
            add(kTap, "tap", vanilla);
            add(kAim, "down", waiting);
            for (int i = 1; i <= kCarry; ++i)
                add(kAim + i, "move",
                    { waiting.first + (plate.first - waiting.first) * i / kCarry,
                        waiting.second + (plate.second - waiting.second) * i / kCarry });
            add(kAim + kCarry + 1, "up", plate);
        });
        if (!run.error.empty())
            return run;
        const std::string path = "/tmp/vh-build-play-" + std::to_string(getpid()) + ".txt";
        std::ofstream(path) << script;
        const bool loaded = session.loadInput(path);
        std::remove(path.c_str());
        if (!loaded) {
            run.error = session.error();
            return run;
        }
        for (int frame = kFirstFrame; frame <= kLastFrame; ++frame) {
            run.error = inGame(session, root, [&] {
                // The turning finger, a frame past the full turn.
                if (frame >= kScoop && frame <= kScoop + kTurn + 2) {
                    const double a = 2 * std::numbers::pi * (frame - kScoop) / kTurn;
                    const double x = numberOf(screen, "scoopingCenterX") + 83 * std::sin(a);
                    const double y = numberOf(screen, "scoopingCenterY") - 83 * std::cos(a);
                    if (frame == kScoop)
                        call(screen, "startDraggingScooper", { num(x), num(y), num(-1) });
                    put(get(screen, "daridDragger"), "x", num(x));
                    put(get(screen, "daridDragger"), "y", num(y));
                }
                call(screen, "updateScreen");
            });
            if (!run.error.empty())
                return run;
            session.runFrame();
            run.frames.push_back(session.layer().presentedImage());
        }
        run.width = session.layer().presentedWidth();
        run.error = inGame(session, root, [&] { run.mode = textOf(get(screen, "mode")); });
        return run;
    }
    static uint32_t pixel(const BuildRun& run, int frame, std::pair<int, int> at)
    {
        return run.frames[size_t(frame - kFirstFrame)]
                         [size_t(at.second) * size_t(run.width) + size_t(at.first)]
            & 0xFFFFFF;
    }
};

TEST_F(BuildPlay, VanillaScoopedInSeventyFiveFramesLandsOnTheCookieAndTheStationTurnsToToppings)
{
    const BuildRun dirty = play(false);
    ASSERT_EQ(dirty.error, "");
    EXPECT_EQ(logged("Clicked icecream_vanilla"), 1);
    EXPECT_EQ(logged("Percent = 100"), 1);
    EXPECT_EQ(logged("Enough scoops, switch to Topping"), 1);
    EXPECT_EQ(dirty.mode, "topping");
    // The large bin down by the circle while the darid is turned.
    EXPECT_EQ(pixel(dirty, kScoop + 10, dirty.largeBin), 0xC8D8E8u);
    // The vanilla darid on the cookie, and the bins' row emptied for the
    // toppings.
    EXPECT_NE(pixel(dirty, kAim, dirty.darid), 0xF8F0D0u);
    EXPECT_EQ(pixel(dirty, kLastFrame, dirty.darid), 0xF8F0D0u);
    EXPECT_NE(pixel(dirty, kTap, dirty.smallBin), pixel(dirty, kLastFrame, dirty.smallBin));
    const BuildRun whole = play(true);
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(whole.frames.size(), dirty.frames.size());
    // Byte for byte, as at the dough station.
    for (size_t i = 0; i < dirty.frames.size(); ++i) {
        size_t differing = 0;
        for (size_t p = 0; p < dirty.frames[i].size(); ++p)
            differing += dirty.frames[i][p] != whole.frames[i][p];
        EXPECT_EQ(differing, 0u) << "frame " << i + kFirstFrame;
    }
}

} // namespace
} // namespace tvmplus::gametest
