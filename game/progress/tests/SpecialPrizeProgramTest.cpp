// game/progress/tests/SpecialPrizeProgramTest.cpp: a special mastered in a
// day the main program plays. The game writes slot 1 on day 3 owning
// Chocoholic, set as today's special with four of its five stars; the
// day's lineup (Alberto, Zuza, Ivy, Zoduvor the closer) makes its second
// customer, Zuza, order it. `parlour --seed 1 --game-log --input prize.txt`
// continues the slot, takes Alberto's and Zuza's orders and makes Zuza's
// as ordered: three fudge balls with chocolate chips, baked to their mark,
// three chocolate darids, one on each cookie, chocolate syrup and shaved
// chocolate poured across the sundae. That order gives the special its
// fifth star, and the prize banner drops, rests and goes; the other three
// customers are served a plain order, and the day's save holds the prize,
// the five stars and the badge of a mastered special.
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedDay.h"
#include "game/core/tests/PlayedInput.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace tvmplus::progresstest::specialprize {

namespace fs = std::filesystem;
using gametest::PlayedInput;
using gametest::playedday::differingPixels;
using gametest::playedday::linesInOrder;
using gametest::playedday::slotFile;

constexpr int kChocoholic = 2;

// Screen pixels at 1136 x 640 (stage (x, y) at (88 + 2x, 2y)). Zuza's
// order, from the counter on kStations: each ball's bin, darid and
// mixable 190 frames apart (a ball is tossed some 170 frames after its
// bin); the balls into three oven spots 50 frames apart and out onto the
// plate 1,530 frames after, within the 83 frames the cookie shows baked
// exactly (one unit a frame, from 1,500 of 2,000); one darid on each
// cookie; each topping's bin under the spout and the plate swept under it
// from the sundae's left to its right end.
constexpr int kStations = 1370;
constexpr int kBake = 1950;
constexpr int kOven = kBake + 40, kBaked = kOven + 1541;
constexpr int kBuild = 3820;
constexpr int kSyrup = 4400, kShaker = 4660;
constexpr int kServeSpecial = 4940;
// The banner: down from 5,110 (none yet) through its rest 5,135 to 5,190,
// gone by 5,210.
constexpr int kBannerBefore = 5110, kBannerDropping = 5120, kBannerRests = 5140, kBannerLeaves = 5190,
              kBannerRising = 5200, kBannerGone = 5215;
// The day saved on 10,233, once the closer is served.
constexpr int kFrames = 10260;

// The oven spots and the cookies on the build station's plate, left to
// right.
constexpr int kSpotX[] = { 488, 331, 645 };
constexpr int kCookieX[] = { 463, 563, 672 };

// A press at the plate that pours the bin under the spout while the plate
// slides under it: right first, so the stream starts at the sundae's left
// end, then slowly left to its right end.
void sweep(PlayedInput& in, int frame)
{
    in.add(frame, "down", 568, 300);
    for (int i = 1; i <= 10; ++i)
        in.add(frame + i, "move", 568 + 172 * i / 10, 300);
    for (int i = 1; i <= 120; ++i)
        in.add(frame + 10 + i, "move", 740 - 360 * i / 120, 300);
    in.add(frame + 131, "up", 380, 300);
}

std::string inputFile()
{
    PlayedInput in;
    in.tap(100, 568, 440); // Play at the title
    in.tap(115, 192, 312); // slot 1: its between-days panel
    in.tap(170, 1088, 600); // the panel's Start
    in.tap(520, 200, 350); // Alberto's bubble at the counter
    in.tap(1160, 200, 350); // Zuza's: her ticket hangs
    in.tap(kStations, 1096, 320); // the right arrow: the dough station
    for (int k = 0; k < 3; ++k) {
        const int ball = kStations + 20 + 190 * k;
        in.tap(ball, 240, 160); // the fudge dough
        in.drag(ball + 40, 75, 229, 308, 851, 308); // the scooper across the zoomed bin
        in.tap(ball + 127, 575, 365); // the chocolate chips
    }
    in.tap(kBake, 1096, 320); // the right arrow: the bake station
    for (int k = 0; k < 3; ++k)
        in.drag(kOven + 50 * k, 10, 100, 482, kSpotX[k], 230); // from the track into a spot
    for (int k = 0; k < 3; ++k)
        in.drag(kBaked + 50 * k, 10, kSpotX[k], 240, 288, 440); // onto plate 0
    in.tap(kBaked + 150, 345, 590); // the plate's finish button: on to the build station
    for (int k = 0; k < 3; ++k) {
        const int scoop = kBuild + 190 * k;
        in.tap(scoop, 430, 190); // the chocolate bin
        in.turn(scoop + 40, 75, 360, 341, 166); // the scooper once around the large bin
        in.drag(scoop + 135, 10, 126, 232, kCookieX[k], 240); // its darid over a cookie
    }
    in.drag(kSyrup, 40, 600, 130, 1004, 130, 5); // the bin row: chocolate syrup under the spout
    sweep(in, kSyrup + 60);
    in.drag(kShaker, 40, 912, 130, 100, 130, 5); // on to the shaved chocolate
    sweep(in, kShaker + 80);
    in.drag(kServeSpecial, 10, 1040, 300, 240, 400); // the ticket onto its holder: served
    // The others a plain order each: Ivy's ticket (taken as the counter
    // shows again), then Alberto's; Zoduvor comes in once the shop empties.
    const auto serve = [&](int counter) {
        in.orderToDarid(counter);
        in.drag(counter + 1020, 10, 1040, 300, 240, 400);
    };
    in.tap(5260, 200, 350);
    serve(5730);
    serve(7030);
    in.tap(8400, 200, 350);
    serve(8810); // the closer's order scene is longer
    return in.script;
}

class SpecialPrizeProgramTest : public gametest::DayEndFixture {
protected:
    // The bounds (left, top, right, bottom) of the banner's stand-in fill
    // in a frame; all -1 when none shows.
    struct Bounds {
        int left = -1, top = -1, right = -1, bottom = -1;
        bool operator==(const Bounds&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Bounds& b)
        {
            return out << b.left << ", " << b.top << " to " << b.right << ", " << b.bottom;
        }
    };
    static Bounds bannerIn(const std::string& frames, int frame)
    {
        PngImage image;
        EXPECT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        Bounds b;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (rgbAt(image, x, y) == 0xFFF0B0u) {
                    b.left = b.left < 0 ? x : std::min(b.left, x);
                    b.top = b.top < 0 ? y : b.top;
                    b.right = std::max(b.right, x);
                    b.bottom = y;
                }
        return b;
    }
};

TEST_F(SpecialPrizeProgramTest, TheOrderGivingTodaysSpecialItsFifthStarDropsThePrizeBannerAndTheDaySavesIt)
{
    std::string prize;
    ASSERT_EQ(inMovie([&] {
        newSlot();
        const Atom user = get(module(), "userData");
        put(user, "currentDay", num(3));
        call(user, "earnSpecial", { num(kChocoholic), num(1) });
        put(user, "currentSpecial", num(kChocoholic));
        // Earned today: no customer brings a new special to stand in for
        // one of the lineup.
        put(user, "lastDaySpecialEarned", num(3));
        for (int star = 0; star < 4; ++star)
            call(user, "recordSpecialStar", { num(kChocoholic) });
        call(user, "saveData", { kFalseAtom });
        prize = textOf(get(call(get(module(), "gameData"), "getSpecial", { num(kChocoholic) }), "prizeSKU"));
    }),
        "");
    ASSERT_EQ(prize, "helmet02");
    const std::vector<fs::path> written = writtenSlots(m_root);
    const std::string before = readAll(slotFile(m_root, 1));
    ASSERT_EQ(before.find(prize), std::string::npos);
    ASSERT_EQ(savedIntegers(before, "specialStars")[kChocoholic], 4);
    ASSERT_EQ(savedIntegers(before, "medalsEarned")[50], 0);

    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    std::ofstream(dir + "/prize.txt") << inputFile();
    const FrameSpan banner { kBannerBefore, kBannerGone, 5 };
    const ProgramRun run = playOverCopy(written, m_root + "/run",
        "--frames " + std::to_string(kFrames) + pngFrames({ banner }) + " --seed 1 --game-log --input " + dir
            + "/prize.txt --out " + dir + "/run-frames" + wholeBeside(dir + "/whole-frames", { banner }));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;

    // Zuza orders the special; made as ordered, it is mastered and its
    // badge earned; the day ends once the rest are served.
    EXPECT_TRUE(linesInOrder(run.output,
        { "]   Customers Ordering Special: 9\n", "START OF DAY 3", "]   Get a SPECIAL order for customer 9\n",
            "]   Scoring order for Zuza:\n",
            "]          >>  Layering Order: syrup_chocolate is correct (100%)\n",
            "]          >>  Layering Order: shavedchocolate is correct (100%)\n", "]   Grill Score: 100\n",
            "]   Dough Score: 100\n", "]    ---- You just mastered this special.  Will earn a prize!\n",
            "]   SHOW PROGRESS ON TODAY'S SPECIAL\n", "]   EARN BADGE #50. ADD TO QUEUE!\n",
            "]   Scoring order for Ivy:\n", "]   Scoring order for Alberto:\n",
            "]   Scoring order for Zoduvor:\n", "]   No more customers! Time to end it!\n",
            "]   Saved.\n" }));

    // The banner (220 x 110 at 0.9 of the stage, centred on x 240) is
    // not yet down, drops, rests centred on stage y 166 for its 60 frames
    // and goes back up.
    const std::string frames = dir + "/run-frames";
    const Bounds resting { 371, 234, 764, 429 };
    EXPECT_EQ(bannerIn(frames, kBannerBefore), Bounds {});
    const Bounds dropping = bannerIn(frames, kBannerDropping);
    EXPECT_LT(dropping.top, resting.top);
    EXPECT_EQ(dropping.left, resting.left);
    EXPECT_EQ(bannerIn(frames, kBannerRests), resting);
    EXPECT_EQ(bannerIn(frames, kBannerLeaves), resting);
    EXPECT_LT(bannerIn(frames, kBannerRising).bottom, resting.bottom);
    EXPECT_EQ(bannerIn(frames, kBannerGone), Bounds {});
    EXPECT_EQ((resting.top + resting.bottom + 1) / 2, 2 * 166);

    // The day's save: the prize, the special's fifth star and the badge.
    const std::string saved = readAll(slotFile(m_root + "/run", 1));
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved.find(prize), std::string::npos);
    EXPECT_EQ(savedIntegers(saved, "specialStars")[kChocoholic], 5);
    EXPECT_EQ(savedIntegers(saved, "medalsEarned")[50], 1);

    // Painting only what changed shows what painting the whole stage shows.
    for (int frame = kBannerBefore; frame <= kBannerGone; frame += 5) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(dir + "/whole-frames", frame), b)) << frame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(differingPixels(a, b), 0u) << "frame " << frame;
    }
}

} // namespace tvmplus::progresstest::specialprize
