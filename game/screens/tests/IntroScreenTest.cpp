// game/screens/tests/IntroScreenTest.cpp: the opening cut-scene as the slot
// screen hands over to it: the copy of the player's look dressed for the
// scene, the panels placing the three avatars frame by frame, the clothes
// changing on the shared record or a fresh copy, the music cues, the
// layout for each width, the mute switch, and a skip that sets the first
// day up once.
#include "game/screens/tests/ScreensFixture.h"

#include <string>
#include <string_view>
#include <vector>

namespace tvmplus::gametest {

namespace {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

const char* const kAvatars[] = { "worker", "workerFlipped", "workerTurned" };

class IntroScreenTest : public ScreensTest {
protected:
    IntroScreenTest()
        : ScreensTest(GameStart::kOncePerSuite)
    {
    }
    Atom screen() { return get(m_t, module(), "introScreen"); }
    Atom clip() { return get(m_t, screen(), "clip"); }
    Atom overlayChild(const char* name) { return get(m_t, get(m_t, screen(), "overlayClip"), name); }
    Atom avatar(const char* name) { return get(m_t, screen(), name); }
    Atom look(const char* name) { return get(m_t, avatar(name), "workerData"); }
    Atom sounds() { return get(m_t, module(), "soundManager"); }
    bool visible(Atom clip) { return get(m_t, clip, "visible") == kTrueAtom; }
    void press(Atom button)
    {
        call(m_t, button, "dispatchEvent",
            { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseDown") }) });
    }
    // The intro for the character, the player wearing glasses and a
    // bracelet, which the scene keeps for some characters.
    void open(const char* character)
    {
        set(m_t, get(m_t, module(), "userData"), "whichCharacter", textAtom(m_t, character));
        const Atom player = get(m_t, module(), "workerData");
        set(m_t, player, "accc", textAtom(m_t, "tint_studdedbracelet:R"));
        set(m_t, player, "accd", textAtom(m_t, "tint_glasses03:DG"));
        set(m_t, player, "shirt", textAtom(m_t, "tint_tshirt_solid:W"));
        call(m_t, module(), "showIntroScreen");
    }
    // The avatars drawn as worker timelines, so that their poses show; an
    // avatar that built its own (with its clothing in it) keeps it.
    void giveModels()
    {
        for (const char* name : kAvatars) {
            const Atom own = get(m_t, avatar(name), "clip");
            if (!atomIsNullOrUndefined(own)
                && get(m_t, own, "constructor") == game::definition(m_t, "workerModel"))
                continue;
            const Atom model = construct(m_t, "workerModel");
            set(m_t, model, "visible", kFalseAtom);
            call(m_t, clip(), "addChild", { model });
            set(m_t, avatar(name), "clip", model);
        }
    }
    // The scene's script at frame f, as its enter-frame event runs it.
    void atFrame(double f)
    {
        call(m_t, clip(), "gotoAndStop", { number(m_t, f) });
        call(m_t, screen(), "checkFrame", { kNullAtom });
    }
    // With the music switched off the manager takes each asked track at
    // once, so the last one asked is the one it names.
    std::string music() { return txt(sounds(), "playingWhichTrack"); }
};

TEST_F(IntroScreenTest, TheSceneDressesACopyOfThePlayersLookByCharacter)
{
    EXPECT_EQ(inMovie([&] {
        const struct {
            const char* character;
            const char *shirt, *pants, *acca, *accb, *hat;
        } cases[] = {
            { "zorev", "tint_buttondown_vediru:W-W-LM", "tint_pants_1:DR", "tint_suspenders_bowtie:LM-GO-DR",
                "", "" },
            { "zaro", "tint_blouse_sleeveless:FG", "tint_zevivuskirt:C-O-K", "", "tint_belt_zevivu:K",
                "hairclip_lilypad" },
            { "custom", "tint_shortplaid:B-W", "tint_pants_1:BR", "", "tint_belt_1:MO-GR", "" },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.character);
            open(c.character);
            ASSERT_FALSE(atomIsNullOrUndefined(screen()));
            const Atom record = look("worker");
            EXPECT_NE(record, get(m_t, module(), "workerData"));
            EXPECT_EQ(txt(record, "shirt"), c.shirt);
            EXPECT_EQ(txt(record, "pants"), c.pants);
            EXPECT_EQ(txt(record, "acca"), c.acca);
            EXPECT_EQ(txt(record, "accb"), c.accb);
            EXPECT_EQ(txt(record, "hat"), c.hat);
            EXPECT_EQ(txt(record, "jacket"), "");
            // The player's own look is left as it was.
            EXPECT_EQ(txt(get(m_t, module(), "workerData"), "shirt"), "tint_tshirt_solid:W");
            const struct {
                const char* name;
                bool backwards, flipped;
            } facings[] = { { "worker", false, false }, { "workerFlipped", false, true },
                { "workerTurned", true, false } };
            for (const auto& f : facings) {
                SCOPED_TRACE(f.name);
                const Atom worker = avatar(f.name);
                EXPECT_EQ(look(f.name), record);
                EXPECT_EQ(get(m_t, worker, "backwards") == kTrueAtom, f.backwards);
                EXPECT_EQ(get(m_t, worker, "flipped") == kTrueAtom, f.flipped);
                EXPECT_EQ(get(m_t, worker, "isIntroWorker"), kTrueAtom);
                EXPECT_EQ(get(m_t, worker, "holder"), clip());
                EXPECT_FALSE(visible(get(m_t, worker, "clip")));
            }
            EXPECT_FALSE(visible(overlayChild("waiting")));
            EXPECT_EQ(num(clip(), "x"), 240);
            EXPECT_EQ(num(clip(), "y"), 160);
            call(m_t, module(), "removeIntroScreen");
            EXPECT_TRUE(atomIsNullOrUndefined(screen()));
        }
    }),
        "");
}

// The scene's copy of the player's look keeps the slots its character's
// outfit leaves alone, through the clothes changes of the panels.
TEST_F(IntroScreenTest, ACustomWorkerKeepsTheFaceAccessoryAndTheMaleTheBracelet)
{
    EXPECT_EQ(inMovie([&] {
        open("custom");
        giveModels();
        for (const double f : { 210, 300, 390, 750, 840, 930, 1441, 1890 })
            atFrame(f);
        EXPECT_EQ(txt(look("worker"), "accd"), "tint_glasses03:DG");
        call(m_t, module(), "removeIntroScreen");
        open("zorev");
        EXPECT_EQ(txt(look("worker"), "accc"), "tint_studdedbracelet:R");
        EXPECT_EQ(txt(look("worker"), "accd"), "");
    }),
        "");
}

// Each panel's avatar goes into the panel's holder, shown, scaled, placed
// and stopped on the panel's pose.
TEST_F(IntroScreenTest, EachPanelPlacesItsAvatarInItsPose)
{
    EXPECT_EQ(inMovie([&] {
        open("zorev");
        giveModels();
        const struct {
            double frame;
            const char *avatar, *panel;
            double scaleX, scaleY, x, y;
            const char* label;
        } rows[] = {
            { 210, "workerFlipped", "frame2", -1.295, 1.295, 477, 95, "intro1" },
            { 300, "worker", "frame3", 1.048, 1.048, 197.9, 70.55, "intro2" },
            { 390, "worker", "frame4", 0.795, 0.795, 302.8, 83.4, "intro3" },
            { 480, "workerTurned", "frame5", -1.165, 1.165, 629, 135, "intro4" },
            { 570, "workerFlipped", "frame6", -1.048, 1.048, 382, 147, "intro5" },
            { 660, "worker", "frame7", 0.788, 0.788, 483, 89.1, "intro6" },
            { 750, "workerTurned", "frame8", 0.788, 0.788, 264, 54, "intro7" },
            { 840, "worker", "frame9", 1.517, 1.517, 232, 77, "intro8" },
            { 930, "worker", "frame10", 2.004, 2.004, 224.35, 37.35, "intro9" },
            { 1310, "worker", "frame13", 1.517, 1.517, 229.45, 78, "intro11" },
            { 1441, "worker", "frame14", 0.794, 0.794, 299, 49, "intro12" },
            { 1619, "worker", "frame16", 1.196, 1.196, 216, 116.75, "intro13" },
            { 1709, "workerFlipped", "frame17", -1.196, 1.196, 358.2, 106.45, "intro14" },
            { 1890, "workerFlipped", "frame19", -1.465, 1.465, 461.25, 46.6, "intro15" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.label);
            atFrame(row.frame);
            const Atom model = get(m_t, avatar(row.avatar), "clip");
            EXPECT_EQ(get(m_t, model, "parent"), get(m_t, get(m_t, clip(), row.panel), "holder"));
            EXPECT_TRUE(visible(model));
            EXPECT_NEAR(num(model, "scaleX"), row.scaleX, 1e-9);
            EXPECT_NEAR(num(model, "scaleY"), row.scaleY, 1e-9);
            EXPECT_NEAR(num(model, "x"), row.x, 1e-9);
            EXPECT_NEAR(num(model, "y"), row.y, 1e-9);
            EXPECT_EQ(txt(model, "currentLabel"), row.label);
        }
        // A frame of no panel moves nobody.
        const Atom model = get(m_t, avatar("workerFlipped"), "clip");
        atFrame(211);
        EXPECT_EQ(get(m_t, model, "parent"), get(m_t, get(m_t, clip(), "frame19"), "holder"));
    }),
        "");
}

// A change on the shared record refreshes only the avatar placed; a fresh
// copy goes to all three and refreshes them all. The earlier record is
// left as it was.
TEST_F(IntroScreenTest, ClothesChangeOnTheSharedRecordOrAFreshCopy)
{
    EXPECT_EQ(inMovie([&] {
        const struct {
            const char* character;
            const char *hat840, *hat930, *hat1441;
        } cases[] = {
            { "zorev", "", "tint_earmuffs:R-DR", "" },
            { "zaro", "hairclip_lilypad", "tint_earmuffs:FG-K", "hairclip_lilypad" },
        };
        // A look update builds the face anew, so an avatar still showing the
        // mouth marked before a frame was not refreshed on it. (The numbers
        // of the last animation step cannot tell: placing an avatar animates
        // it, which sets them all again.)
        const auto step = [&](double f) {
            for (const char* name : kAvatars)
                set(m_t, get(m_t, avatar(name), "mouthClip"), "shownBefore", kTrueAtom);
            atFrame(f);
        };
        const auto refreshed = [&](const char* name) {
            return get(m_t, get(m_t, avatar(name), "mouthClip"), "shownBefore") != kTrueAtom;
        };
        const struct {
            const char *last, *pose;
        } numbers[] = { { "lastEyeFrame", "eyeFrame" }, { "lastMouthFrame", "mouthFrame" },
            { "lastFrontHandFrame", "frontHandFrame" }, { "lastBackHandFrame", "backHandFrame" },
            { "lastFrontShoeFrame", "frontShoeFrame" }, { "lastBackShoeFrame", "backShoeFrame" } };
        // A refresh clears the numbers of the last step, so the step of the
        // placing applies the whole pose even to the parts whose number it
        // shared with the pose before; the rebuilt face and the hands show
        // it. Only the front-facing avatar is asked: one from behind keeps
        // its feet still.
        const auto showsThePose = [&](const char* name) {
            SCOPED_TRACE(name);
            const Atom worker = avatar(name);
            const Atom model = get(m_t, worker, "clip");
            for (const auto& n : numbers)
                EXPECT_EQ(num(worker, n.last), num(model, n.pose)) << n.last;
            // A face number of 0 is the record's resting expression.
            const auto face = [&](const char* pose, const char* rest) {
                return num(model, pose) == 0 ? num(look(name), rest) : num(model, pose);
            };
            EXPECT_EQ(num(get(m_t, worker, "mouthClip"), "currentFrame"),
                face("mouthFrame", "mouthDefaultExpression"));
            for (const char* eye : { "eyeLeftClip", "eyeRightClip", "eyeBaseLeftClip", "eyeBaseRightClip" })
                EXPECT_EQ(
                    num(get(m_t, worker, eye), "currentFrame"), face("eyeFrame", "eyeDefaultExpression"))
                    << eye;
            for (const char* hand : { "front_hand", "back_hand" }) {
                const Atom clip = get(m_t, model, hand);
                const double frame
                    = num(model, std::string_view(hand) == "front_hand" ? "frontHandFrame" : "backHandFrame");
                EXPECT_EQ(num(clip, "currentFrame"), frame) << hand;
                EXPECT_EQ(num(get(m_t, clip, "skin"), "currentFrame"), frame) << hand;
            }
        };
        // Refreshed and not placed, an avatar waits with every number cleared
        // for its next step.
        const auto waitsCleared = [&](const char* name) {
            for (const auto& n : numbers)
                EXPECT_EQ(num(avatar(name), n.last), 0) << name << " " << n.last;
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.character);
            open(c.character);
            giveModels();
            const Atom first = look("worker");
            step(210);
            EXPECT_FALSE(refreshed("workerFlipped"));
            step(300);
            EXPECT_EQ(look("worker"), first);
            EXPECT_EQ(txt(first, "hat"), "hat_onionjenny");
            EXPECT_EQ(txt(first, "acca"), "tint_backpack:K-LM");
            EXPECT_TRUE(refreshed("worker"));
            EXPECT_FALSE(refreshed("workerFlipped"));
            EXPECT_FALSE(refreshed("workerTurned"));
            showsThePose("worker");
            step(390);
            const Atom second = look("worker");
            EXPECT_NE(second, first);
            EXPECT_EQ(txt(first, "shirt") == "tint_tshirt_oniontown:W-V", false);
            EXPECT_EQ(txt(second, "shirt"), "tint_tshirt_oniontown:W-V");
            EXPECT_EQ(txt(second, "hat"), "hat_onionjenny");
            for (const char* name : kAvatars) {
                EXPECT_EQ(look(name), second) << name;
                EXPECT_TRUE(refreshed(name)) << name;
            }
            showsThePose("worker");
            waitsCleared("workerFlipped");
            waitsCleared("workerTurned");
            step(750);
            EXPECT_EQ(txt(second, "acca"), "");
            EXPECT_TRUE(refreshed("workerTurned"));
            EXPECT_FALSE(refreshed("worker"));
            EXPECT_FALSE(refreshed("workerFlipped"));
            step(840);
            const Atom third = look("worker");
            EXPECT_NE(third, second);
            EXPECT_EQ(txt(third, "hat"), c.hat840);
            EXPECT_EQ(txt(second, "hat"), "hat_onionjenny");
            for (const char* name : kAvatars)
                EXPECT_TRUE(refreshed(name)) << name;
            showsThePose("worker");
            step(930);
            EXPECT_EQ(txt(third, "hat"), c.hat930);
            EXPECT_EQ(look("workerTurned"), third);
            EXPECT_TRUE(refreshed("worker"));
            EXPECT_FALSE(refreshed("workerFlipped"));
            EXPECT_FALSE(refreshed("workerTurned"));
            showsThePose("worker");
            step(1441);
            EXPECT_EQ(txt(third, "hat"), c.hat1441);
            EXPECT_TRUE(refreshed("worker"));
            showsThePose("worker");
            call(m_t, module(), "removeIntroScreen");
        }
    }),
        "");
}

TEST_F(IntroScreenTest, TheMusicFollowsTheScenes)
{
    EXPECT_GT(runUntil([&] { return get(m_t, sounds(), "isInitialized") == kTrueAtom; }, 30), 0);
    EXPECT_EQ(inMovie([&] {
        call(m_t, sounds(), "muteMusic");
        open("zorev");
        EXPECT_EQ(music(), "build");
        const struct {
            double frame;
            const char* track;
        } cues[] = { { 300, "other" }, { 660, "grill" }, { 930, "order" }, { 1441, "grill" },
            { 1619, "build" }, { 1799, "grill" } };
        std::string before = music();
        for (const auto& cue : cues) {
            SCOPED_TRACE(cue.frame);
            atFrame(cue.frame - 1);
            EXPECT_EQ(music(), before);
            atFrame(cue.frame);
            EXPECT_EQ(music(), cue.track);
            before = cue.track;
        }
    }),
        "");
}

// The two buttons and the timeline's scale follow the visible width, at
// once on a resize.
TEST_F(IntroScreenTest, TheLayoutFollowsTheVisibleWidth)
{
    EXPECT_EQ(inMovie([&] {
        open("zorev");
        const struct {
            double width, skipX, muteX, scale;
        } cases[] = { { 480, 518, 452, 0.844 }, { 524, 541, 474, 0.922 }, { 568, 564, 496, 1 },
            { 694, 587, 515, 1 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.width);
            set(m_t, module(), "OFFSCREEN_LEFT", number(m_t, 0));
            set(m_t, module(), "OFFSCREEN_RIGHT", number(m_t, c.width));
            call(m_t, get(m_t, module(), "apiHelper"), "broadcastEvent", { textAtom(m_t, "screenResized") });
            EXPECT_EQ(num(overlayChild("skip_btn"), "x"), c.skipX);
            EXPECT_EQ(num(overlayChild("mute_btn"), "x"), c.muteX);
            EXPECT_NEAR(num(clip(), "scaleX"), c.scale, 1e-9);
            EXPECT_NEAR(num(clip(), "scaleY"), c.scale, 1e-9);
        }
        // Once the screen is gone a resize reaches it no more.
        call(m_t, module(), "removeIntroScreen");
        call(m_t, get(m_t, module(), "apiHelper"), "broadcastEvent", { textAtom(m_t, "screenResized") });
    }),
        "");
}

// Muted when the intro opens, the switch shows so; a press unmutes effects
// and music and clicks.
TEST_F(IntroScreenTest, TheSwitchShowsAndTogglesSoundAndMusic)
{
    EXPECT_EQ(inMovie([&] {
        call(m_t, sounds(), "muteSound");
        call(m_t, sounds(), "muteMusic");
        open("zaro");
        const Atom mute = overlayChild("mute_btn");
        EXPECT_EQ(num(mute, "currentFrame"), 2);
        press(mute);
        EXPECT_EQ(get(m_t, sounds(), "isMute"), kFalseAtom);
        EXPECT_EQ(get(m_t, sounds(), "isMusicMute"), kFalseAtom);
        EXPECT_EQ(num(mute, "currentFrame"), 1);
        press(mute);
        EXPECT_EQ(get(m_t, sounds(), "isMute"), kTrueAtom);
        EXPECT_EQ(get(m_t, sounds(), "isMusicMute"), kTrueAtom);
        EXPECT_EQ(num(mute, "currentFrame"), 2);
    }),
        "");
}

// Played from the start, a skip at frame 900 runs the last two frames
// only: no 930 clothes, no "order" cue, the waiting sign one frame before
// the end, then the day set up once and the scene gone.
TEST_F(IntroScreenTest, ASkipAtFrame900EndsTheSceneAndSetsTheDayUpOnce)
{
    EXPECT_GT(runUntil([&] { return get(m_t, sounds(), "isInitialized") == kTrueAtom; }, 30), 0);
    EXPECT_EQ(inMovie([&] {
        call(m_t, sounds(), "muteMusic");
        open("zorev");
        EXPECT_EQ(num(clip(), "totalFrames"), 1900);
    }),
        "");
    ASSERT_GT(runUntil([&] { return num(clip(), "currentFrame") == 900; }, 1000), 0);
    EXPECT_EQ(inMovie([&] {
        EXPECT_EQ(music(), "grill");
        EXPECT_TRUE(visible(overlayChild("skip_btn")));
        press(overlayChild("skip_btn"));
        EXPECT_FALSE(visible(overlayChild("skip_btn")));
    }),
        "");
    // What each step showed while the scene was up: its frame, the sign,
    // the hat and the music.
    struct Seen {
        double frame;
        bool waiting;
        std::string hat, music;
    };
    std::vector<Seen> seen;
    const int frames = runUntil(
        [&] {
            if (atomIsNullOrUndefined(screen()))
                return true;
            seen.push_back({ num(clip(), "currentFrame"), visible(overlayChild("waiting")),
                txt(look("worker"), "hat"), music() });
            return false;
        },
        10);
    ASSERT_EQ(frames, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].frame, 1899);
    EXPECT_TRUE(seen[0].waiting);
    EXPECT_EQ(seen[0].hat, "");
    EXPECT_EQ(seen[0].music, "grill");
    // The first day's set-up ran once: its controls stay the ones it made.
    Atom controls = kNullAtom;
    EXPECT_EQ(inMovie([&] {
        controls = get(m_t, module(), "controls");
        EXPECT_FALSE(atomIsNullOrUndefined(controls));
        EXPECT_EQ(get(m_t, module(), "training"), kTrueAtom);
    }),
        "");
    runFrames(5);
    EXPECT_EQ(inMovie([&] { EXPECT_EQ(get(m_t, module(), "controls"), controls); }), "");
}

} // namespace

} // namespace tvmplus::gametest
