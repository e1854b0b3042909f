// game/anim/tests/ParadeFigureTest.cpp: customerParadeMC, the parade's
// walking and riding figure, made by script in the game's movie as the
// parade screen makes it, dressed with stand-in part art and played frame
// by frame through the host.
//
// The rows below are a second transcription, kept apart from
// game/anim/data/customerParadeMC.tsv. Their holders go in the figure's own
// posing order: the shoes before the hands.
#include "game/anim/tests/BodyFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tvmplus::animtest {
namespace parade {

const char* const kPosed[kHolders] = { "mouth", "eyes", "front_shoe", "back_shoe", "fronthand", "backhand" };
const char* const kPartArt[kHolders] = { "customer_Ivy_mouth", "customer_Ivy_eyes", "customer_Ivy_foot",
    "customer_Ivy_foot", "customer_Ivy_hand", "customer_Ivy_hand2" };
enum : size_t { kMouth, kEyes, kFrontShoe, kBackShoe, kFrontHand, kBackHand };

// Every scripted frame; frame 1's is the empty script (poses nothing, no jump).
const Row kRows[] = {
    { 1, {}, nullptr },
    // "walk"
    { 10, { 12, 1, 1, 1, 1, 1 }, nullptr },
    { 15, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 20, { 12, 1, 1, 3, 1, 1 }, nullptr },
    { 22, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 23, { 0, 0, 0, 1, 0, 0 }, nullptr },
    { 30, { 12, 1, 2, 1, 1, 1 }, nullptr },
    { 35, { 0, 0, 3, 0, 0, 0 }, nullptr },
    { 37, { 0, 0, 2, 0, 0, 0 }, nullptr },
    { 38, { 0, 0, 1, 0, 0, 0 }, nullptr },
    { 40, {}, "walk" },
    // "walkwave"
    { 41, { 12, 1, 1, 1, 1, 1 }, nullptr },
    { 46, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 51, { 12, 1, 1, 3, 1, 1 }, nullptr },
    { 53, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 54, { 0, 0, 0, 1, 0, 0 }, nullptr },
    { 61, { 12, 1, 2, 1, 1, 1 }, nullptr },
    { 66, { 0, 0, 3, 0, 0, 0 }, nullptr },
    { 68, { 0, 0, 2, 0, 0, 0 }, nullptr },
    { 69, { 0, 0, 1, 0, 0, 0 }, nullptr },
    { 71, {}, "walkwave" },
    // "walkwave2"
    { 72, { 1, 1, 1, 1, 1, 1 }, nullptr },
    { 77, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 82, { 0, 0, 0, 3, 0, 0 }, nullptr },
    { 84, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 85, { 1, 1, 1, 1, 1, 1 }, nullptr },
    { 92, { 0, 0, 2, 0, 0, 0 }, nullptr },
    { 97, { 1, 1, 3, 1, 1, 1 }, nullptr },
    { 99, { 0, 0, 2, 0, 0, 0 }, nullptr },
    { 100, { 0, 0, 1, 0, 0, 0 }, nullptr },
    { 102, {}, "walkwave2" },
    // "walkbanner"
    { 103, { 16, 1, 1, 1, 6, 5 }, nullptr },
    { 108, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 113, { 0, 0, 0, 3, 0, 0 }, nullptr },
    { 115, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 116, { 0, 0, 0, 1, 0, 0 }, nullptr },
    { 123, { 0, 0, 2, 0, 0, 0 }, nullptr },
    { 128, { 0, 0, 3, 0, 0, 0 }, nullptr },
    { 130, { 0, 0, 2, 0, 0, 0 }, nullptr },
    { 131, { 0, 0, 1, 0, 0, 0 }, nullptr },
    { 133, {}, "walkbanner" },
    // "walkbaton"
    { 134, { 12, 1, 1, 1, 6, 1 }, nullptr },
    { 139, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 144, { 0, 0, 0, 3, 0, 0 }, nullptr },
    { 146, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 147, { 0, 0, 0, 1, 0, 0 }, nullptr },
    { 154, { 0, 0, 2, 0, 0, 0 }, nullptr },
    { 159, { 0, 0, 3, 0, 0, 0 }, nullptr },
    { 161, { 0, 0, 2, 0, 0, 0 }, nullptr },
    { 162, { 0, 0, 1, 0, 0, 0 }, nullptr },
    { 164, { 12, 1, 1, 1, 6, 1 }, nullptr },
    { 169, { 0, 0, 0, 2, 1, 0 }, nullptr },
    { 174, { 0, 0, 0, 3, 0, 0 }, nullptr },
    { 176, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 177, { 0, 0, 0, 1, 0, 0 }, nullptr },
    { 184, { 0, 0, 2, 0, 6, 0 }, nullptr },
    { 189, { 0, 0, 3, 0, 0, 0 }, nullptr },
    { 191, { 0, 0, 2, 0, 0, 0 }, nullptr },
    { 192, { 0, 0, 1, 0, 0, 0 }, nullptr },
    { 194, {}, "walkbaton" },
    // "stand"
    { 195, { 16, 1, 1, 1, 1, 1 }, nullptr },
    { 235, {}, "stand" },
    // "standwave0"
    { 236, { 12, 1, 1, 1, 1, 1 }, nullptr },
    { 251, { 12, 1, 1, 1, 1, 1 }, nullptr },
    { 266, {}, "standwave0" },
};

const std::map<std::string, int> kLabels = { { "walk", 10 }, { "walk_2", 20 }, { "walk_3", 30 },
    { "walkwave", 41 }, { "walkwave_2", 51 }, { "walkwave_3", 61 }, { "walkwave2", 72 },
    { "walkwave2_2", 85 }, { "walkwave2_3", 97 }, { "walkbanner", 103 }, { "walkbaton", 134 },
    { "stand", 195 }, { "standwave0", 236 }, { "standwave1", 251 } };

const Row* rowAt(int frame)
{
    for (const Row& row : kRows)
        if (row.frame == frame)
            return &row;
    return nullptr;
}

class ParadeFigureTest : public BodyFixture {
protected:
    ParadeFigureTest()
        : BodyFixture(kPosed, kPartArt)
    {
    }
    MovieClipObject* makeFigure(bool withArt = true) { return makeBody("customerParadeMC", withArt); }
    // Plays from label for frames frames against the rows.
    void playFrom(MovieClipObject* clip, const char* from, int frames, Pose expected)
    {
        playRows(clip, label(from), kLabels.at(from), frames, false, expected, rowAt, kLabels);
    }
    // Runs frames until the playhead stands on frame.
    void runTo(MovieClipObject* clip, int frame)
    {
        for (int i = 0; i < 300 && clip->getCurrentFrame() != frame; ++i)
            m_session.runFrame();
        ASSERT_EQ(clip->getCurrentFrame(), frame);
    }
};

TEST_F(ParadeFigureTest, EveryScriptedFrameIsRegisteredAndFrameOnesEmptyScriptIsQueued)
{
    // The rows by kind, as the table gives them.
    std::map<std::string, int> kinds;
    for (const Row& row : kRows) {
        int posed = 0;
        for (const int cell : row.poses)
            posed += cell != 0;
        kinds[row.jump ? "jump" : posed == 0 ? "empty" : std::to_string(posed) + " holders"]++;
    }
    EXPECT_EQ(kinds,
        (std::map<std::string, int> {
            { "empty", 1 }, { "jump", 7 }, { "6 holders", 15 }, { "2 holders", 2 }, { "1 holders", 40 } }));

    // The build's table says what these rows say, row for row.
    std::ifstream table(std::string(VH_ANIM_DATA) + "/customerParadeMC.tsv");
    std::vector<std::string> built;
    for (std::string line; std::getline(table, line);)
        if (!line.empty() && line[0] != '#')
            built.push_back(line);
    ASSERT_EQ(built.size(), std::size(kRows));
    for (size_t i = 0; i < built.size(); ++i) {
        const Row& row = kRows[i];
        std::string expected = std::to_string(row.frame);
        for (const int cell : row.poses)
            expected += "\t" + (cell ? std::to_string(cell) : std::string());
        expected += "\t" + (row.jump ? "jump \"" + std::string(row.jump) + "\"" : i == 0 ? "empty" : "");
        EXPECT_EQ(built[i], expected);
    }

    MovieClipObject* clip = makeFigure();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getTotalFrames(), 266);
    int registered = 0;
    for (int frame = 1; frame <= 300; ++frame) {
        const bool has = clip->hasFrameScript(frame - 1);
        registered += has;
        EXPECT_EQ(has, rowAt(frame) != nullptr) << frame;
    }
    EXPECT_EQ(registered, 65);
    // Made on frame 1, whose script registering queued.
    EXPECT_EQ(clip->getCurrentFrame(), 1);
    EXPECT_TRUE(clip->hasFrameScriptNow());
    // The 16 holders, the banner's among them, bound from the first frame;
    // the lobby's held items are not the figure's.
    EXPECT_EQ(inGame([&](Toplevel* t) {
        for (const char* holder : { "back_forearm", "back_hair", "back_shoe", "back_upperarm", "backhand",
                 "body", "eyes", "flag", "front_forearm", "front_shoe", "front_upperarm", "fronthand", "hair",
                 "head", "mouth", "neck" })
            EXPECT_NE(game::objectOf(game::get(t, clip->toAtom(), holder)), nullptr) << holder;
        for (const char* holder : { "book", "chickenholder", "handextra", "handheld", "mug", "phone" })
            EXPECT_EQ(game::get(t, clip->toAtom(), holder), kUndefinedAtom) << holder;
    }),
        "");

    // Frame 1's script runs once, changes nothing, and the figure plays on
    // from 1 to 40 and back to "walk" with no label given.
    poseAll(clip, { 2, 2, 2, 2, 2, 2 });
    Pose expected = { 2, 2, 2, 2, 2, 2 };
    m_session.runFrame();
    EXPECT_EQ(clip->getCurrentFrame(), 2);
    EXPECT_EQ(pose(clip), expected);
    for (int frame = 3; frame <= 40; ++frame) {
        m_session.runFrame();
        if (const Row* row = rowAt(frame))
            expected = afterRow(*row, expected, false);
        ASSERT_EQ(clip->getCurrentFrame(), frame == 40 ? 10 : frame);
        ASSERT_EQ(pose(clip), frame == 40 ? afterRow(*rowAt(10), expected, false) : expected) << frame;
    }
    EXPECT_TRUE(clip->getIsPlaying());
    EXPECT_EQ(console(), "");
}

TEST_F(ParadeFigureTest, EveryLabelPlaysItsSectionAndLoopsBack)
{
    // Each label played two rounds of its section: the section's jump sends
    // the playhead back, and a section's last frame never plays on.
    const struct {
        const char* label;
        int frames;
    } sections[] = {
        { "walk", 62 },
        { "walk_2", 52 },
        { "walk_3", 42 },
        { "walkwave", 62 },
        { "walkwave_2", 52 },
        { "walkwave_3", 42 },
        { "walkwave2", 62 },
        { "walkwave2_2", 49 },
        { "walkwave2_3", 37 },
        { "walkbanner", 62 },
        { "walkbaton", 122 },
        { "stand", 82 },
        { "standwave0", 62 },
        { "standwave1", 47 },
    };
    MovieClipObject* clip = makeFigure();
    ASSERT_NE(clip, nullptr);
    for (const auto& s : sections) {
        SCOPED_TRACE(s.label);
        poseAll(clip, { 2, 2, 2, 2, 2, 2 });
        playFrom(clip, s.label, s.frames, { 2, 2, 2, 2, 2, 2 });
    }
    EXPECT_EQ(console(), "");
}

TEST_F(ParadeFigureTest, TheSectionsDifferInMouthAndHandsAndTheBatonHandDropsOnlyMidCycle)
{
    MovieClipObject* clip = makeFigure();
    ASSERT_NE(clip, nullptr);
    // The mouth and hands each walk shows on its first frame.
    const struct {
        const char* label;
        Pose shown;
    } walks[] = {
        { "walk", { 12, 1, 1, 1, 1, 1 } },
        { "walkwave", { 12, 1, 1, 1, 1, 1 } },
        { "walkwave2", { 1, 1, 1, 1, 1, 1 } },
        { "walkbanner", { 16, 1, 1, 1, 6, 5 } },
        { "stand", { 16, 1, 1, 1, 1, 1 } },
        { "standwave0", { 12, 1, 1, 1, 1, 1 } },
    };
    for (const auto& w : walks) {
        poseAll(clip, { 3, 3, 3, 3, 3, 3 });
        call(clip, "gotoAndPlay", { label(w.label) });
        EXPECT_EQ(pose(clip), w.shown) << w.label;
    }
    // "walkbanner" keeps its hands the whole section.
    call(clip, "gotoAndPlay", { label("walkbanner") });
    for (int frame = 104; frame <= 132; ++frame) {
        m_session.runFrame();
        EXPECT_EQ(pose(clip)[kFrontHand], 6) << frame;
        EXPECT_EQ(pose(clip)[kBackHand], 5) << frame;
    }

    // "walkbaton": the front hand is 6 but 1 from 169 to 183.
    call(clip, "gotoAndPlay", { label("walkbaton") });
    for (int frame = 135; frame <= 193; ++frame) {
        m_session.runFrame();
        ASSERT_EQ(clip->getCurrentFrame(), frame);
        EXPECT_EQ(pose(clip)[kFrontHand], frame >= 169 && frame <= 183 ? 1 : 6) << frame;
    }

    // "stand": nothing runs from 196 to 234; "standwave0" poses again at 251.
    for (int frame = 196; frame <= 234; ++frame)
        EXPECT_FALSE(clip->hasFrameScript(frame - 1)) << frame;
    call(clip, "gotoAndPlay", { label("standwave0") });
    runTo(clip, 250);
    poseAll(clip, { 3, 3, 3, 3, 3, 3 });
    m_session.runFrame();
    EXPECT_EQ(pose(clip), (Pose { 12, 1, 1, 1, 1, 1 }));
    // 266 always jumps, whatever holders are missing.
    takeAway(clip, "mouth", true);
    takeAway(clip, "eyes");
    call(clip, "gotoAndStop", { intToAtom(265) });
    call(clip, "gotoAndPlay", { intToAtom(266) });
    EXPECT_EQ(clip->getCurrentFrame(), 236);
    EXPECT_TRUE(clip->getIsPlaying());
    EXPECT_EQ(console(), "");
}

TEST_F(ParadeFigureTest, APoseThatFailsEndsItsScriptInTheFiguresOwnOrder)
{
    // Each case: the holder broken (set to null, or its art taken away),
    // the frame entered and the six holders after it, from art on frame 3
    // (0: no art to read); the front hand first put on frontHand, if given.
    const struct {
        const char* name;
        const char* holder;
        bool wholeHolder;
        int frame;
        int frontHand;
        Pose after;
    } cases[] = {
        { "six holders, a null front shoe: mouth and eyes only", "front_shoe", true, 10, 0,
            { 12, 1, 0, 3, 3, 3 } },
        { "six holders, a back shoe without art", "back_shoe", false, 103, 0, { 16, 1, 1, 0, 3, 3 } },
        { "six holders, a null mouth: nothing", "mouth", true, 134, 0, { 0, 3, 3, 3, 3, 3 } },
        { "169, a null back shoe: the hand stays on 6", "back_shoe", true, 169, 6, { 3, 3, 3, 0, 6, 3 } },
        { "169, a front hand without art: the shoe steps", "fronthand", false, 169, 0, { 3, 3, 3, 2, 0, 3 } },
        { "184, a null front shoe: the hand stays on 1", "front_shoe", true, 184, 1, { 3, 3, 0, 3, 1, 3 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovieClipObject* clip = makeFigure();
        ASSERT_NE(clip, nullptr);
        takeAway(clip, c.holder, c.wholeHolder);
        call(clip, "gotoAndStop", { intToAtom(c.frame - 1) });
        poseWhatHasArt(clip, 3);
        if (c.frontHand)
            inGame([&](Toplevel* t) {
                const Atom hand = game::get(t, clip->toAtom(), "fronthand");
                game::call(t, game::call(t, hand, "getChildAt", { intToAtom(0) }), "gotoAndStop",
                    { intToAtom(c.frontHand) });
            });
        call(clip, "gotoAndPlay", { intToAtom(c.frame) });
        EXPECT_EQ(pose(clip), c.after);
        // Nothing left the script: the figure plays on.
        m_session.runFrame();
        EXPECT_EQ(clip->getCurrentFrame(), c.frame + 1);
        EXPECT_TRUE(clip->getIsPlaying());
        EXPECT_EQ(console(), "");
    }

    // With a null mouth "walk"'s full poses set nothing: the back shoe runs
    // 2, 2, 1 and never shows 3; the front shoe keeps its frame until 35.
    MovieClipObject* clip = makeFigure();
    ASSERT_NE(clip, nullptr);
    takeAway(clip, "mouth", true);
    poseWhatHasArt(clip, 1);
    call(clip, "gotoAndPlay", { label("walk") });
    std::map<int, int> backShoe, frontShoe;
    for (int frame = 11; frame <= 39; ++frame) {
        m_session.runFrame();
        ASSERT_EQ(clip->getCurrentFrame(), frame);
        backShoe[frame] = pose(clip)[kBackShoe];
        frontShoe[frame] = pose(clip)[kFrontShoe];
        EXPECT_NE(backShoe[frame], 3) << frame;
    }
    EXPECT_EQ((std::vector<int> { backShoe[14], backShoe[15], backShoe[20], backShoe[22], backShoe[23] }),
        (std::vector<int> { 1, 2, 2, 2, 1 }));
    EXPECT_EQ((std::vector<int> { frontShoe[34], frontShoe[35], frontShoe[37], frontShoe[38] }),
        (std::vector<int> { 1, 3, 2, 1 }));

    // frontHandClosed and a null banner change no pose.
    clip = makeFigure();
    ASSERT_NE(clip, nullptr);
    setFlag(clip, kTrueAtom);
    takeAway(clip, "flag", true);
    for (const int frame : { 10, 103, 134, 169, 184, 195 }) {
        poseAll(clip, { 2, 2, 2, 2, 2, 2 });
        enter(clip, frame);
        EXPECT_EQ(pose(clip), afterRow(*rowAt(frame), { 2, 2, 2, 2, 2, 2 }, false)) << frame;
    }
    EXPECT_EQ(console(), "");
}

} // namespace parade
} // namespace tvmplus::animtest
