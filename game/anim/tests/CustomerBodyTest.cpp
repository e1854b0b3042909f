// game/anim/tests/CustomerBodyTest.cpp: customerMC, the customer's body,
// made by script in the game's movie as the customer code makes it, with
// the stand-in part art in its six posed holders, played frame by frame
// through the host as the main program plays it.
//
// The rows below (frames 10 to 394) and those of CustomerRows.h (395 to
// 3354) are a second transcription, kept apart from
// game/anim/data/customerMC.tsv: the tests play the clip and compare each
// holder, frame by frame, with what these rows say.
#include "game/anim/FrameScripts.h"
#include "game/anim/tests/BodyFixture.h"
#include "game/anim/tests/CustomerRows.h"
#include "game/core/ScriptCalls.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace tvmplus;

using animtest::F;
using animtest::kHolders;
using animtest::Pose;
using animtest::Row;
using customer_rows::kLaterRows;
const char* const kPosed[kHolders] = { "mouth", "eyes", "fronthand", "front_shoe", "back_shoe", "backhand" };
const char* const kPartArt[kHolders] = { "customer_Ivy_mouth", "customer_Ivy_eyes", "customer_Ivy_hand",
    "customer_Ivy_foot", "customer_Ivy_foot", "customer_Ivy_hand2" };

// Frames 10 to 40, 41 to 322 and 323 to 394.
const Row kRows[] = {
    { 10, { 1, 1, F, 1, 1, 1 }, nullptr },
    { 15, { 0, 0, 0, 0, 2, 0 }, nullptr },
    { 20, { 0, 0, 0, 0, 3, 0 }, nullptr },
    { 22, { 0, 0, 0, 0, 2, 0 }, nullptr },
    { 23, { 0, 0, 0, 0, 1, 0 }, nullptr },
    { 30, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 35, { 0, 0, 0, 3, 0, 0 }, nullptr },
    { 37, { 0, 0, 0, 2, 0, 0 }, nullptr },
    { 38, { 0, 0, 0, 1, 0, 0 }, nullptr },
    { 40, { 0, 0, 0, 0, 0, 0 }, "walk" },
    { 41, { 1, 1, F, 1, 1, 1 }, nullptr },
    { 45, { 1, 1, F, 1, 1, 1 }, nullptr },
    { 46, { 1, 1, F, 1, 1, 1 }, nullptr },
    { 55, { 1, 1, F, 1, 1, 1 }, nullptr },
    { 78, { 0, 2, 0, 0, 0, 0 }, nullptr },
    { 79, { 0, 3, 0, 0, 0, 0 }, nullptr },
    { 81, { 0, 2, 0, 0, 0, 0 }, nullptr },
    { 82, { 0, 1, 0, 0, 0, 0 }, nullptr },
    { 88, { 1, 1, F, 1, 1, 1 }, nullptr },
    { 152, { 1, 1, F, 1, 1, 1 }, nullptr },
    { 217, { 2, 1, F, 1, 1, 1 }, nullptr },
    { 219, { 3, 0, 0, 0, 0, 0 }, nullptr },
    { 227, { 0, 2, 0, 0, 0, 0 }, nullptr },
    { 228, { 0, 3, 0, 0, 0, 0 }, nullptr },
    { 230, { 0, 2, 0, 0, 0, 0 }, nullptr },
    { 231, { 0, 1, 0, 0, 0, 0 }, nullptr },
    { 263, { 0, 2, 0, 0, 0, 0 }, nullptr },
    { 264, { 0, 3, 0, 0, 0, 0 }, nullptr },
    { 266, { 0, 2, 0, 0, 0, 0 }, nullptr },
    { 267, { 0, 1, 0, 0, 0, 0 }, nullptr },
    { 306, { 2, 0, 0, 0, 0, 0 }, nullptr },
    { 311, { 1, 0, 0, 0, 0, 0 }, nullptr },
    { 322, { 0, 0, 0, 0, 0, 0 }, "stand" },
    { 323, { 1, 1, 1, 1, 1, 1 }, nullptr },
    { 325, { 0, 2, 0, 0, 0, 0 }, nullptr },
    { 326, { 0, 3, 0, 0, 0, 0 }, nullptr },
    { 328, { 15, 2, 0, 0, 0, 0 }, nullptr },
    { 329, { 0, 1, 0, 0, 0, 0 }, nullptr },
    { 331, { 16, 0, 0, 0, 0, 0 }, nullptr },
    { 334, { 21, 0, 0, 0, 0, 0 }, nullptr },
    { 335, { 20, 0, 0, 0, 0, 0 }, nullptr },
    { 336, { 15, 0, 0, 0, 0, 0 }, nullptr },
    { 341, { 1, 0, 0, 0, 0, 0 }, nullptr },
    { 343, { 3, 0, 0, 0, 0, 0 }, nullptr },
    { 345, { 8, 0, 0, 0, 0, 0 }, nullptr },
    { 347, { 15, 0, 0, 0, 0, 0 }, nullptr },
    { 350, { 16, 0, 0, 0, 0, 0 }, nullptr },
    { 354, { 15, 0, 0, 0, 0, 0 }, nullptr },
    { 358, { 18, 0, 0, 0, 0, 0 }, nullptr },
    { 360, { 20, 0, 0, 0, 0, 0 }, nullptr },
    { 366, { 3, 0, 0, 0, 0, 0 }, nullptr },
    { 373, { 19, 0, 0, 0, 0, 0 }, nullptr },
    { 376, { 15, 0, 0, 0, 0, 0 }, nullptr },
    { 381, { 16, 0, 0, 0, 0, 0 }, nullptr },
    { 383, { 21, 0, 0, 0, 0, 0 }, nullptr },
    { 386, { 20, 0, 0, 0, 0, 0 }, nullptr },
    { 389, { 5, 0, 0, 0, 0, 0 }, nullptr },
    { 392, { 3, 0, 0, 0, 0, 0 }, nullptr },
    { 394, { 1, 0, 0, 0, 0, 0 }, "takeorder" },
};

const std::map<std::string, int> kLabels = { { "walk", 10 }, { "stand", 41 }, { "takeorder", 323 },
    { "chewgum1", 779 }, { "chewgum2", 796 }, { "readpaper1", 868 }, { "dance1_1", 1054 },
    { "drinkcoffee1", 1095 }, { "playgame1", 1371 }, { "standphone1_1", 1461 }, { "standphone2_1", 1527 },
    { "standds1_1", 1617 }, { "dance2_1", 1661 }, { "dance3_1", 1702 }, { "overjoyed2loop", 1767 },
    { "stand2_1", 2269 }, { "stand3_1", 2473 }, { "stand1_1", 2988 }, { "stand1_2", 3074 },
    { "takephoneorder", 3139 }, { "takephoneordertall", 3211 }, { "takephoneordershort", 3283 } };

const Row* rowAt(int frame)
{
    for (const auto& rows : { std::span<const Row>(kRows), std::span<const Row>(kLaterRows) })
        for (const Row& row : rows)
            if (row.frame == frame)
                return &row;
    return nullptr;
}

class CustomerBodyTest : public animtest::BodyFixture {
protected:
    CustomerBodyTest()
        : BodyFixture(kPosed, kPartArt)
    {
    }

    // new customerMC(), each posed holder given its part art, on the stage.
    MovieClipObject* makeCustomer(bool withArt = true, const char* cls = "customerMC")
    {
        return makeBody(cls, withArt);
    }

    // Plays from label for frames frames and checks each holder on every
    // frame against the rows: the playhead moves as the rows' jumps say.
    void playAndCompare(MovieClipObject* clip, const char* from, int frames, bool flag, Pose expected)
    {
        playAndCompare(clip, label(from), kLabels.at(from), frames, flag, expected);
    }
    // The same from frame at, sent there by target (its label or number).
    void playAndCompare(MovieClipObject* clip, Atom target, int at, int frames, bool flag, Pose expected)
    {
        playRows(clip, target, at, frames, flag, expected, rowAt, kLabels);
    }
};

// ---- Construction --------------------------------------------------------------------------

TEST_F(CustomerBodyTest, EveryScriptedFrameIsRegisteredAndNothingRunsAtConstruction)
{
    // The rows of the three sections: their kinds, as the table gives them.
    struct Count {
        int first, last, rows, flagPoses, poses, jumps, poseThenJumps;
    } const sections[]
        = { { 10, 40, 10, 1, 8, 1, 0 }, { 41, 322, 23, 7, 15, 1, 0 }, { 323, 394, 26, 0, 25, 0, 1 } };
    for (const Count& c : sections) {
        Count seen { c.first, c.last, 0, 0, 0, 0, 0 };
        for (const Row& row : kRows) {
            if (row.frame < c.first || row.frame > c.last)
                continue;
            ++seen.rows;
            const bool posed = row.poses != Pose {};
            const bool flag = std::find(row.poses.begin(), row.poses.end(), F) != row.poses.end();
            if (row.jump)
                ++(posed ? seen.poseThenJumps : seen.jumps);
            else
                ++(flag ? seen.flagPoses : seen.poses);
        }
        EXPECT_EQ(seen.rows, c.rows) << c.first;
        EXPECT_EQ(seen.flagPoses, c.flagPoses) << c.first;
        EXPECT_EQ(seen.poses, c.poses) << c.first;
        EXPECT_EQ(seen.jumps, c.jumps) << c.first;
        EXPECT_EQ(seen.poseThenJumps, c.poseThenJumps) << c.first;
    }

    // The whole body: the kinds of its 508 scripts, the 21 labels its
    // jumps name, each once, and the frames its poses use.
    std::vector<const Row*> all;
    for (const Row& row : kRows)
        all.push_back(&row);
    for (const Row& row : kLaterRows)
        all.push_back(&row);
    std::map<std::string, int> kinds, jumpsTo;
    std::map<std::string, std::set<int>> frames;
    const char* const kFramesOf[kHolders] = { "mouth", "eyes", "hands", "shoes", "shoes", "hands" };
    for (const Row* row : all) {
        const bool posed = row->poses != Pose {};
        const bool flag = std::find(row->poses.begin(), row->poses.end(), F) != row->poses.end();
        ++kinds[row->jump   ? (posed ? "poseThenJump" : "jump")
                : row->stop ? (posed ? "poseThenStop" : "stop")
                : flag      ? "flagPose"
                            : "pose"];
        if (row->jump)
            ++jumpsTo[row->jump];
        for (int i = 0; i < kHolders; ++i)
            if (row->poses[size_t(i)] > 0)
                frames[kFramesOf[i]].insert(row->poses[size_t(i)]);
    }
    EXPECT_EQ(all.size(), 508u);
    EXPECT_EQ(kinds,
        (std::map<std::string, int> { { "pose", 444 }, { "flagPose", 20 }, { "jump", 15 },
            { "poseThenJump", 6 }, { "poseThenStop", 4 }, { "stop", 19 } }));
    EXPECT_EQ(jumpsTo.size(), 21u);
    for (const auto& [to, uses] : jumpsTo) {
        EXPECT_EQ(uses, 1) << to;
        EXPECT_TRUE(kLabels.count(to)) << to;
    }
    const std::pair<const char*, int> ranges[]
        = { { "mouth", 22 }, { "eyes", 10 }, { "hands", 11 }, { "shoes", 3 } };
    for (const auto& [part, last] : ranges) {
        EXPECT_EQ(*frames[part].begin(), 1) << part;
        EXPECT_EQ(*frames[part].rbegin(), last) << part;
    }

    // The build's table says what these rows say, row for row.
    std::ifstream table(std::string(VH_ANIM_DATA) + "/customerMC.tsv");
    std::vector<std::string> built;
    for (std::string line; std::getline(table, line);)
        if (!line.empty() && line[0] != '#')
            built.push_back(line);
    ASSERT_EQ(built.size(), all.size());
    for (size_t i = 0; i < built.size(); ++i) {
        const Row& row = *all[i];
        std::string expected = std::to_string(row.frame);
        for (int h = 0; h < kHolders; ++h) {
            const int cell = row.poses[size_t(h)];
            expected += "\t" + (cell == F ? std::string("6/1") : cell ? std::to_string(cell) : std::string());
            const auto step = std::find(row.order.begin(), row.order.end(), h + 1);
            if (step != row.order.end())
                expected += "@" + std::to_string(step - row.order.begin() + 1);
        }
        expected += "\t"
            + (row.jump        ? "jump \"" + std::string(row.jump) + "\""
                    : row.stop ? std::string("stop")
                               : std::string());
        EXPECT_EQ(built[i], expected);
    }

    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getTotalFrames(), 3354);
    EXPECT_EQ(clip->getCurrentFrame(), 1);
    // Frame 1 has no script: registering queued none.
    EXPECT_FALSE(clip->hasFrameScriptNow());
    // 508 frames have scripts: exactly the rows, 3354 the last.
    int registered = 0;
    for (int frame = 1; frame <= 3400; ++frame) {
        const bool has = clip->hasFrameScript(frame - 1);
        registered += has;
        EXPECT_EQ(has, rowAt(frame) != nullptr) << frame;
    }
    EXPECT_EQ(registered, 508);
    EXPECT_TRUE(clip->hasFrameScript(3353));
    EXPECT_FALSE(clip->hasFrameScript(3354));
    // Every holder is bound from the first frame and holds only its art.
    EXPECT_EQ(inGame([&](Toplevel* t) {
        for (const char* holder : { "back_forearm", "body", "book", "chickenholder", "handextra", "phone" })
            EXPECT_NE(game::objectOf(game::get(t, clip->toAtom(), holder)), nullptr) << holder;
    }),
        "");

    // The last script poses the mouth and loops to the third phone order;
    // no frame raises an error.
    call(clip, "gotoAndPlay", { intToAtom(3354) });
    EXPECT_EQ(clip->getCurrentFrame(), 3283);
    EXPECT_TRUE(clip->getIsPlaying());
    EXPECT_EQ(console().find("customerMC.frame"), std::string::npos) << console();
}

// The body keeps its class's scripts without a closure each; a later
// addFrameScript changes only the frames it names, as on any clip.
TEST_F(CustomerBodyTest, ALaterAddFrameScriptChangesOnlyItsFrames)
{
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    // Frame 10's script removed, frame 15's replaced by the body's stop.
    EXPECT_EQ(inGame([&](Toplevel* t) {
        const Atom stop = game::get(t, clip->toAtom(), "stop");
        EXPECT_EQ(game::get(t, clip->toAtom(), "stop"), stop);
        game::call(t, clip->toAtom(), "addFrameScript", { intToAtom(9), kNullAtom, intToAtom(14), stop });
        EXPECT_EQ(game::get(t, clip->toAtom(), "stop"), stop);
    }),
        "");
    int registered = 0;
    for (int frame = 1; frame <= 3400; ++frame) {
        const bool has = clip->hasFrameScript(frame - 1);
        registered += has;
        EXPECT_EQ(has, frame != 10 && rowAt(frame) != nullptr) << frame;
    }
    EXPECT_EQ(registered, 507);

    const Pose resting { 3, 3, 3, 3, 3, 3 };
    poseAll(clip, resting);
    enter(clip, 10);
    EXPECT_EQ(pose(clip), resting);
    call(clip, "gotoAndStop", { intToAtom(14) });
    call(clip, "gotoAndPlay", { intToAtom(15) });
    EXPECT_EQ(clip->getCurrentFrame(), 15);
    EXPECT_FALSE(clip->getIsPlaying());
    EXPECT_EQ(pose(clip), resting);
    // The frames not named run their rows as before.
    ASSERT_NE(rowAt(22), nullptr);
    enter(clip, 22);
    EXPECT_EQ(pose(clip), animtest::afterRow(*rowAt(22), resting, false));
    EXPECT_NE(pose(clip), resting);
    EXPECT_EQ(console().find("customerMC.frame"), std::string::npos) << console();
}

// ---- Walk ----------------------------------------------------------------------------------

TEST_F(CustomerBodyTest, WalkSetsTheHoldersByTheFlagAndStepsBothShoes)
{
    struct FlagCase {
        const char* name;
        Atom (*value)(Toplevel*); // nullptr: never set
        bool closed;
    };
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    const FlagCase cases[] = {
        { "unset", nullptr, false },
        { "true", [](Toplevel*) { return kTrueAtom; }, true },
        { "1", [](Toplevel*) { return intToAtom(1); }, true },
        { "\"x\"", [](Toplevel* t) { return game::textAtom(t, "x"); }, true },
        { "an object", [](Toplevel* t) { return game::construct(t, "Object"); }, true },
        { "false", [](Toplevel*) { return kFalseAtom; }, false },
        { "0", [](Toplevel*) { return intToAtom(0); }, false },
        { "NaN", [](Toplevel* t) { return game::number(t, std::nan("")); }, false },
        { "\"\"", [](Toplevel* t) { return game::textAtom(t, ""); }, false },
        { "null", [](Toplevel*) { return kNullAtom; }, false },
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value)
            inGame([&](Toplevel* t) { game::set(t, clip->toAtom(), "frontHandClosed", c.value(t)); });
        poseAll(clip, { 2, 2, 2, 2, 3, 2 });
        // Entered from the frame before it, as the timeline enters it.
        call(clip, "gotoAndStop", { intToAtom(9) });
        call(clip, "gotoAndStop", { intToAtom(10) });
        EXPECT_EQ(pose(clip), (Pose { 1, 1, c.closed ? 6 : 1, 1, 1, 1 }));
    }

    // Played from "walk": the back shoe steps 2, 3, 2, 1 at 15, 20, 22, 23,
    // the front shoe at 30, 35, 37, 38, and 40 jumps back to 10, twice round.
    setFlag(clip, kFalseAtom);
    poseAll(clip, { 2, 2, 2, 2, 2, 2 });
    playAndCompare(clip, "walk", 70, false, { 2, 2, 2, 2, 2, 2 });
}

TEST_F(CustomerBodyTest, WithoutAMouthFrameTenPosesNothingButTheShoesStep)
{
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    setFlag(clip, kTrueAtom);
    poseAll(clip, { 2, 2, 2, 2, 2, 2 });
    inGame([&](Toplevel* t) { game::set(t, clip->toAtom(), "mouth", kNullAtom); });
    call(clip, "gotoAndPlay", { label("walk") });
    // 0: no mouth to read.
    EXPECT_EQ(pose(clip), (Pose { 0, 2, 2, 2, 2, 2 }));
    const std::pair<int, Pose> steps[] = { { 15, { 0, 2, 2, 2, 2, 2 } }, { 20, { 0, 2, 2, 2, 3, 2 } },
        { 23, { 0, 2, 2, 2, 1, 2 } }, { 35, { 0, 2, 2, 3, 1, 2 } }, { 38, { 0, 2, 2, 1, 1, 2 } } };
    for (const auto& [frame, expected] : steps) {
        while (clip->getCurrentFrame() < frame)
            m_session.runFrame();
        EXPECT_EQ(pose(clip), expected) << frame;
    }
    EXPECT_EQ(console(), "");
}

// ---- Stand and take order ------------------------------------------------------------------

TEST_F(CustomerBodyTest, StandKeepsEveryHolderOnOneButTheFlaggedHand)
{
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    poseAll(clip, { 2, 2, 2, 2, 2, 2 });
    // One round of the standing loop, 41 to 322, and into the next round.
    playAndCompare(clip, "stand", 300, false, { 2, 2, 2, 2, 2, 2 });

    // The flag set between 152 and 217 shows at 217 and stays to 322.
    call(clip, "gotoAndPlay", { intToAtom(200) });
    setFlag(clip, kTrueAtom);
    while (clip->getCurrentFrame() < 216)
        m_session.runFrame();
    EXPECT_EQ(pose(clip)[2], 1);
    std::set<int> blinks;
    for (int frame = 217; frame <= 322; ++frame) {
        m_session.runFrame();
        const Pose now = pose(clip);
        EXPECT_EQ(now[2], 6) << frame;
        if (frame < 322) {
            EXPECT_EQ(now[0], frame < 219 ? 2 : frame < 306 ? 3 : frame < 311 ? 2 : 1) << frame;
        }
        if (now[1] != 1)
            blinks.insert(frame);
    }
    EXPECT_EQ(blinks, (std::set<int> { 227, 228, 229, 230, 263, 264, 265, 266 }));
    // 322 jumped to 41, which poses with the flag.
    EXPECT_EQ(clip->getCurrentFrame(), 41);
    EXPECT_EQ(pose(clip), (Pose { 1, 1, 6, 1, 1, 1 }));
}

TEST_F(CustomerBodyTest, TakeOrderSetsAllToOneAndRunsTheMouth)
{
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    setFlag(clip, kTrueAtom);
    poseAll(clip, { 2, 2, 6, 2, 2, 2 });
    playAndCompare(clip, "takeorder", 150, true, { 2, 2, 6, 2, 2, 2 });

    // From 328 the mouth takes these frames, one change at a time.
    call(clip, "gotoAndPlay", { label("takeorder") });
    std::vector<int> mouths;
    int last = pose(clip)[0];
    // Until 394 has jumped back to 323 (which leaves the mouth on 1).
    for (int i = 0; i < 100; ++i) {
        m_session.runFrame();
        const int frame = clip->getCurrentFrame();
        const int mouth = pose(clip)[0];
        if ((frame >= 328 || frame == 323) && mouth != last)
            mouths.push_back(mouth);
        last = mouth;
        if (frame == 323)
            break;
    }
    EXPECT_EQ(mouths,
        (std::vector<int> {
            15, 16, 21, 20, 15, 1, 3, 8, 15, 16, 15, 18, 20, 3, 19, 15, 16, 21, 20, 5, 3, 1 }));

    // 394 jumps even with the mouth missing.
    inGame([&](Toplevel* t) { game::set(t, clip->toAtom(), "mouth", kNullAtom); });
    call(clip, "gotoAndPlay", { intToAtom(394) });
    EXPECT_EQ(clip->getCurrentFrame(), 323);
    EXPECT_TRUE(clip->getIsPlaying());
    EXPECT_EQ(console(), "");
}

// ---- Failures ------------------------------------------------------------------------------

TEST_F(CustomerBodyTest, AFailingPoseEndsOnlyItsOwnScript)
{
    struct FailCase {
        const char* name;
        const char* holder;
        const char* how; // "null", "empty" or "shape"
        Pose expected; // after frame 10 from { 2, 2, 2, 2, 3, 2 }
    } const cases[] = {
        { "a null eyes", "eyes", "null", { 1, 0, 2, 2, 3, 2 } },
        { "a mouth without art (RangeError 2006)", "mouth", "empty", { 0, 2, 2, 2, 3, 2 } },
        { "a mouth holding a Shape (TypeError 1034)", "mouth", "shape", { 0, 2, 2, 2, 3, 2 } },
        { "a back shoe without art", "back_shoe", "empty", { 1, 1, 6, 1, 0, 2 } },
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        MovieClipObject* clip = makeCustomer();
        ASSERT_NE(clip, nullptr);
        setFlag(clip, kTrueAtom);
        poseAll(clip, { 2, 2, 2, 2, 3, 2 });
        inGame([&](Toplevel* t) {
            const Atom holder = game::get(t, clip->toAtom(), c.holder);
            if (std::string(c.how) == "null") {
                game::set(t, clip->toAtom(), c.holder, kNullAtom);
                return;
            }
            game::call(t, holder, "removeChildAt", { intToAtom(0) });
            if (std::string(c.how) == "shape")
                game::call(t, holder, "addChild", { game::construct(t, "vexa.display.Shape") });
        });
        call(clip, "gotoAndPlay", { label("walk") });
        EXPECT_EQ(pose(clip), c.expected);
        // No error left the script: the clip plays on.
        m_session.runFrame();
        EXPECT_EQ(clip->getCurrentFrame(), 11);
        EXPECT_TRUE(clip->getIsPlaying());
        EXPECT_EQ(console(), "");
    }
}

TEST_F(CustomerBodyTest, ATimeoutPassesThePoseBlockAndScriptErrorsDoNot)
{
    inGame([&](Toplevel* t) {
        TvmCore* core = t->core();
        const Atom error = game::construct(t, "Error", { game::textAtom(t, "late") });
        Exception* caught = Exception::create(core, error);
        EXPECT_NO_THROW(anim::dropScriptErrors([&] { throw ScriptException(caught); }));
        Exception* timeout = Exception::create(core, error);
        timeout->setFlag(Exception::kUncatchable);
        bool passed = false;
        try {
            anim::dropScriptErrors([&] { throw ScriptException(timeout); });
        } catch (const ScriptException& e) {
            passed = e.isUncatchable();
        }
        EXPECT_TRUE(passed);
    });
}

TEST_F(CustomerBodyTest, AJumpToALabelTheBodyLacksGoesToItsFirstFrame)
{
    // The body's timeline has no scene data: a missing label is the first
    // frame, as the clip's own goto gives it, and nothing is reported.
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    call(clip, "gotoAndStop", { intToAtom(100) });
    EXPECT_EQ(inGame([&](Toplevel*) { anim::loopJump(clip, "nowhere"); }), "");
    EXPECT_EQ(clip->getCurrentFrame(), 1);
    EXPECT_TRUE(clip->getIsPlaying());
    EXPECT_EQ(console(), "");
}

// ---- Frames 395 to 3354 --------------------------------------------------------------------

// Where a run starts: the first scripted frame after a stop or a jump.
std::vector<int> runStarts()
{
    std::vector<int> starts;
    bool next = true;
    for (const Row& row : kLaterRows) {
        if (next)
            starts.push_back(row.frame);
        next = row.stop || row.jump;
    }
    return starts;
}

TEST_F(CustomerBodyTest, EveryRunFrom395PlaysAsItsRowsSay)
{
    // Each run played from its first frame a little past its end: a
    // one-shot halts on its stop frame, a loop goes round again.
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    const std::vector<int> starts = runStarts();
    ASSERT_EQ(starts.size(), 41u);
    for (size_t i = 0; i < starts.size(); ++i) {
        const int first = starts[i];
        const int end = i + 1 < starts.size() ? starts[i + 1] - 1 : 3354;
        const bool flag = i % 2 == 1;
        setFlag(clip, flag ? kTrueAtom : kFalseAtom);
        poseAll(clip, { 2, 2, 2, 2, 2, 2 });
        SCOPED_TRACE(testing::Message() << "the run from " << first);
        playAndCompare(clip, intToAtom(first), first, end - first + 4, flag, { 2, 2, 2, 2, 2, 2 });
    }
    EXPECT_EQ(console(), "");
}

TEST_F(CustomerBodyTest, OneShotRunsHaltOnTheirStopFrameAndAStopFramePosesNothing)
{
    const struct {
        int first, stop;
        Pose halted;
    } runs[] = {
        { 395, 434, { 3, 1, 1, 1, 1, 1 } },
        { 435, 483, { 16, 1, 1, 1, 1, 4 } },
        { 484, 545, { 7, 1, 1, 1, 1, 1 } },
        { 546, 624, { 8, 5, 1, 1, 1, 1 } },
        { 625, 721, { 3, 10, 1, 1, 1, 1 } },
        { 722, 778, { 6, 6, 1, 1, 1, 1 } },
        { 1312, 1370, { 7, 1, 1, 1, 1, 1 } },
    };
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    for (const auto& run : runs) {
        SCOPED_TRACE(run.first);
        poseAll(clip, { 2, 2, 2, 2, 2, 2 });
        call(clip, "gotoAndPlay", { intToAtom(run.first) });
        for (int i = 0; i < run.stop - run.first + 5; ++i)
            m_session.runFrame();
        EXPECT_EQ(clip->getCurrentFrame(), run.stop);
        EXPECT_FALSE(clip->getIsPlaying());
        EXPECT_EQ(pose(clip), run.halted);
        // Sent straight to the stop frame: it halts there and poses nothing.
        poseAll(clip, { 2, 2, 2, 2, 2, 2 });
        call(clip, "gotoAndStop", { intToAtom(1) });
        call(clip, "gotoAndPlay", { intToAtom(run.stop) });
        m_session.runFrame();
        EXPECT_EQ(clip->getCurrentFrame(), run.stop);
        EXPECT_FALSE(clip->getIsPlaying());
        EXPECT_EQ(pose(clip), (Pose { 2, 2, 2, 2, 2, 2 }));
    }
}

TEST_F(CustomerBodyTest, EveryReactionHaltsOnAStopFrameAfter1735)
{
    // The serving scene plays "look" + mood + variant (the variants it draws
    // from), then "look"; the street plays "outsideoverjoyed", "happy3" and
    // "happy5". Each is a one-shot on the body: it starts where the label
    // stands, never walks or loops, and halts on a stop frame until the
    // customer is sent on ("walk").
    std::vector<std::string> reactions = { "look", "outsideoverjoyed", "happy3", "happy5" };
    const std::pair<const char*, int> moods[] = { { "overjoyed", 5 }, { "happy", 5 }, { "decent", 2 },
        { "worried", 1 }, { "upset", 1 }, { "pissed", 3 } };
    for (const auto& [mood, variants] : moods)
        for (int n = 1; n <= variants; ++n)
            reactions.push_back("look" + std::string(mood) + std::to_string(n));
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    std::set<int> starts;
    for (const std::string& reaction : reactions) {
        SCOPED_TRACE(reaction);
        call(clip, "gotoAndStop", { intToAtom(1) });
        call(clip, "gotoAndPlay", { label(reaction.c_str()) });
        const int first = clip->getCurrentFrame();
        EXPECT_TRUE(starts.insert(first).second) << "two reactions on " << first;
        // "lookoverjoyed1" to 4 stood on their runs before these were placed.
        const bool older = reaction.rfind("lookoverjoyed", 0) == 0 && reaction != "lookoverjoyed5";
        EXPECT_TRUE(older || first >= 1735) << first;
        int last = first;
        for (int i = 0; i < 200 && clip->getIsPlaying(); ++i) {
            m_session.runFrame();
            ASSERT_GT(clip->getCurrentFrame(), last) << "went back from " << last;
            last = clip->getCurrentFrame();
        }
        EXPECT_FALSE(clip->getIsPlaying());
        const Row* row = rowAt(last);
        ASSERT_NE(row, nullptr) << last;
        EXPECT_TRUE(row->stop) << last;
        m_session.runFrame();
        EXPECT_EQ(clip->getCurrentFrame(), last);
        call(clip, "gotoAndPlay", { label("walk") });
        EXPECT_EQ(clip->getCurrentFrame(), 10);
    }
    EXPECT_EQ(console(), "");
}

TEST_F(CustomerBodyTest, TheFlagIsReadOnlyWhereItsRowsSay)
{
    // From 395 to 1735 only these frames choose the hand by the flag.
    std::set<int> flagged;
    for (const Row& row : kLaterRows)
        if (row.frame <= 1735 && row.poses[2] == F)
            flagged.insert(row.frame);
    EXPECT_EQ(flagged, (std::set<int> { 779, 796, 815, 854, 1095, 1140, 1198, 1256 }));

    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    setFlag(clip, kTrueAtom);
    for (const int frame : { 779, 796, 815, 854, 1095, 1140, 1198, 1256 }) {
        poseAll(clip, { 2, 2, 2, 2, 2, 2 });
        enter(clip, frame);
        EXPECT_EQ(pose(clip)[2], 6) << frame;
    }
    // These set the hand to 1 whatever the flag holds.
    for (const int frame : { 1312, 1371, 1392, 1420, 1444 }) {
        poseAll(clip, { 2, 2, 2, 2, 2, 2 });
        enter(clip, frame);
        EXPECT_EQ(pose(clip)[2], 1) << frame;
    }
    // With the eyes missing 854 poses the mouth only: the block ends before
    // the flag is read.
    takeAway(clip, "eyes");
    poseWhatHasArt(clip, 2);
    enter(clip, 854);
    EXPECT_EQ(pose(clip), (Pose { 22, 0, 2, 2, 2, 2 }));
    EXPECT_EQ(console(), "");
}

TEST_F(CustomerBodyTest, FailingPosesEndTheirBlockButNotTheJump)
{
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    // 1701 poses the back shoe and jumps, the shoe missing or not.
    takeAway(clip, "back_shoe", true);
    call(clip, "gotoAndPlay", { intToAtom(1701) });
    EXPECT_EQ(clip->getCurrentFrame(), 1661);
    EXPECT_TRUE(clip->getIsPlaying());

    // Without the front hand's art the third loop's full poses set only
    // mouth and eyes; 1630 and 1644 skip the back hand they pose after the
    // front hand; the back hand's own rows still set it.
    clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    takeAway(clip, "fronthand");
    const std::pair<int, Pose> rows[] = {
        { 1617, { 1, 1, 0, 2, 2, 2 } },
        { 1627, { 1, 1, 0, 2, 2, 2 } },
        { 1641, { 1, 1, 0, 2, 2, 2 } },
        { 1649, { 1, 1, 0, 2, 2, 2 } },
        { 1619, { 2, 2, 0, 2, 2, 2 } },
        { 1630, { 2, 2, 0, 2, 2, 2 } },
        { 1644, { 2, 2, 0, 2, 2, 2 } },
        { 1624, { 2, 2, 0, 2, 2, 4 } },
        { 1634, { 2, 2, 0, 2, 2, 5 } },
        { 1640, { 2, 2, 0, 2, 2, 8 } },
        { 1654, { 2, 2, 0, 2, 2, 8 } },
        { 1658, { 2, 2, 0, 2, 2, 5 } },
    };
    for (const auto& [frame, expected] : rows) {
        call(clip, "gotoAndStop", { intToAtom(frame - 1) });
        poseWhatHasArt(clip, 2);
        call(clip, "gotoAndStop", { intToAtom(frame) });
        EXPECT_EQ(pose(clip), expected) << frame;
    }

    // A row posing in its own order: 1744 poses the back hand before the
    // front hand, so a missing front hand leaves the back hand set (the
    // shoes' art has three frames).
    poseWhatHasArt(clip, 5);
    enter(clip, 1744);
    EXPECT_EQ(pose(clip), (Pose { 5, 5, 0, 3, 3, 2 }));
    EXPECT_EQ(console(), "");
}

TEST_F(CustomerBodyTest, UpperRunsPoseStopAndJump)
{
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    // 1766 poses the whole body and stops; with no eyes only the mouth.
    poseAll(clip, { 2, 2, 2, 2, 2, 2 });
    call(clip, "gotoAndPlay", { intToAtom(1766) });
    EXPECT_EQ(pose(clip), (Pose { 11, 8, 3, 1, 1, 2 }));
    EXPECT_FALSE(clip->getIsPlaying());

    // 2473's hand by the flag's truth.
    struct FlagCase {
        const char* name;
        Atom (*value)(Toplevel*); // nullptr: never set
        int hand;
    } const cases[] = {
        { "missing", nullptr, 1 },
        { "true", [](Toplevel*) { return kTrueAtom; }, 6 },
        { "\"x\"", [](Toplevel* t) { return game::textAtom(t, "x"); }, 6 },
        { "5", [](Toplevel*) { return intToAtom(5); }, 6 },
        { "false", [](Toplevel*) { return kFalseAtom; }, 1 },
        { "0", [](Toplevel*) { return intToAtom(0); }, 1 },
        { "\"\"", [](Toplevel* t) { return game::textAtom(t, ""); }, 1 },
        { "NaN", [](Toplevel* t) { return game::number(t, std::nan("")); }, 1 },
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value)
            inGame([&](Toplevel* t) { game::set(t, clip->toAtom(), "frontHandClosed", c.value(t)); });
        poseAll(clip, { 2, 2, 2, 2, 2, 2 });
        enter(clip, 2473);
        EXPECT_EQ(pose(clip), (Pose { 2, 1, c.hand, 1, 1, 1 }));
    }

    // The loops' jumps, with the body whole and with its mouth empty.
    const std::pair<int, const char*> jumps[] = { { 1806, "overjoyed2loop" }, { 2472, "stand2_1" },
        { 2665, "stand3_1" }, { 3073, "stand1_1" }, { 3138, "stand1_2" }, { 3210, "takephoneorder" },
        { 3282, "takephoneordertall" }, { 3354, "takephoneordershort" } };
    for (const bool mouthless : { false, true }) {
        if (mouthless)
            takeAway(clip, "mouth");
        for (const auto& [frame, to] : jumps) {
            SCOPED_TRACE(testing::Message() << frame << (mouthless ? " without a mouth" : ""));
            call(clip, "gotoAndStop", { intToAtom(frame - 1) });
            call(clip, "gotoAndPlay", { intToAtom(frame) });
            EXPECT_EQ(clip->getCurrentFrame(), kLabels.at(to));
            EXPECT_TRUE(clip->getIsPlaying());
        }
    }
    // 3138 jumps when a pose fails too.
    takeAway(clip, "eyes");
    call(clip, "gotoAndPlay", { intToAtom(3138) });
    EXPECT_EQ(clip->getCurrentFrame(), 3074);

    // 1766 with no eyes sets only the mouth.
    clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    takeAway(clip, "eyes");
    poseWhatHasArt(clip, 2);
    call(clip, "gotoAndPlay", { intToAtom(1766) });
    EXPECT_EQ(pose(clip), (Pose { 11, 0, 2, 2, 2, 2 }));
    EXPECT_FALSE(clip->getIsPlaying());
    EXPECT_EQ(console(), "");
}

TEST_F(CustomerBodyTest, WithoutAMouthThePhoneOrderStillBlinksAndLoops)
{
    MovieClipObject* clip = makeCustomer();
    ASSERT_NE(clip, nullptr);
    takeAway(clip, "mouth", true);
    poseWhatHasArt(clip, 2);
    call(clip, "gotoAndPlay", { label("takephoneorder") });
    // The full pose of 3139 fails at the mouth and changes nothing.
    EXPECT_EQ(pose(clip), (Pose { 0, 2, 2, 2, 2, 2 }));
    std::vector<std::pair<int, int>> eyes;
    int last = 2;
    // To 3210, whose jump lands on 3139 in the same frame.
    for (int i = 0; i < 71; ++i) {
        m_session.runFrame();
        const int now = pose(clip)[1];
        if (now != last)
            eyes.emplace_back(clip->getCurrentFrame(), now);
        last = now;
    }
    // 3144 poses the mouth before the eyes, so its eyes 2 is skipped.
    EXPECT_EQ(eyes, (std::vector<std::pair<int, int>> { { 3142, 3 }, { 3145, 1 } }));
    // Round again: 3210 went back to 3139.
    EXPECT_EQ(clip->getCurrentFrame(), 3139);
    EXPECT_TRUE(clip->getIsPlaying());
    EXPECT_EQ(pose(clip), (Pose { 0, 1, 2, 2, 2, 2 }));
    EXPECT_EQ(console(), "");
}

// ---- The host's body -----------------------------------------------------------------------

TEST_F(CustomerBodyTest, TheHostModelRestsSpeaksLoopsAndStops)
{
    const std::set<int> scripted = { 1, 5, 61, 75, 82, 84, 85, 87, 88, 92, 94, 96, 107, 167, 168, 218 };
    MovieClipObject* clip = makeCustomer(true, "customermodel_verovevmodel");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getTotalFrames(), 218);
    for (int frame = 1; frame <= 230; ++frame)
        EXPECT_EQ(clip->hasFrameScript(frame - 1), scripted.count(frame) == 1) << frame;
    // Made on frame 1, whose script is queued.
    EXPECT_EQ(clip->getCurrentFrame(), 1);
    EXPECT_TRUE(clip->hasFrameScriptNow());
    EXPECT_EQ(inGame([&](Toplevel* t) {
        for (const char* holder : { "mic", "back_hair", "handextra", "neck" })
            EXPECT_NE(game::objectOf(game::get(t, clip->toAtom(), holder)), nullptr) << holder;
        EXPECT_EQ(game::get(t, clip->toAtom(), "phone"), kUndefinedAtom);
    }),
        "");

    const Pose rest = { 1, 1, 1, 1, 1, 2 };
    for (const int frame : { 1, 5, 61, 75, 107 }) {
        poseAll(clip, { 3, 3, 3, 3, 3, 3 });
        enter(clip, frame);
        EXPECT_EQ(pose(clip), rest) << frame;
    }
    poseAll(clip, { 3, 3, 3, 3, 3, 3 });
    enter(clip, 168);
    EXPECT_EQ(pose(clip), (Pose { 5, 1, 1, 1, 1, 2 }));

    // The speech: the mouth's frames from 82 to 96.
    poseAll(clip, { 3, 3, 3, 3, 3, 3 });
    call(clip, "gotoAndPlay", { intToAtom(81) });
    std::vector<int> mouths;
    int last = pose(clip)[0];
    while (clip->getCurrentFrame() < 97) {
        m_session.runFrame();
        const int now = pose(clip)[0];
        if (now != last)
            mouths.push_back(now);
        last = now;
    }
    EXPECT_EQ(mouths, (std::vector<int> { 5, 20, 15, 2, 17, 4, 19, 1 }));

    // 167 jumps to "stand"; 218 stops.
    call(clip, "gotoAndPlay", { intToAtom(167) });
    EXPECT_EQ(clip->getCurrentFrame(), 107);
    EXPECT_TRUE(clip->getIsPlaying());
    call(clip, "gotoAndPlay", { intToAtom(217) });
    m_session.runFrame();
    EXPECT_EQ(clip->getCurrentFrame(), 218);
    EXPECT_FALSE(clip->getIsPlaying());
    m_session.runFrame();
    EXPECT_EQ(clip->getCurrentFrame(), 218);
    EXPECT_EQ(console(), "");

    // With its mouth empty, each entry into 82 traces; 84 to 96 are silent
    // and the rest poses change nothing.
    takeAway(clip, "mouth");
    poseWhatHasArt(clip, 3);
    for (int round = 0; round < 2; ++round) {
        call(clip, "gotoAndPlay", { intToAtom(81) });
        while (clip->getCurrentFrame() < 100)
            m_session.runFrame();
    }
    EXPECT_EQ(console(), "CANT ANIMATE MOUTH\nCANT ANIMATE MOUTH\n");
    for (const int frame : { 1, 5, 61, 75, 107, 168 }) {
        enter(clip, frame);
        EXPECT_EQ(pose(clip), (Pose { 0, 3, 3, 3, 3, 3 })) << frame;
    }
    EXPECT_EQ(console(), "CANT ANIMATE MOUTH\nCANT ANIMATE MOUTH\n");
}

} // namespace
