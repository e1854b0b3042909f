// game/minigames/tests/HostScreenTest.cpp: the minigame host screen: the
// game of the day or the one forced, a player without tickets led through
// to the next day, a play bought with the last ticket, the title's one
// applause, the layout at the three widths, Verovev's cues and the music's
// cross-fade, muted or not.
#include "game/minigames/tests/HostFixture.h"

#include <cmath>
#include <map>
#include <vector>

namespace hostscreentest {
namespace {

using namespace tvmplus;

class HostScreenTest : public tvmplus::gametest::HostFixture {
protected:
    double volumeOf(const char* channel)
    {
        return numberOf(get(get(host(), channel), "soundTransform"), "volume");
    }
    static constexpr uint32_t kOffStage = 0xFFFFFFFFu;
    // The colour the stage shows at a point of a display object.
    uint32_t colourAt(Atom object, double x, double y)
    {
        const Atom point
            = call(object, "localToGlobal", { game::construct(m_t, "vexa.geom.Point", { num(x), num(y) }) });
        PngImage image;
        if (!writeSurfacePng(*m_session.surface(), m_root + "/stage.png")
            || !readPng(m_root + "/stage.png", image))
            return 0;
        const long px = std::lround(numberOf(point, "x"));
        const long py = std::lround(numberOf(point, "y"));
        // Off the stage: nothing of it is seen.
        if (px < 0 || py < 0 || px >= long(image.width) || py >= long(image.height))
            return kOffStage;
        const uint8_t* p
            = &image.pixels[(size_t(py) * size_t(image.width) + size_t(px)) * size_t(image.channels)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    // From the title, Play pressed and the game started.
    void startPlay()
    {
        ASSERT_TRUE(runTo("waiting"));
        frame([&] { call(host(), "clickPlay", { kNullAtom }); });
        ASSERT_TRUE(runTo("showgame"));
    }
};

TEST_F(HostScreenTest, TheDaysGameOrTheForcedOne)
{
    const struct {
        double day;
        const char* force;
        const char* game;
        const char* logo;
    } cases[] = { { 1, "", "skeeball", "skeeball" }, { 7, "", "hotshot", "hotshot" },
        { 8, "", "skeeball", "skeeball" }, { 11, "", "chili", "chili" }, { 3, "slider", "slider", "slider" },
        { 2, "bogus", "bogus", "hotshot" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        ASSERT_EQ(inMovie([&] {
            openHost(c.day, 2, 0, "skeeball", c.force);
            EXPECT_EQ(textOf(get(host(), "whichGame")), c.game);
            EXPECT_EQ(label(child({ "logo" })), c.logo);
            EXPECT_EQ(label(hostClip()), "intro");
            EXPECT_EQ(get(child({ "buttonholder" }), "visible"), kTrueAtom);
            EXPECT_EQ(textOf(get(child({ "ticketpanel", "num_txt" }), "text")), "2");
            // The day's music gives way to the theme, the silent game music
            // and the filler.
            EXPECT_TRUE(called("sound.switchMusic none"));
            EXPECT_LT(positionOf("sound.switchMusic none"), positionOf("sound.playMusicClip minigame_theme"));
            EXPECT_LT(positionOf("sound.playMusicClip minigame_theme"),
                positionOf("sound.playMusicClip minigame_music"));
            EXPECT_LT(positionOf("sound.playMusicClip minigame_music"),
                positionOf("sound.playMusicClip minigame_fill"));
            // A type outside the seven plays the Mess game as "mess".
            if (std::string(c.force) == "bogus") {
                call(host(), "startMiniGame");
                const Atom game = get(host(), "miniGame");
                EXPECT_EQ(textOf(get(game, "type")), "mess");
                EXPECT_EQ(textOf(call(game::definition(m_t, "vexa.utils.getQualifiedClassName"), "call",
                              { kNullAtom, game })),
                    "verodIred.screens::MiniGameMess");
            }
            call(module(), "removeMiniGameScreen");
        }),
            "");
    }
}

TEST_F(HostScreenTest, WithoutTicketsVerovevSaysSoAndTheNextDayStarts)
{
    std::string before;
    ASSERT_EQ(inMovie([&] {
        openHost(8, 0);
        EXPECT_EQ(label(child({ "logo" })), "notickets");
        EXPECT_EQ(label(hostClip()), "notickets");
        EXPECT_EQ(get(child({ "buttonholder" }), "visible"), kFalseAtom);
        const Atom model = get(host(), "verovevModel");
        EXPECT_EQ(label(model), "notickets");
        EXPECT_EQ(get(model, "parent"), child({ "verovev_holder", "holder" }));
        EXPECT_EQ(frameOf(child({ "verovev_holder" })), 2);
        before = slotBytes();
        // Kept where the collector sees them, to be looked at after the host is gone.
        const Atom kept = game::construct(m_t, "Array");
        call(kept, "push", { hostClip() });
        call(kept, "push", { model });
        put(get(module(), "gameOverlay"), "keptForTest", kept);
    }),
        "");
    // The host's frame is cued by the screen's frame.
    std::map<double, std::string> cues;
    std::string last;
    for (int i = 0; i < 200; ++i) {
        bool gone = false;
        frame([&] {
            if ((gone = atomIsNull(host())))
                return;
            const std::string now = label(child({ "verovev_holder" }));
            if (now != last && now != "null")
                cues[frameOf(hostClip())] = now;
            last = now;
        });
        if (gone)
            break;
    }
    EXPECT_EQ(cues, (std::map<double, std::string> { { 341, "slidein" }, { 398, "slideout" } }));
    ASSERT_EQ(inMovie([&] {
        EXPECT_TRUE(atomIsNull(host()));
        // The next day is set up, and nothing was written by the host.
        EXPECT_FALSE(atomIsNull(get(module(), "hud")));
        EXPECT_EQ(numberOf(user(), "totalTickets"), 0);
        EXPECT_EQ(slotBytes(), before);
        // Taken down: off the overlay, no longer called each frame (the
        // frame's listeners reach clips off the stage too), Verovev's parts
        // off his body.
        const Atom kept = get(get(module(), "gameOverlay"), "keptForTest");
        EXPECT_TRUE(atomIsNull(get(get(kept, "0"), "parent")));
        EXPECT_EQ(call(get(kept, "0"), "hasEventListener", { text("enterFrame") }), kFalseAtom);
        EXPECT_EQ(numberOf(get(get(kept, "1"), "body"), "numChildren"), 0);
        EXPECT_FALSE(logged("Error removing parts of customer"));
    }),
        "");
}

TEST_F(HostScreenTest, ThePlayOfTheLastTicket)
{
    ASSERT_EQ(inMovie([&] { openHost(8, 1); }), "");
    // Play and Skip count at "waiting" only.
    ASSERT_TRUE(runTo("intro"));
    frame([&] {
        call(host(), "clickPlay", { kNullAtom });
        call(host(), "clickSkip", { kNullAtom });
        EXPECT_EQ(label(hostClip()), "intro");
    });
    std::map<double, std::string> cues;
    std::string last;
    for (int i = 0; i < 120 && last != "bubbleout"; ++i) {
        frame([&] {
            const std::string now = label(child({ "verovev_holder" }));
            if (now != last && now != "null")
                cues[frameOf(hostClip())] = now;
            last = now;
        });
    }
    ASSERT_TRUE(runTo("waiting"));
    const std::string before = slotBytes();
    frame([&] {
        EXPECT_EQ(heard("sound.playSound applause.wav"), 1);
        call(host(), "clickPlay", { kNullAtom });
        EXPECT_EQ(label(hostClip()), "hidetitle");
        EXPECT_EQ(get(child({ "trainingclip" }), "visible"), kFalseAtom);
    });
    for (int i = 0; i < 60 && last != "bubbleout"; ++i) {
        frame([&] {
            const std::string now = label(child({ "verovev_holder" }));
            if (now != last && now != "null")
                cues[frameOf(hostClip())] = now;
            last = now;
        });
    }
    EXPECT_EQ(cues,
        (std::map<double, std::string> { { 64, "slidein" }, { 83, "showbubble" }, { 135, "bubbleout" } }));
    ASSERT_TRUE(runTo("showgame"));
    frame([&] {
        // The ticket is spent and the play counted as the game starts.
        EXPECT_EQ(textOf(get(child({ "ticketpanel", "num_txt" }), "text")), "0");
        EXPECT_EQ(numberOf(get(user(), "minigamesPlayed"), "1"), 1);
        EXPECT_EQ(textOf(get(get(host(), "miniGame"), "type")), "skeeball");
        EXPECT_EQ(get(get(get(host(), "miniGame"), "clip"), "parent"), child({ "holder" }));
        EXPECT_EQ(slotBytes(), before);
        call(host(), "finishMiniGame", { kNullAtom, num(0), kFalseAtom, text("") });
        EXPECT_EQ(label(hostClip()), "finishgame");
    });
    ASSERT_TRUE(runTo("fadeout"));
    frame([&] {
        EXPECT_TRUE(atomIsNull(get(host(), "miniGame")));
        // Saved once, at "decideprize": the spent ticket and the play.
        EXPECT_NE(slotBytes(), before);
        EXPECT_EQ(heard("sound.playSound applause.wav"), 2);
    });
    ASSERT_TRUE(runUntilClosed());
}

TEST_F(HostScreenTest, TheGameMusicFadesInForThePlayAndOutAfterIt)
{
    ASSERT_EQ(inMovie([&] { openHost(8, 2, 0, "skeeball", "", true); }), "");
    startPlay();
    std::vector<double> up;
    for (int i = 0; i < 20; ++i)
        frame([&] { up.push_back(numberOf(host(), "musicVolume")); });
    EXPECT_NEAR(up[0], 0.05, 1e-9);
    EXPECT_NEAR(up[18], 0.95, 1e-9);
    EXPECT_EQ(up[19], 1);
    frame([&] {
        // The channels the sound manager gave, held in fields of their own type.
        for (const char* channel : { "minigameMusic", "minigameFiller" })
            EXPECT_EQ(textOf(get(host(), channel)), "[object SoundChannel]") << channel;
        EXPECT_EQ(volumeOf("minigameMusic"), 1);
        EXPECT_EQ(volumeOf("minigameFiller"), 0);
        call(host(), "finishMiniGame", { kNullAtom, num(0), kFalseAtom, text("") });
    });
    std::vector<double> down;
    for (int i = 0; i < 20; ++i)
        frame([&] { down.push_back(numberOf(host(), "musicVolume")); });
    EXPECT_NEAR(down[0], 0.95, 1e-9);
    EXPECT_EQ(down[19], 0);
    frame([&] {
        EXPECT_EQ(volumeOf("minigameMusic"), 0);
        EXPECT_EQ(volumeOf("minigameFiller"), 1);
        // Back at the title for the second ticket, without a second applause.
        EXPECT_EQ(label(hostClip()), "showtitle");
    });
    ASSERT_TRUE(runTo("waiting"));
}

TEST_F(HostScreenTest, MutedMusicHoldsBothChannelsSilent)
{
    ASSERT_EQ(inMovie([&] {
        call(get(module(), "soundManager"), "muteMusic");
        openHost(8, 2, 0, "skeeball", "", true);
    }),
        "");
    startPlay();
    for (int i = 0; i < 25; ++i) {
        frame([&] {
            EXPECT_EQ(volumeOf("minigameMusic"), 0);
            EXPECT_EQ(volumeOf("minigameFiller"), 0);
            EXPECT_EQ(numberOf(host(), "musicVolume"), 0.1);
        });
    }
}

TEST_F(HostScreenTest, TheTitlesApplauseIsHeardOnce)
{
    ASSERT_EQ(inMovie([&] { openHost(8, 3); }), "");
    startPlay();
    frame([&] { call(host(), "finishMiniGame", { kNullAtom, num(0), kFalseAtom, text("") }); });
    ASSERT_TRUE(runTo("showtitle"));
    ASSERT_TRUE(runTo("waiting"));
    for (int i = 0; i < 5; ++i)
        frame([] {});
    frame([&] {
        // The title's once, the finished play's once.
        EXPECT_EQ(heard("sound.playSound applause.wav"), 2);
        EXPECT_EQ(textOf(get(child({ "ticketpanel", "num_txt" }), "text")), "2");
        // A second Play starts the second play.
        call(host(), "clickPlay", { kNullAtom });
    });
    ASSERT_TRUE(runTo("showgame"));
    frame([&] { EXPECT_EQ(textOf(get(child({ "ticketpanel", "num_txt" }), "text")), "1"); });
}

// What the player sees: Verovev's bubble, the title until the game starts,
// the prize panel with the first bronze star, and Skip into the next day;
// each frame as painted equals the stage painted whole.
TEST_F(HostScreenTest, TheShowAsItIsPainted)
{
    ASSERT_EQ(inMovie([&] { openHost(8, 2); }), "");
    const uint32_t kBubble = 0xFFFFFF, kLogo = 0xF0C040, kPanel = 0xFFF8E0, kBronze = 0xC07830,
                   kUnearned = 0x505050;
    Atom bubble = kNullAtom;
    for (int i = 0; i < 40; ++i)
        frame([] {});
    frame([&] {
        bubble = child({ "verovev_holder", "bubble" });
        EXPECT_NE(colourAt(bubble, 60, 10), kBubble);
        EXPECT_EQ(colourAt(child({ "logo" }), 120, 20), kLogo);
        EXPECT_TRUE(paintedAsWhole());
    });
    for (int i = 0; i < 50; ++i)
        frame([] {});
    frame([&] {
        EXPECT_EQ(label(child({ "verovev_holder" })), "showbubble");
        EXPECT_EQ(colourAt(bubble, 60, 10), kBubble);
        EXPECT_TRUE(paintedAsWhole());
    });
    startPlay();
    frame([&] {
        EXPECT_NE(colourAt(child({ "logo" }), 120, 20), kLogo);
        EXPECT_NE(colourAt(child({ "prizepanel" }), 2, 140), kPanel);
        EXPECT_TRUE(paintedAsWhole());
        call(host(), "finishMiniGame", { text("poster_chocolateicecream"), num(1), kFalseAtom, text("") });
    });
    ASSERT_TRUE(runTo("showprize"));
    for (int i = 0; i < 3; ++i)
        frame([] {});
    frame([&] {
        EXPECT_EQ(colourAt(child({ "prizepanel" }), 2, 140), kPanel);
        EXPECT_EQ(colourAt(child({ "stars", "star0" }), 1, 6), kBronze);
        EXPECT_EQ(colourAt(child({ "stars", "star1" }), 1, 6), kUnearned);
        EXPECT_TRUE(paintedAsWhole());
    });
    ASSERT_TRUE(runTo("waiting"));
    frame([&] { call(host(), "clickSkip", { kNullAtom }); });
    ASSERT_TRUE(runUntilClosed());
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(numberOf(user(), "totalTickets"), 1);
        EXPECT_EQ(numberOf(get(user(), "minigamePrizes"), "1"), 1);
        EXPECT_EQ(call(user(), "getFurniAmount", { text("poster_chocolateicecream"), kTrueAtom }), num(1));
    }),
        "");
}

TEST_F(HostScreenTest, AFaultOfTheGamesFrameIsDropped)
{
    ASSERT_EQ(inMovie([&] { openHost(8, 2); }), "");
    startPlay();
    double at = 0;
    frame([&] {
        // The ball gone while aiming: the game's frame raises on every call.
        put(get(host(), "miniGame"), "ball", kNullAtom);
        put(get(host(), "miniGame"), "isAimingBall", kTrueAtom);
        at = frameOf(hostClip());
    });
    EXPECT_NE(inMovie([&] { call(get(host(), "miniGame"), "updateScreen"); }), "");
    frame([&] {
        EXPECT_EQ(frameOf(hostClip()), at + 1);
        // The rest of the step ran after the fault: the fade went on.
        EXPECT_NEAR(numberOf(host(), "musicVolume"), 0.1, 1e-9);
    });
}

TEST_F(HostScreenTest, TheChildrenAtTheEdgesOfEachWidth)
{
    ASSERT_EQ(inMovie([&] {
        openHost(8, 2);
        const struct {
            double width;
            double play, skip, host, mute, stars;
        } widths[] = { { 480, 519, -39, -57, 449, 15 }, { 568, 564, -84, -90, 497, 40 },
            { 694, 587, -107, -120, 516, 40 } };
        for (const auto& w : widths) {
            SCOPED_TRACE(w.width);
            put(module(), "OFFSCREEN_LEFT", num(-(w.width - 480) / 2));
            put(module(), "OFFSCREEN_RIGHT", num(480 + (w.width - 480) / 2));
            call(host(), "updateLayout", { kNullAtom });
            EXPECT_EQ(numberOf(child({ "buttonholder", "play_btn" }), "x"), w.play);
            EXPECT_EQ(numberOf(child({ "buttonholder", "skip_btn" }), "x"), w.skip);
            EXPECT_EQ(numberOf(child({ "verovev_holder" }), "x"), w.host);
            EXPECT_EQ(numberOf(child({ "mute_btn" }), "x"), w.mute);
            EXPECT_EQ(numberOf(child({ "stars" }), "x"), w.stars);
        }
    }),
        "");
}

} // namespace
} // namespace hostscreentest
