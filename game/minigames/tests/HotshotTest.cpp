// game/minigames/tests/HotshotTest.cpp: Duvo Dezo: the level tables and
// their templates, each target's motion and fall, the sign's drop and
// wobble, what a shot hits or splats, the end of play and what it pays.
#include "game/minigames/tests/MiniGameFixture.h"
#include "player/core/vm/PackageFunctions.h"

#include <cmath>

using namespace tvmplus;
using tvmplus::gametest::MiniGameTest;

namespace tvmplus::gametest::hotshottest {

class HotshotTest : public MiniGameTest {
protected:
    HotshotTest()
        : MiniGameTest(GameStart::kOncePerSuite)
    {
    }
    Atom openHotshot(double prizesWon = 0)
    {
        openHost(prizesWon, "hotshot");
        const Atom badges = newClip();
        put(badges, "recordTagged", function([this](const std::vector<Atom>& args) {
            // Heard before or after the host's report.
            m_tags.push_back(textOf(args.at(0)) + " " + textOf(args.at(1)) + (hostHeard() ? " late" : ""));
            return kTrueAtom;
        }));
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(module())))
            .setChallengeManager(game::objectOf(badges));
        return makeGame("MiniGameHotshot", "hotshot");
    }
    static bool isNull(Atom value) { return atomIsNullOrUndefined(value); }
    Atom clipOf(Atom g) { return get(g, "clip"); }
    Atom enemies(Atom g) { return get(g, "enemies"); }
    double count(Atom list) { return numberOf(list, "length"); }
    Atom at(Atom list, int i) { return get(list, std::to_string(i)); }
    // Past the sign, into play.
    void toPlay(Atom g)
    {
        frames(g, 30 + 75);
        EXPECT_EQ(get(g, "isIntro"), kFalseAtom);
    }
    // A target of the game's own, alone in its list.
    Atom only(Atom g, std::initializer_list<Atom> args)
    {
        const Atom list = enemies(g);
        call(list, "splice", { num(0), num(count(list)) });
        const Atom e = game::construct(m_t, "verodIred.models.HotshotEnemy", args);
        put(e, "minigame", g);
        call(list, "push", { e });
        return e;
    }
    void frame(Atom g, Atom e)
    {
        put(g, "gameTimer", num(numberOf(g, "gameTimer") + 1));
        call(e, "updateEnemy");
    }
    // A press on the shown art of a target, as the player's press reports it.
    void press(Atom g, Atom target, double x, double y)
    {
        pointerTo(clipOf(g), x, y);
        call(target, "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown"), kTrueAtom }) });
    }
    double splatAlpha(Atom g, double x, double y)
    {
        const double u = numberOf(module(), "upscaleAmount");
        const double pixel
            = numberOf(call(get(g, "splatBMP"), "getPixel32", { num(int(u * x)), num(int(u * y)) }));
        return std::floor(pixel / 16777216);
    }
    std::vector<std::string> m_tags;
};

TEST_F(HotshotTest, TheLevelTablesHoldTheirTemplates)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openHotshot();
        const double hits[] = { 0, 10, 11, 10, 10, 12, 15, 13, 11, 11, 15, 15, 22, 19, 21 };
        const double sizes[] = { 0, 10, 13, 11, 11, 14, 18, 15, 12, 13, 17, 17, 26, 22, 24 };
        const Atom sets = get(g, "enemySets");
        ASSERT_EQ(count(sets), 15);
        for (int level = 0; level < 15; ++level) {
            EXPECT_EQ(numberOf(at(get(g, "hitAmounts"), level)), hits[level]) << level;
            const Atom set = at(sets, level);
            ASSERT_EQ(count(set), sizes[level]) << level;
            for (int i = 0; i < sizes[level]; ++i)
                EXPECT_TRUE(isNull(get(at(set, i), "minigame"))) << level << " " << i;
        }
        // A popup given one point rises to it from its depth; a copy keeps
        // the filled-in path, and an explicit path stays.
        const Atom first = at(at(sets, 1), 0);
        const Atom copy = at(enemies(g), 0);
        for (const Atom each : { first, copy }) {
            EXPECT_EQ(numberOf(each, "startX"), 256);
            EXPECT_EQ(numberOf(each, "startY"), 450);
            EXPECT_EQ(numberOf(each, "endX"), 256);
            EXPECT_EQ(numberOf(each, "endY"), 330);
        }
        EXPECT_TRUE(get(copy, "minigame") == g);
        const Atom leaning = at(at(sets, 1), 5);
        EXPECT_EQ(numberOf(leaning, "startY"), 260);
        EXPECT_EQ(numberOf(leaning, "endX"), 582);
        EXPECT_EQ(numberOf(leaning, "useRotation"), -50);
        // The first game: level 1, all ten to hit, its texts.
        EXPECT_EQ(numberOf(g, "needToHit"), 10);
        EXPECT_EQ(numberOf(g, "totalEnemies"), 10);
        EXPECT_EQ(textOf(get(get(clipOf(g), "hits_txt"), "text")), "Hit 0/10");
        EXPECT_EQ(textOf(get(get(clipOf(g), "need_txt"), "text")), "Need 10");
        EXPECT_EQ(textOf(get(get(get(get(clipOf(g), "counter"), "inside"), "num_txt"), "text")), "10");
        // Eleven prizes won: level 12, 22 of 26, its scene and ground.
        const Atom twelve = makeGame("MiniGameHotshot", "hotshot");
        setPrizesWon("hotshot", 11);
        call(twelve, "reset", { kNullAtom });
        EXPECT_EQ(numberOf(twelve, "needToHit"), 22);
        EXPECT_EQ(count(enemies(twelve)), 26);
        EXPECT_EQ(numberOf(clipOf(twelve), "currentFrame"), 12);
        EXPECT_EQ(numberOf(get(clipOf(twelve), "ground"), "currentFrame"), 3);
        // The easings end exactly where they are going.
        for (const char* ease : { "easeOut", "easeIn" }) {
            EXPECT_EQ(
                numberOf(call(g, ease, { num(20), num(-200), num(317), num(20), num(15), num(20) })), 117);
            EXPECT_EQ(
                numberOf(call(g, ease, { num(0), num(-200), num(317), num(20), num(15), num(20) })), -200);
        }
        // An amplitude short of the change is raised to it.
        const Atom e = first;
        EXPECT_NEAR(numberOf(call(e, "easeOut", { num(3), num(0), num(100), num(10), num(1), num(4) })),
            numberOf(call(e, "easeOut", { num(3), num(0), num(100), num(10), num(100), num(4) })), 1e-9);
        call(twelve, "destroy");
        call(g, "destroy");
        EXPECT_TRUE(isNull(get(g, "enemySets")));
        EXPECT_TRUE(isNull(get(first, "minigame")));
        EXPECT_EQ(numberOf(holder(), "numChildren"), 0);
    }),
        "");
}

TEST_F(HotshotTest, TargetsMoveByTheirActionAndFallWhenHit)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openHotshot();
        toPlay(g);
        const auto target = [&](double duration, const char* type, const char* action, double sx, double sy,
                                double ex, double ey, double jh = 0, double jp = 0) {
            put(g, "gameTimer", num(0));
            return only(g,
                { num(1), num(duration), kNullAtom, text(type), text(action), kFalseAtom, num(sx), num(sy),
                    num(ex), num(ey), num(0), num(jh), num(jp) });
        };
        // A popup of 30: in on frame 1 (activation), rises for 15, stands,
        // sinks during 31 to 45 and goes on 46.
        const Atom pop = target(30, "habandito", "popup", 256, 330, -1, -1);
        frame(g, pop);
        EXPECT_EQ(get(pop, "isActive"), kTrueAtom);
        EXPECT_EQ(numberOf(get(pop, "clip"), "y"), 450);
        EXPECT_TRUE(get(get(pop, "clip"), "parent") == get(clipOf(g), "enemyholder"));
        std::vector<double> ys;
        for (int i = 1; i <= 46; ++i) {
            frame(g, pop);
            if (count(enemies(g)) == 1)
                ys.push_back(numberOf(get(pop, "clip"), "y"));
        }
        ASSERT_EQ(ys.size(), 45u);
        EXPECT_EQ(ys[14], 330); // risen on 15
        EXPECT_EQ(ys[29], 330); // still up on 30
        EXPECT_GT(ys[35], 330); // sinking
        EXPECT_EQ(ys[44], 450); // down on 45, gone on 46
        EXPECT_TRUE(isNull(get(pop, "clip")));
        // A walker of 100 reaches its end and goes on frame 100.
        const Atom walker = target(100, "habandito", "walk", 660, 330, -50, 330);
        frame(g, walker);
        EXPECT_EQ(numberOf(get(walker, "clip"), "scaleX"), 1); // walks left as drawn
        for (int i = 1; i < 100; ++i)
            frame(g, walker);
        EXPECT_EQ(count(enemies(g)), 1);
        EXPECT_NEAR(numberOf(get(walker, "clip"), "x"), -42.9, 0.1);
        frame(g, walker);
        EXPECT_EQ(count(enemies(g)), 0);
        // A jumper of 30 / 100 hops 1 … 30, 0, lifting 100 at the top.
        const Atom jumper = target(75, "pinto", "jump", -50, 330, 660, 330, 100, 30);
        frame(g, jumper);
        EXPECT_EQ(numberOf(get(jumper, "clip"), "scaleX"), -1);
        std::vector<double> timers;
        for (int i = 1; i <= 32; ++i) {
            frame(g, jumper);
            timers.push_back(numberOf(jumper, "jumpTimer"));
            const double line = 330; // a jumper has no bob
            if (timers.back() == 15) {
                EXPECT_NEAR(line - numberOf(get(jumper, "clip"), "y"), 100, 0.05);
            }
            if (timers.back() == 30 || timers.back() == 0) {
                EXPECT_NEAR(numberOf(get(jumper, "clip"), "y"), line, 0.05);
            }
        }
        EXPECT_EQ(timers[0], 1);
        EXPECT_EQ(timers[29], 30);
        EXPECT_EQ(timers[30], 0);
        EXPECT_EQ(timers[31], 1);
        // A hit target hops 40 up by the 5th frame, falls to 700 on the 30th
        // and goes; a second hit and a hit before it shows are refused.
        const Atom hit = target(200, "guacamonster", "popup", 300, 300, 300, 300);
        EXPECT_EQ(call(hit, "checkHittingEnemy", { num(0), num(0) }), kFalseAtom);
        frame(g, hit);
        for (int i = 0; i < 20; ++i)
            frame(g, hit);
        const Atom art = get(hit, "clip");
        const Atom stage
            = call(art, "localToGlobal", { game::construct(m_t, "vexa.geom.Point", { num(0), num(-20) }) });
        EXPECT_EQ(call(hit, "checkHittingEnemy", { get(stage, "x"), get(stage, "y") }), kTrueAtom);
        EXPECT_EQ(call(hit, "checkHittingEnemy", { get(stage, "x"), get(stage, "y") }), kFalseAtom);
        EXPECT_EQ(get(get(art, "splat"), "visible"), kTrueAtom);
        const double y0 = numberOf(hit, "hitAtY");
        for (int k = 1; k <= 30; ++k) {
            frame(g, hit);
            if (k == 5) {
                EXPECT_NEAR(numberOf(art, "y"), y0 - 40, 0.05);
            }
            if (k == 10) {
                EXPECT_NEAR(numberOf(art, "y"), y0, 0.05);
            }
            if (k == 29) {
                EXPECT_EQ(count(enemies(g)), 1);
            }
        }
        EXPECT_EQ(numberOf(art, "y"), 700);
        EXPECT_EQ(count(enemies(g)), 0);
        // Taking off art never made, or already gone, is no error.
        const Atom idle = target(30, "pinto", "jump", 0, 300, 600, 300, 100, 30);
        call(idle, "destroy");
        call(idle, "destroy");
        EXPECT_TRUE(isNull(get(idle, "minigame")));
    }),
        "");
}

TEST_F(HotshotTest, TheSignDropsInAndWobblesTowardsTheHit)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openHotshot();
        const Atom counter = get(clipOf(g), "counter");
        frames(g, 30);
        EXPECT_EQ(numberOf(counter, "y"), -200); // still waiting
        std::vector<double> ys;
        for (int i = 1; i <= 75; ++i) {
            call(g, "updateScreen");
            ys.push_back(numberOf(counter, "y"));
        }
        EXPECT_EQ(ys[19], 117); // dropped in 20
        EXPECT_EQ(ys[53], 117); // still until 55
        EXPECT_NE(ys[56], 117);
        EXPECT_EQ(ys[74], -200);
        EXPECT_EQ(get(g, "isIntro"), kFalseAtom);
        // The swing by the clock since the hit: at the sign's origin it
        // rocks about x (50, then −50/3); half a width right about y (−50).
        struct Case {
            double dir, since, rx, ry;
        } cases[]
            = { { 0, 150, 50, 0 }, { 0, 450, -50.0 / 3, 0 }, { 1, 150, 0, -50 }, { 1, 450, 0, 50.0 / 3 } };
        for (const Case& c : cases) {
            const Atom sign = openHotshot();
            frames(sign, 40);
            put(sign, "hittingSign", kTrueAtom);
            put(sign, "hittingSignDir", num(c.dir));
            put(sign, "hitSignTime", num(PackageFunctions::getTimer(m_t) - c.since));
            call(sign, "updateScreen");
            const Atom in = get(get(get(sign, "clip"), "counter"), "inside");
            const Atom sh = get(get(get(sign, "clip"), "counter"), "shadow");
            EXPECT_NEAR(numberOf(in, "rotationX"), c.rx, 0.5) << c.dir << " " << c.since;
            EXPECT_NEAR(numberOf(in, "rotationY"), c.ry, 0.5) << c.dir << " " << c.since;
            EXPECT_NEAR(numberOf(sh, "rotationX"), c.rx / 2, 0.5);
            call(sign, "destroy");
        }
    }),
        "");
}

TEST_F(HotshotTest, AShotHitsTheFirstTargetUnderItOrSplats)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openHotshot();
        // In the intro a shot at the scene splats; its place on the canvas
        // is coloured and the canvas reaches no further than the scene.
        pointerTo(clipOf(g), 100, 200);
        call(g, "clickScreen", { kNullAtom });
        EXPECT_GT(splatAlpha(g, 100, 200), 0);
        EXPECT_EQ(splatAlpha(g, 500, 200), 0);
        EXPECT_TRUE(heard("sound hotshotsquirt.wav"));
        toPlay(g);
        // Two targets on one place: the earlier listed takes the shot.
        const Atom list = enemies(g);
        call(list, "splice", { num(0), num(count(list)) });
        // (The chilifeather hangs below its point.)
        for (const auto& [type, y] : { std::pair { "chilifeather", 80.0 }, { "habandito", 250.0 } }) {
            const Atom e = game::construct(m_t, "verodIred.models.HotshotEnemy",
                { num(1), num(200), g, text(type), text("popup"), kFalseAtom, num(400), num(y), num(400),
                    num(y) });
            call(list, "push", { e });
        }
        put(g, "totalEnemies", num(2));
        frames(g, 2);
        const Atom first = at(list, 0);
        const Atom second = at(list, 1);
        m_sounds.clear();
        press(g, get(second, "clip"), 400, 245);
        EXPECT_EQ(get(first, "didHit"), kTrueAtom);
        EXPECT_EQ(get(second, "didHit"), kFalseAtom);
        EXPECT_EQ(numberOf(g, "enemiesHit"), 1);
        EXPECT_EQ(numberOf(g, "chilifeathersHit"), 1);
        EXPECT_EQ(splatAlpha(g, 400, 245), 0); // a hit leaves no splat
        EXPECT_TRUE(heard("sound minigame_hotshot_hit.wav"));
        EXPECT_EQ(textOf(get(get(clipOf(g), "hits_txt"), "text")), "Hit 1/2");
        // The next press takes the second; then a press on the scene splats.
        press(g, get(second, "clip"), 400, 245);
        EXPECT_EQ(get(second, "didHit"), kTrueAtom);
        press(g, clipOf(g), 200, 100);
        EXPECT_EQ(numberOf(g, "enemiesHit"), 2);
        EXPECT_GT(splatAlpha(g, 200, 100), 0);
        // Both removed 30 frames after their hits: play ends, 2 of 10
        // hits pay 20 tips; the chilifeather is told before the report.
        markHost();
        frames(g, 30);
        EXPECT_EQ(count(list), 0);
        call(g, "updateScreen");
        EXPECT_EQ(get(g, "isDone"), kTrueAtom);
        EXPECT_EQ(textOf(get(g, "skuToWin")), "tips");
        EXPECT_EQ(numberOf(g, "amountToWin"), 20);
        EXPECT_TRUE(heard("music customer_decent.wav"));
        frames(g, 44);
        EXPECT_FALSE(hostHeard());
        call(g, "updateScreen");
        EXPECT_TRUE(hostHeard());
        EXPECT_EQ(logged("Hit 1 Chilifeathers"), 1);
        EXPECT_EQ(m_tags, (std::vector<std::string> { "chilifeather 1" }));
        markHost();
        frames(g, 10);
        EXPECT_FALSE(hostHeard());
    }),
        "");
}

TEST_F(HotshotTest, TheHitsDecideThePrizeAndPlayEndsByTheClock)
{
    ASSERT_EQ(inMovie([&] {
        // hits, needed → sku, amount
        struct Case {
            double hits;
            const char* sku;
            double amount;
        } cases[] = { { 10, nullptr, 1 }, { 7, "tips", 70 }, { 0, nullptr, 0 } };
        for (const Case& c : cases) {
            const Atom g = openHotshot();
            put(g, "enemiesHit", num(c.hits));
            call(g, "checkSuccess");
            EXPECT_EQ(numberOf(g, "amountToWin"), c.amount) << c.hits;
            if (c.sku) {
                EXPECT_EQ(textOf(get(g, "skuToWin")), c.sku);
            } else if (c.hits == 0) {
                EXPECT_TRUE(isNull(get(g, "skuToWin")));
            } else
                EXPECT_FALSE(isNull(get(g, "skuToWin"))); // the prize decidePrize chose
            call(g, "destroy");
        }
        // Unshot, level 1's last walker leaves on frame 330: play ends
        // with none left, inside the 420 frames.
        const Atom g = openHotshot();
        toPlay(g);
        int played = 0;
        while (get(g, "isDone") != kTrueAtom && played < 500) {
            call(g, "updateScreen");
            ++played;
        }
        EXPECT_EQ(numberOf(g, "gameTimer"), 330);
        EXPECT_TRUE(isNull(get(g, "skuToWin")));
        // Two chilifeathers that never leave: play stops past 420; one hit
        // in play and one in the end count are both told at its end.
        const Atom slow = openHotshot();
        toPlay(slow);
        const Atom list = enemies(slow);
        call(list, "splice", { num(0), num(count(list)) });
        for (double y : { -100.0, -160.0 }) {
            call(list, "push",
                { game::construct(m_t, "verodIred.models.HotshotEnemy",
                    { num(1), num(1000), slow, text("chilifeather"), text("fly"), kFalseAtom, num(0), num(y),
                        num(640), num(y) }) });
        }
        const auto shoot = [&](Atom e) {
            const Atom art = get(e, "clip");
            press(slow, art, numberOf(art, "x"), numberOf(art, "y") + 165);
            EXPECT_EQ(get(e, "didHit"), kTrueAtom);
        };
        const Atom high = at(list, 0);
        const Atom low = at(list, 1);
        frames(slow, 100);
        shoot(high);
        frames(slow, 321);
        EXPECT_EQ(get(slow, "isDone"), kFalseAtom);
        call(slow, "updateScreen");
        EXPECT_EQ(get(slow, "isDone"), kTrueAtom);
        EXPECT_EQ(numberOf(slow, "gameTimer"), 421);
        shoot(low);
        markHost();
        frames(slow, 45);
        EXPECT_TRUE(hostHeard());
        EXPECT_EQ(logged("Hit 2 Chilifeathers"), 1);
        EXPECT_EQ(m_tags, (std::vector<std::string> { "chilifeather 2" }));
    }),
        "");
}

} // namespace tvmplus::gametest::hotshottest
