// game/core/tests/FinishDaySceneTest.cpp: the scene that closes a day,
// played frame by frame in the game's movie: the closing music and the
// worker's reaction on their frames, the waiter only once hired, a tap that
// changes nothing, the street's closing look by the month, the exit into the
// day's end, and the pictures drawn ahead of the frames that collect.
#include "game/core/tests/DayEndFixture.h"
#include "gen/game/FinishDayScreen.h"
#include "gen/game/GameHUD.h"
#include "player/display/natives/BitmapObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/gc/GC.h"

#include <map>
#include <string>

namespace finishdaytest {
namespace {

using namespace tvmplus;

class FinishDaySceneTest : public tvmplus::gametest::DayEndFixture {
protected:
    Atom scene() { return get(module(), "finishDayScreen"); }
    Atom sceneClip() { return get(scene(), "clip"); }
    // The results that the day's end shows are a stand-in here: the module
    // makes none while its field is held.
    void standInResults()
    {
        gamelib::GameModuleSlotsAccess<>(moduleClip())
            .setEndOfDayScreen(game::objectOf(recorder("results", { "destroy" })));
    }
};

TEST_F(FinishDaySceneTest, TheSceneRunsOnItsFramesThenEndsTheDay)
{
    std::map<std::string, double> firstFrameOf;
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        put(module(), "isCheatMode", kTrueAtom);
        call(module(), "showFinishDayScreen");
        EXPECT_TRUE(called("sound.switchMusic none"));
        EXPECT_EQ(textOf(get(get(scene(), "worker"), "lastAnimation")), "finishday");
        // Without a waiter the waiter's place is hidden.
        EXPECT_TRUE(atomIsNull(get(scene(), "waiter")));
        EXPECT_EQ(get(get(sceneClip(), "waiterholder"), "visible"), kFalseAtom);
    }),
        "");
    bool finished = false;
    std::string reaction;
    double lastX = 0;
    for (int i = 0; i < 200 && !finished; ++i) {
        m_calls.clear();
        frame([&] {
            if (atomIsNull(scene())) {
                finished = true;
                return;
            }
            const double at = numberOf(sceneClip(), "currentFrame");
            for (const std::string& call : m_calls)
                firstFrameOf.emplace(call, at);
            if (at == 52)
                reaction = textOf(get(get(scene(), "worker"), "lastAnimation"));
            // A tap, in cheat mode too, leaves the timeline where it is.
            if (at == 20) {
                call(scene(), "clickScreen", { kNullAtom });
                EXPECT_EQ(numberOf(sceneClip(), "currentFrame"), 20);
            }
            lastX = numberOf(sceneClip(), "x");
        });
        if (i == 1 || i == 60 || i == 100) {
            EXPECT_TRUE(paintedAsWhole()) << "frame " << i + 1;
        }
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(firstFrameOf["sound.playMusicClip endofday.wav"], 3);
    EXPECT_EQ(reaction, "score_ok");
    EXPECT_LT(lastX, -566); // it left to the left (-568) before the day ended
    ASSERT_EQ(inMovie([&] {
        // The day is over and its end has begun: the results are up, alone
        // on the overlay.
        EXPECT_EQ(get(module(), "dayIsOver"), kTrueAtom);
        EXPECT_FALSE(atomIsNull(get(module(), "endOfDayScreen")));
        EXPECT_EQ(numberOf(get(module(), "gameOverlay"), "numChildren"), 1);
        EXPECT_EQ(numberOf(get(module(), "userData"), "currentDay"), 2);
    }),
        "");
}

TEST_F(FinishDaySceneTest, AHiredWaiterReactsAndTheStreetFollowsTheMonth)
{
    ASSERT_EQ(inMovie([&] {
        standSound();
        standInResults();
        const Atom user = get(module(), "userData");
        put(user, "didCreateWaiter", kTrueAtom);
        // Frame 26 in the first month before the first new year, then the
        // month's even frame; the background's art shows its frame's shade.
        const struct {
            double rank, frame;
            uint32_t shade;
        } cases[] = { { 1, 26, 0xF6A37C }, { 6, 6, 0x7EAFCC }, { 61, 4, 0x72A9D4 } };
        for (const auto& each : cases) {
            SCOPED_TRACE(each.rank);
            put(user, "myRank", num(each.rank));
            call(module(), "showFinishDayScreen");
            EXPECT_EQ(textOf(get(get(scene(), "waiter"), "lastAnimation")), "react2");
            EXPECT_EQ(get(get(sceneClip(), "waiterholder"), "visible"), kTrueAtom);
            for (const char* layer : { "bg", "mg", "fg" })
                EXPECT_EQ(numberOf(get(sceneClip(), layer), "currentFrame"), each.frame) << layer;
            const Atom picture = get(scene(), "backdropBMP");
            const double pixel = m_t->core()->atomToNumber(call(picture, "getPixel32",
                { num(numberOf(picture, "width") * 0.75), num(numberOf(picture, "height") * 0.3) }));
            EXPECT_EQ(uint32_t(pixel), 0xFF000000u | each.shade) << std::hex << uint32_t(pixel);
            // The middle ground and the open sign went into the background
            // and away with it; the clip takes no taps.
            for (const char* layer : { "bg", "mg", "opensign", "fg" })
                EXPECT_TRUE(atomIsNull(get(get(sceneClip(), layer), "parent"))) << layer;
            EXPECT_EQ(get(sceneClip(), "mouseEnabled"), kFalseAtom);
            EXPECT_FALSE(atomIsNullOrUndefined(get(scene(), "foregroundBitmap")));
            call(module(), "removeFinishDayScreen");
            EXPECT_TRUE(atomIsNull(scene()));
        }
    }),
        "");
}

// The results' lobby backdrop is drawn in the scene's still frame 30, not in
// the frame that ends the day (which tears the day down and collects): the
// results take that drawing when the lobby's looks are still those it was
// drawn from, and draw their own, the other's pixels freed, when not.
TEST_F(FinishDaySceneTest, TheResultsBackdropIsDrawnAheadInAStillFrame)
{
    const struct {
        const char* name;
        bool repapered; // the wallpaper changed after frame 30
    } cases[] = { { "looks kept", false }, { "wallpaper changed", true } };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Atom ahead = kNullAtom;
        double aheadFrom = 0;
        ASSERT_EQ(inMovie([&] {
            newSlot();
            standSound();
            call(module(), "showFinishDayScreen");
        }),
            "");
        bool finished = false;
        for (int i = 0; i < 200 && !finished; ++i)
            frame([&] {
                if (atomIsNull(scene())) {
                    finished = true;
                    return;
                }
                auto slots = gamelib::FinishDayScreenSlotsAccess<>(game::objectOf(scene()));
                if (slots.aheadBackdrop() && !aheadFrom) {
                    ahead = slots.aheadBackdrop()->toAtom();
                    aheadFrom = numberOf(sceneClip(), "currentFrame");
                    if (each.repapered)
                        put(get(module(), "userData"), "lobbyWallpaper", num(3));
                }
            });
        ASSERT_TRUE(finished);
        EXPECT_EQ(aheadFrom, 30);
        ASSERT_FALSE(atomIsNull(ahead));
        ASSERT_EQ(inMovie([&] {
            const Atom results = get(module(), "endOfDayScreen");
            const Atom shown = get(results, "backdropBitmap");
            EXPECT_EQ(shown == ahead, !each.repapered);
            // The one drawn ahead is what the results would draw now, or,
            // not taken, its pixels are gone.
            const Atom fresh = call(results, "createLobbyBackdropBitmap");
            EXPECT_EQ(m_t->core()->atomToNumber(
                          call(get(shown, "bitmapData"), "compare", { get(fresh, "bitmapData") })),
                0);
            if (each.repapered) {
                EXPECT_TRUE(
                    static_cast<BitmapDataObject*>(game::objectOf(get(ahead, "bitmapData")))->isDisposed());
            }
            call(module(), "removeEndOfDayScreen");
        }),
            "");
    }
}

// The last serve's switch to the day's end, with a station sliding out,
// draws the closing street's pixels at once and asks for the collection they
// bring near, so that the frame that ends the slide (the station's full
// collection, then the scene) neither draws them nor runs two collections.
// The scene takes them while the month is the one they show, and otherwise
// draws its own, the others' pixels freed; with no station to slide out the
// scene comes at once and draws its own.
TEST_F(FinishDaySceneTest, TheLastServeDrawsTheClosingStreetAhead)
{
    VHgc::GC* gc = m_session.player()->gc();
    const auto pauses = [&] { return gc->policy().phaseCount(VHgc::GCPolicy::kFinalKind); };
    const struct {
        const char* name;
        bool stationShown, monthChanged;
    } cases[] = { { "no station shown", false, false }, { "a station slides out", true, false },
        { "the month changed meanwhile", true, true } };
    // One stretch in the movie, so that the pixels drawn with none ahead
    // stay on the stack the collector scans.
    ASSERT_EQ(inMovie([&] {
        Atom reference[2] = { kNullAtom, kNullAtom };
        for (const auto& each : cases) {
            SCOPED_TRACE(each.name);
            newSlot();
            standSound();
            const Atom m = module();
            put(get(m, "userData"), "myRank", num(6));
            put(m, "customerManager", game::construct(m_t, "verodIred.managers.CustomerManager", { m }));
            put(m, "ticketManager", game::construct(m_t, "verodIred.managers.TicketManager", { m }));
            const Atom hud = game::construct(m_t, "verodIred.screens.GameHUD", { m });
            put(m, "hud", hud);
            // The stations are stand-ins that record their calls.
            gamelib::GameModuleSlotsAccess<> slotsOfModule(moduleClip());
            slotsOfModule.setBakeScreen(game::objectOf(recorder("bakeScreen", { "checkForEndingFoods" })));
            slotsOfModule.setGiveOrderScreen(
                game::objectOf(recorder("giveOrderScreen", { "deactivateScreen" })));
            put(hud, "currentStation", text(each.stationShown ? "giveOrder" : "ending"));
            // 40 % of the collector's allowance used, as the day leaves it:
            // counted from a fresh allowance, so that what the set-up above
            // allocated (which moves with the collector's conservative view
            // of the stack) is no part of it.
            gc->collect();
            size_t added = 0;
            while (gc->policy().usedFraction() < 0.4 && added < (size_t(1) << 30)) {
                gc->addExternalAllocation(64 * 1024, 0);
                added += 64 * 1024;
            }
            const uint64_t before = pauses();
            call(hud, "startTransition", { text("ending"), num(-1) });
            EXPECT_EQ(pauses() - before, each.stationShown ? 1u : 0u);
            gc->removeExternalAllocation(added, 0);
            auto slots = gamelib::GameHUDSlotsAccess<>(game::objectOf(hud));
            EXPECT_EQ(slots.aheadStreetBackground() != nullptr, each.stationShown);
            const Atom ahead[2]
                = { slots.aheadStreetBackground() ? slots.aheadStreetBackground()->toAtom() : kNullAtom,
                      slots.aheadStreetForeground() ? slots.aheadStreetForeground()->toAtom() : kNullAtom };
            if (each.monthChanged)
                put(get(m, "userData"), "myRank", num(61));
            if (each.stationShown)
                call(m, "showFinishDayScreen");
            EXPECT_FALSE(atomIsNull(scene()));
            EXPECT_EQ(slots.aheadStreetBackground(), nullptr);
            EXPECT_EQ(slots.aheadStreetForeground(), nullptr);
            const Atom drawn[2] = { get(scene(), "backdropBMP"), get(scene(), "foregroundBMP") };
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(i ? "foreground" : "background");
                if (!each.stationShown) {
                    reference[i] = call(drawn[i], "clone");
                    continue;
                }
                EXPECT_EQ(drawn[i] == ahead[i], !each.monthChanged);
                if (each.monthChanged) {
                    EXPECT_TRUE(static_cast<BitmapDataObject*>(game::objectOf(ahead[i]))->isDisposed());
                } else {
                    EXPECT_EQ(m_t->core()->atomToNumber(call(drawn[i], "compare", { reference[i] })), 0);
                }
            }
            call(m, "removeFinishDayScreen");
            call(hud, "destroy");
            put(m, "hud", kNullAtom);
        }
    }),
        "");
}

} // namespace
} // namespace finishdaytest
