// game/screens/tests/SoundManagerTest.cpp: the game's sound manager on the
// movie's library sounds (game/content/symbols.tsv) in the process's mixer:
// the delayed set-up of the eight looping tracks, the cross-fades between
// them on the fade timer, the music switch, and effects by class name.
#include "game/screens/tests/ScreensFixture.h"
#include "media/sound/CSoundChannel.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundMix.h"
#include "media/sound/natives/SoundChannelObject.h"

#include <cmath>
#include <utility>
#include <vector>

namespace tvmplus::gametest {

namespace {

using game::call;
using game::construct;
using game::get;
using game::textAtom;

// The eight music channels, in the order set-up starts them.
const char* const kStartOrder[] = { "track_phonograph", "track_jukebox", "track_order", "track_boombox",
    "track_grill", "track_build", "track_other", "track_title" };

// Frames of the 30 frames a second the movie plays at.
constexpr double kFrameMs = 1000.0 / 30;

class SoundManagerTest : public ScreensTest {
protected:
    Atom newManager()
    {
        Atom made = kNullAtom;
        EXPECT_EQ(
            inMovie([&] { made = construct(m_t, "verodIred.managers.SoundManager", { module() }); }), "");
        m_manager = made;
        return made;
    }
    // A manager whose set-up has run.
    Atom readyManager()
    {
        const Atom made = newManager();
        EXPECT_GT(runUntil([&] { return get(m_t, made, "isInitialized") == kTrueAtom; }, 30), 0);
        return made;
    }
    int settle(int limit = 60)
    {
        return runUntil([&] { return atomIsNull(get(m_t, m_manager, "fadeTimer")); }, limit);
    }
    void switchTo(const char* track)
    {
        EXPECT_EQ(inMovie([&] { call(m_t, m_manager, "switchMusic", { textAtom(m_t, track) }); }), "");
    }
    double volume(const char* field) { return volumeOf(get(m_t, m_manager, field)); }
    std::string field(const char* name) { return txt(m_manager, name); }

    Atom m_manager = kNullAtom;
};

TEST_F(SoundManagerTest, SetUpStartsTheEightTracksSilentAndLoopingInOrder)
{
    const Atom manager = newManager();
    const int frames = runUntil([&] { return get(m_t, manager, "isInitialized") == kTrueAtom; }, 30);
    // 250 ms on the device: the first frame at or after it.
    EXPECT_GE(frames * kFrameMs, 250);
    EXPECT_LT(frames * kFrameMs, 250 + 2 * kFrameMs);
    inMovie([&] {
        std::vector<std::string> started;
        for (const CSoundChannel* c = processSoundMix().firstChannel(); c; c = c->next)
            for (const char* name : kStartOrder)
                if (c->channelObject
                    == static_cast<SoundChannelObject*>(game::objectOf(get(m_t, manager, name)))) {
                    started.push_back(name);
                    EXPECT_EQ(c->loops, 2147483647) << name;
                }
        EXPECT_EQ(started, std::vector<std::string>(std::begin(kStartOrder), std::end(kStartOrder)));
        for (const char* name : kStartOrder)
            EXPECT_EQ(volume(name), 0) << name;
        // Silence is a channel of its own, playing nothing, at full volume.
        EXPECT_EQ(volume("track_none"), 1);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, manager, "setupDelayTimer")));
        EXPECT_EQ(txt(call(m_t, manager, "getSoundTrack", { textAtom(m_t, "boombox") })),
            txt(get(m_t, manager, "track_none")));
    });
}

TEST_F(SoundManagerTest, OnlyTheLastSwitchBeforeSetUpPlays)
{
    newManager();
    switchTo("title");
    switchTo("order");
    EXPECT_GT(runUntil([&] { return get(m_t, m_manager, "isInitialized") == kTrueAtom; }, 30), 0);
    EXPECT_GT(settle(), 0);
    inMovie([&] {
        EXPECT_EQ(volume("track_order"), 1);
        EXPECT_EQ(volume("track_title"), 0);
        EXPECT_EQ(field("playingWhichTrack"), "order");
    });
}

// Each step moves both tracks by 0.1, one step every 100 ms; the fade ends
// when the incoming track reaches full volume.
TEST_F(SoundManagerTest, ACrossFadeTakesTenStepsOf100Ms)
{
    readyManager();
    switchTo("order");
    ASSERT_GT(settle(), 0);
    switchTo("grill");
    std::vector<std::pair<double, double>> steps;
    std::pair<double, double> last { 0, 1 };
    int frames = 0;
    for (; frames < 60; ++frames) {
        m_session.runFrame();
        bool done = false;
        inMovie([&] {
            const std::pair now { volume("track_grill"), volume("track_order") };
            if (now != last)
                steps.push_back(last = now);
            done = atomIsNull(get(m_t, m_manager, "fadeTimer"));
        });
        if (done)
            break;
    }
    ASSERT_EQ(steps.size(), 10u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i].first, 0.1 * double(i + 1), 1e-9) << i;
        EXPECT_NEAR(steps[i].second, 1 - 0.1 * double(i + 1), 1e-9) << i;
    }
    EXPECT_NEAR((frames + 1) * kFrameMs, 1000, 2 * kFrameMs);
    inMovie([&] {
        EXPECT_EQ(field("playingWhichTrack"), "grill");
        EXPECT_EQ(field("fadingWhichTrack"), "none");
    });
}

// Silence reports full volume, so a fade to it ends at its first step.
TEST_F(SoundManagerTest, NoneDropsTheMusicAfterOneStep)
{
    readyManager();
    switchTo("order");
    ASSERT_GT(settle(), 0);
    switchTo("none");
    const int frames = settle();
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames * kFrameMs, 100 + kFrameMs);
    inMovie([&] {
        EXPECT_EQ(volume("track_order"), 0);
        EXPECT_EQ(field("playingWhichTrack"), "none");
    });
}

TEST_F(SoundManagerTest, MutingMidFadeEndsItAndUnmutingRestoresThePlayingTrack)
{
    readyManager();
    switchTo("order");
    ASSERT_GT(settle(), 0);
    switchTo("grill");
    runFrames(12);
    EXPECT_EQ(inMovie([&] {
        ASSERT_FALSE(atomIsNull(get(m_t, m_manager, "fadeTimer")));
        EXPECT_GT(volume("track_grill"), 0);
        EXPECT_LT(volume("track_grill"), 1);
        call(m_t, m_manager, "muteMusic");
        EXPECT_TRUE(atomIsNull(get(m_t, m_manager, "fadeTimer")));
        EXPECT_EQ(field("playingWhichTrack"), "grill");
        EXPECT_EQ(field("fadingWhichTrack"), "none");
        for (const char* name : kStartOrder)
            EXPECT_EQ(volume(name), 0) << name;
        // A switch while muted only records the track.
        call(m_t, m_manager, "switchMusic", { textAtom(m_t, "build") });
        EXPECT_TRUE(atomIsNull(get(m_t, m_manager, "fadeTimer")));
        call(m_t, m_manager, "switchMusic", { textAtom(m_t, "grill") });
        call(m_t, m_manager, "unmuteMusic");
        EXPECT_EQ(volume("track_grill"), 1);
        EXPECT_EQ(volume("track_order"), 0);
        EXPECT_EQ(volume("track_build"), 0);
    }),
        "");
}

// The studio API object's mute requests reach the switches; a restart of
// the music makes eight new silent channels and leaves the track names.
TEST_F(SoundManagerTest, TheStudioApisRequestsAndARestartOfTheMusic)
{
    readyManager();
    switchTo("order");
    ASSERT_GT(settle(), 0);
    EXPECT_EQ(inMovie([&] {
        const Atom api = get(m_t, get(m_t, module(), "apiHelper"), "api");
        const auto request
            = [&](const char* type) { call(m_t, api, "broadcastEvent", { textAtom(m_t, type) }); };
        request("muteSound");
        request("muteMusic");
        EXPECT_EQ(get(m_t, m_manager, "isMute"), kTrueAtom);
        EXPECT_EQ(get(m_t, m_manager, "isMusicMute"), kTrueAtom);
        EXPECT_EQ(volume("track_order"), 0);
        request("unmuteSound");
        request("unmuteMusic");
        EXPECT_EQ(get(m_t, m_manager, "isMute"), kFalseAtom);
        EXPECT_EQ(volume("track_order"), 1);
        std::vector<Atom> before;
        for (const char* name : kStartOrder)
            before.push_back(get(m_t, m_manager, name));
        call(m_t, m_manager, "restoreSoundAfterAd");
        for (size_t i = 0; i < std::size(kStartOrder); ++i) {
            EXPECT_NE(get(m_t, m_manager, kStartOrder[i]), before[i]) << kStartOrder[i];
            EXPECT_EQ(volume(kStartOrder[i]), 0) << kStartOrder[i];
        }
        EXPECT_EQ(field("playingWhichTrack"), "order");
    }),
        "");
}

// The effects switch plays effects silently; the music switch alone
// silences jingles; an unknown name gives no channel and one log line.
TEST_F(SoundManagerTest, EffectsFollowTheirSwitchAndUnknownNamesAreLogged)
{
    readyManager();
    EXPECT_EQ(inMovie([&] {
        const Atom click = textAtom(m_t, "buttonclick.wav");
        call(m_t, m_manager, "muteSound");
        const Atom effect = call(m_t, m_manager, "playSound", { click });
        ASSERT_FALSE(atomIsNull(effect));
        EXPECT_EQ(volumeOf(effect), 0);
        const Atom jingle = call(m_t, m_manager, "playMusicClip", { click });
        ASSERT_FALSE(atomIsNull(jingle));
        EXPECT_EQ(volumeOf(jingle), 1);
        call(m_t, m_manager, "unmuteSound");
        call(m_t, m_manager, "muteMusic");
        EXPECT_EQ(volumeOf(call(m_t, m_manager, "playMusicClip", { click })), 0);
        EXPECT_EQ(
            volumeOf(call(m_t, m_manager, "playSound", { click, kFalseAtom, game::number(m_t, 0.5) })), 0.5);
        tracedLines().clear();
        EXPECT_TRUE(atomIsNull(call(m_t, m_manager, "playSound", { textAtom(m_t, "nosuch.wav") })));
        // Art is no sound either.
        EXPECT_TRUE(atomIsNull(call(m_t, m_manager, "playSound", { textAtom(m_t, "messageBarMC") })));
        EXPECT_EQ(countLogged("Error Playing Sound: nosuch.wav"), 1);
        EXPECT_EQ(countLogged("Error Playing Sound: messageBarMC"), 1);
        EXPECT_EQ(tracedLines().size(), 2u);
    }),
        "");
}

} // namespace

} // namespace tvmplus::gametest
