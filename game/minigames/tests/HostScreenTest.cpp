// game/minigames/tests/HostScreenTest.cpp: the minigame host screen: the
// game of the day or the one forced, a player without tickets led through
// to the next day, a play bought with the last ticket, the title's one
// applause, the layout at the three widths, Verovev's cues and the music's
// cross-fade, muted or not.
#include "game/minigames/tests/HostFixture.h"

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
    } cases[] = { { 1, "", "skeeball", "skeeball" }, { 7, "", "hotshot", "hotshot" }, { 8, "", "skeeball", "skeeball" },
        { 11, "", "chili", "chili" }, { 3, "slider", "slider", "slider" }, { 2, "bogus", "bogus", "hotshot" } };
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
            EXPECT_LT(positionOf("sound.playMusicClip minigame_theme"), positionOf("sound.playMusicClip minigame_music"));
            EXPECT_LT(positionOf("sound.playMusicClip minigame_music"), positionOf("sound.playMusicClip minigame_fill"));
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
    EXPECT_EQ(cues, (std::map<double, std::string> { { 64, "slidein" }, { 83, "showbubble" }, { 135, "bubbleout" } }));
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
