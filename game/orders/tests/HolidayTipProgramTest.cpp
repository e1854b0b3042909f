// game/orders/tests/HolidayTipProgramTest.cpp: the holiday tip from the
// main program. The game writes slot 1 at day 5 and rank 6 (March, Holi's
// month) with the premade female hired as the waiter; the chef, the waiter
// or neither wears a Holi kurta (seafoam and fuchsia). Then `parlour --seed
// 1 --game-log --input holiday-day.txt` (game/content/play) plays the day's
// first two customers: Alberto served at the counter, Joy at her table in
// the dining room by the waiter. Each serving's tip base gains
// round(300 × the spirit of the outfit that served it): the chef's at the
// counter, the waiter's in the dining room. Every run makes and serves the
// same food, so the grades are the same and only the tip a person sees on
// the jar tells the outfits apart. Frames equal those of the same run
// painted whole.
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedDay.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tvmplus::gametest {
namespace holidaytip {

namespace fs = std::filesystem;
using playedday::differingPixels;
using playedday::linesInOrder;

constexpr int kFrames = 7200;
// The tip on the jar's burst: Alberto's from 3340 to 3560, Joy's from 6940
// to 7140 (each gone 20 frames later).
constexpr int kCounterTip = 3340, kCounterTipLast = 3560;
constexpr int kDiningTip = 6940, kDiningTipLast = 7140;
constexpr int kJarX = 1040, kJarY = 426, kJarWidth = 70, kJarHeight = 22;
constexpr int kEvery = 20;

const char* const kKurta = "tint_kurta:S-FU";

struct Outfits {
    const char* name;
    const char* chefShirt; // nullptr: the premade's own
    const char* waiterShirt;
    double chefSpirit, waiterSpirit;
};
// Grades 74 at the counter and 67 in the dining room: tips of
// round(0.48 × base) and round(0.34 × base), so $2.40 and $1.70 with no
// holiday clothing, $2.88 at the counter with the chef in the kurta (a third
// of his outfit, 100 cents more base) and $1.96 in the dining room with the
// waiter in it (a quarter of hers, 75 cents).
const Outfits kRuns[] = {
    { "plain", nullptr, nullptr, 0, 0 },
    { "chef", kKurta, nullptr, 1.0 / 3, 0 },
    { "waiter", nullptr, kKurta, 0, 0.25 },
};

class HolidayTipProgramTest : public DayEndFixture {
protected:
    // Slot 1 as the game writes it for outfits, and the spirits the game
    // measures of them.
    void saveSlot(const Outfits& outfits, double& chef, double& waiter)
    {
        ASSERT_EQ(inMovie([&] {
            newSlot();
            const Atom user = get(module(), "userData");
            put(user, "currentDay", num(5));
            put(user, "myRank", num(6));
            call(user, "setWaiter",
                { text("Zevivu"), text("zaro"),
                    call(get(module(), "clothingData"), "getSKUsForInventory",
                        { text("zaro"), text("female"), kFalseAtom, kNullAtom }) });
            const Atom waiterData = get(module(), "waiterData");
            call(waiterData, "setupPremadeFemale");
            if (outfits.chefShirt)
                put(get(module(), "workerData"), "shirt", text(outfits.chefShirt));
            if (outfits.waiterShirt)
                put(waiterData, "shirt", text(outfits.waiterShirt));
            EXPECT_EQ(m_t->core()->atomToNumber(call(user, "getHolidayMonth")), 3);
            chef = m_t->core()->atomToNumber(call(user, "getClothingHolidaySpirit", { kFalseAtom }));
            waiter = m_t->core()->atomToNumber(call(user, "getClothingHolidaySpirit", { kTrueAtom }));
            call(user, "saveData", { kFalseAtom });
        }),
            "");
    }
    static std::vector<uint32_t> jar(const std::string& frames, int frame)
    {
        PngImage image;
        EXPECT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        return pixelsIn(image, kJarX, kJarY, kJarWidth, kJarHeight);
    }
};

TEST_F(HolidayTipProgramTest, TheChefsOutfitTipsAtTheCounterAndTheWaitersInTheDiningRoom)
{
    const std::string input = std::string(VH_PLAY_DIR) + "/holiday-day.txt";
    const std::string programs = m_root + "/program";
    std::vector<std::string> frames;
    for (const Outfits& outfits : kRuns) {
        SCOPED_TRACE(outfits.name);
        double chef = -1, waiter = -1;
        saveSlot(outfits, chef, waiter);
        EXPECT_NEAR(chef, outfits.chefSpirit, 1e-9);
        EXPECT_NEAR(waiter, outfits.waiterSpirit, 1e-9);
        const std::string dir = programs + "/" + outfits.name;
        fs::create_directories(dir);
        const ProgramRun run = progresstest::playOverCopy(progresstest::writtenSlots(m_root), dir + "/data",
            "--frames " + std::to_string(kFrames)
                + pngFrames({ { kCounterTip - kEvery, kCounterTipLast + kEvery, kEvery },
                    { kDiningTip - kEvery, kDiningTipLast + kEvery, kEvery } })
                + wholeBeside(dir + "/whole",
                    { { kCounterTip, kCounterTipLast, 5 * kEvery },
                        { kDiningTip, kDiningTipLast, 5 * kEvery } })
                + " --seed 1 --game-log --input " + input + " --out " + dir + "/frames");
        ASSERT_EQ(run.status, 0) << run.output;
        for (const char* fault : { "Error #", "not written" })
            EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << run.output;
        // The same food, graded alike whatever is worn: Alberto at the
        // counter, Joy in the dining room.
        EXPECT_TRUE(linesInOrder(run.output,
            { "]   (Alberto, Joy, Ivy, Zuza, Edna, Zuvev)\n", "]   Dining Lineup: false,true,",
                "START OF DAY 5", "]   Trigger Transition: build --> giveOrder\n",
                "]   Scoring order for Alberto:\n", "Total Score: 74\n",
                "]   Trigger Transition: order --> diningTakeOrder\n",
                "]   Trigger Transition: build --> diningGiveOrder\n", "]   Scoring order for Joy:\n",
                "Total Score: 67\n" }));
        frames.push_back(dir + "/frames");
        // Each tip shows on the jar through its scene, and not before.
        for (const auto& [first, last] :
            { std::pair { kCounterTip, kCounterTipLast }, { kDiningTip, kDiningTipLast } }) {
            EXPECT_LT(darkPixelsIn(frames.back(), first - kEvery, kJarX, kJarY, kJarWidth, kJarHeight), 100);
            EXPECT_GT(darkPixelsIn(frames.back(), first, kJarX, kJarY, kJarWidth, kJarHeight), 150) << first;
            EXPECT_EQ(jar(frames.back(), last), jar(frames.back(), first)) << last;
        }
        for (const int frame : { kCounterTip, kCounterTip + 5 * kEvery, kCounterTip + 10 * kEvery, kDiningTip,
                 kDiningTip + 5 * kEvery, kDiningTip + 10 * kEvery }) {
            PngImage a, b;
            ASSERT_TRUE(readPng(framePath(frames.back(), frame), a)) << frame;
            ASSERT_TRUE(readPng(framePath(dir + "/whole", frame), b)) << frame;
            ASSERT_EQ(a.pixels.size(), b.pixels.size());
            EXPECT_EQ(differingPixels(a, b), 0u) << "frame " << frame;
        }
    }
    ASSERT_EQ(frames.size(), 3u);
    // The chef's kurta raises the counter's tip and leaves the dining room's;
    // the waiter's raises the dining room's and leaves the counter's.
    const std::string& plain = frames[0];
    const std::string& chef = frames[1];
    const std::string& waiter = frames[2];
    EXPECT_NE(jar(chef, kCounterTip), jar(plain, kCounterTip));
    EXPECT_EQ(jar(waiter, kCounterTip), jar(plain, kCounterTip));
    EXPECT_NE(jar(waiter, kDiningTip), jar(plain, kDiningTip));
    EXPECT_EQ(jar(chef, kDiningTip), jar(plain, kDiningTip));
}

} // namespace holidaytip
} // namespace tvmplus::gametest
