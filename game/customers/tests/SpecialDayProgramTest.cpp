// game/customers/tests/SpecialDayProgramTest.cpp: a day whose special is
// Neapolitan, from the main program. The game writes slot 1 at day 2 owning
// Neapolitan as today's special, every topping unlocked and revealed; then
// `parlour --seed 1 --game-log --input special-day.txt` (game/content/play)
// taps Play, continues the slot and starts the day; at the counter the
// special button, shown on a day with a special, brings down the special's
// recipe on a tray, which a press sends away. The lineup matches the special's customers by
// its dominant ingredients and has the second customer, Zuza, order it; her
// order is the special's, and her bubble in the order scene and her ticket,
// hung at the counter once her bubble is tapped, show the special's logo. Frames equal those of the same
// run painted whole. Played on, the file makes her special at the stations
// and serves it, graded against the recipe.
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedDay.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace tvmplus::gametest {
namespace specialday {

namespace fs = std::filesystem;
using playedday::differingPixels;
using playedday::linesInOrder;

constexpr int kFrames = 1300;
constexpr int kPngEvery = 10;
// Alberto's bubble, then Zuza's once she stands at the counter; her ticket
// hangs at the right from 1220.
constexpr int kAlbertosBubble = 700, kZuzasBubble = 1200, kTicketHung = 1220;
// The ticket's logo (the stand-in art of specials_neapolitan_logo), and the
// same in the order scene's bubble while it shows (to 1240).
constexpr int kLogoX = 1000, kLogoY = 240;
constexpr int kBubbleLogoX = 640, kBubbleLogoY = 80, kBubbleGone = 1240;
constexpr uint32_t kLogo = 0xF8D8A8;
// The special button (the control's grey), pressed on 560; the tray over
// the counter from that frame until the press on 640 sends it away (gone
// by 650).
constexpr int kSpecialButtonX = 916, kSpecialButtonY = 36, kTrayX = 800, kTrayY = 80;
constexpr int kSpecialPressed = 560, kTrayGone = 650;
constexpr uint32_t kButton = 0xC0C0C0, kTray = 0xFFF8E8;
// The day's counter: the first frame compared and written (no check reads
// one before it).
constexpr int kFirstCompared = 400;

class SpecialDayProgramTest : public DayEndFixture {
protected:
    // Slot 1 as the game writes it: day 2, Neapolitan owned and today's
    // special, every topping unlocked and revealed.
    void saveSpecialDay()
    {
        ASSERT_EQ(inMovie([&] {
            newSlot();
            const Atom user = get(module(), "userData");
            put(user, "currentDay", num(2));
            call(user, "earnSpecial", { num(0), num(1) }); // Neapolitan
            put(user, "currentSpecial", num(0));
            for (const char* list : { "toppingsUnlocked", "toppingsRevealed" }) {
                const Atom owned = get(user, list);
                const int n = int(m_t->core()->atomToNumber(get(owned, "length")));
                for (int i = 0; i < n; ++i)
                    call(owned, "splice", { num(i), num(1), num(1) });
            }
            call(user, "saveData", { kFalseAtom });
        }),
            "");
    }
};

TEST_F(SpecialDayProgramTest, ZuzaOrdersNeapolitanAndHerTicketShowsItsLogo)
{
    saveSpecialDay();
    if (HasFatalFailure())
        return;
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    // The day's taps are the played special day's (its bubbles on
    // kAlbertosBubble and kZuzasBubble).
    const std::string input = std::string(VH_PLAY_DIR) + "/special-day.txt";
    const std::vector<fs::path> saved = progresstest::writtenSlots(m_root);
    const auto play = [&](const char* name, const char* extra) {
        return progresstest::playOverCopy(saved, m_root + "/" + name,
            "--frames " + std::to_string(kFrames) + pngFrames({ { kFirstCompared, kFrames, kPngEvery } })
                + " --seed 1 --game-log --input " + input + " --out " + dir + "/" + name + "-frames" + extra);
    };
    const ProgramRun run = play("run", wholeBeside(dir + "/whole-frames", 0, kFirstCompared).c_str());
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* fault : { "Error #", "not written" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << run.output;
    EXPECT_TRUE(linesInOrder(run.output,
        { "]   --- Lineup Before Specials: ", "]    -- Neapolitan: Alberto, Zuza, Ivy, Big Pauly, Edna\n",
            "]    ---- SPECIAL ---- FIRST TIME ---- MAKE SECOND CUSTOMER ORDER IT\n",
            "]   (Alberto, Zuza, Ivy, Vadezi)\n", "]   Customers Ordering Special: 9\n", "START OF DAY 2",
            "]   CLICK SPECIAL\n", "]   REMOVE SPECIAL POPUP\n",
            "]   Trigger Transition: order --> takeOrder\n", "]   Get a SPECIAL order for customer 9\n",
            "]   Trigger Transition: order --> takeOrder\n",
            "]   Get a SPECIAL order data for customer 9\n" }));

    const std::string frames = dir + "/run-frames";
    EXPECT_EQ(rgbAt(frames, kSpecialPressed - 10, kSpecialButtonX, kSpecialButtonY), kButton);
    EXPECT_NE(rgbAt(frames, kSpecialPressed - 10, kTrayX, kTrayY), kTray);
    for (int frame = kSpecialPressed; frame < kTrayGone; frame += kPngEvery)
        EXPECT_EQ(rgbAt(frames, frame, kTrayX, kTrayY), kTray) << frame;
    EXPECT_NE(rgbAt(frames, kTrayGone, kTrayX, kTrayY), kTray);

    // Zuza's bubble in the order scene and her ticket show the special's
    // logo; neither was there before her bubble was tapped.
    EXPECT_NE(rgbAt(frames, kZuzasBubble, kBubbleLogoX, kBubbleLogoY), kLogo);
    for (int frame = kTicketHung; frame <= kBubbleGone; frame += kPngEvery)
        EXPECT_EQ(rgbAt(frames, frame, kBubbleLogoX, kBubbleLogoY), kLogo) << frame;
    EXPECT_NE(rgbAt(frames, kZuzasBubble, kLogoX, kLogoY), kLogo);
    for (int frame = kTicketHung; frame <= kFrames; frame += 20)
        EXPECT_EQ(rgbAt(frames, frame, kLogoX, kLogoY), kLogo) << frame;

    for (int frame = kFirstCompared; frame <= kFrames; frame += kPngEvery) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(dir + "/whole-frames", frame), b)) << frame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(differingPixels(a, b), 0u) << "frame " << frame;
    }
}

// The rest of the same file's day: Zuza's special made at the stations from
// its recipe's three sections (regular dough with chocolate chips under
// vanilla, fudge with white chocolate chips under chocolate, regular with
// chocolate chips under strawberry), its topping rows (chocolate syrup,
// shaved chocolate, peanuts) and its sections' drops (salted caramel,
// cherry, salted caramel), and served. The serving grades it against the
// recipe: the three cookies as the sections want them, baked right, each
// topping and drop in its place (the build grade loses 17 for how evenly
// the toppings lie); 95 per cent is a star for the special, whose bonus
// makes the tip base 1.5 × 500, a tip of $6.75.
TEST_F(SpecialDayProgramTest, ZuzasSpecialIsMadeFromItsSectionsAndGradedAgainstItsRecipe)
{
    constexpr int kServed = 6260;
    // The build station from 3700, the three darids over their cookies by
    // 4440, the toppings over them by 5420 and the drops on them by 5900;
    // the serving's tip on the jar from 5980, the special's progress panel
    // from 6080 to 6200, its logo at the left to 6180.
    constexpr int kBuild = 3700, kDarids = 4440, kTopped = 5420, kDropped = 5900, kTip = 5980;
    constexpr int kPanel = 6080, kPanelLast = 6200, kPanelLogoLast = 6180;
    constexpr int kEvery = 20;
    saveSpecialDay();
    if (HasFatalFailure())
        return;
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    const std::string input = std::string(VH_PLAY_DIR) + "/special-day.txt";
    const ProgramRun run = progresstest::playOverCopy(progresstest::writtenSlots(m_root), m_root + "/served",
        "--frames " + std::to_string(kServed) + pngFrames({ { kBuild, kServed, kEvery } })
            + wholeBeside(dir + "/whole-frames", { { kBuild, kServed, 5 * kEvery } })
            + " --seed 1 --game-log --input " + input + " --out " + dir + "/frames");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* fault : { "Error #", "not written" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << run.output;
    EXPECT_TRUE(linesInOrder(run.output,
        { "]   Get a SPECIAL order data for customer 9\n", "]   Trigger Transition: order --> dough\n",
            "]   CLICK DOUGH: cookie_regular\n", "]   CLICKED MIXABLE: mix_chocolatechips (14)\n",
            "]   CLICK DOUGH: cookie_fudge\n", "]   CLICKED MIXABLE: mix_whitechocolatechips (7)\n",
            "]   CLICK DOUGH: cookie_regular\n", "]   CLICKED MIXABLE: mix_chocolatechips (14)\n",
            "]   Trigger Transition: dough --> bake\n", "]   [Added cookie to Plate]\n",
            "]   [Added cookie to Plate]\n", "]   [Added cookie to Plate]\n",
            "]   Trigger Transition: bake --> build\n", "]   Clicked icecream_strawberry\n",
            "]   Clicked icecream_vanilla\n", "]   Clicked icecream_chocolate\n",
            "]   Start Pouring syrup_chocolate, Cookies :3", "]   Start Pouring shavedchocolate, Cookies :3",
            "]   Start Pouring mix_peanuts, Cookies :3", "]   CLICK - drop_cherry\n", "]   RELEASE DROP!\n",
            "]   CLICK - drop_saltedcaramel\n", "]   RELEASE DROP!\n", "]   CLICK - drop_saltedcaramel\n",
            "]   RELEASE DROP!\n", "]   Trigger Transition: build --> giveOrder\n",
            "]   Scoring order for Zuza:\n", "]   Get a SPECIAL order data for customer 9\n",
            "Layering Order: syrup_chocolate is correct (100%)\n",
            "Layering Order: shavedchocolate is correct (100%)\n",
            "Layering Order: mix_peanuts is correct (100%)\n",
            "]   Deduct 17 for Pourable/Placeable/Scoops/etc. Toppings Average\n", "]   Build Score: 83\n",
            "]   Waiting Score: 100\n", "]   Cookie cooked perfectly: 100\n",
            "]   Cookie cooked perfectly: 100\n", "]   Cookie cooked perfectly: 100\n",
            "]   Grill Score: 100\n", "]   Dough Score: 100\n",
            "]   Previous Stars: 0, Which Seal: 0, Point Bonus: 0, Total Score: 95\n",
            "]    -- Special Bonus on Tips\n", "]   SHOW PROGRESS ON TODAY'S SPECIAL\n" }));

    const std::string frames = dir + "/frames";
    // Each section's darid over its cookie, none there as the build
    // station opens: vanilla over the first, chocolate over the second,
    // strawberry over the third.
    const struct {
        int x, y;
        uint32_t rgb;
        const char* what;
    } darids[] = {
        { 430, 350, 0xF8F0D0, "vanilla" },
        { 522, 330, 0x8C5A3C, "chocolate" },
        { 620, 350, 0xF4B8C8, "strawberry" },
        { 462, 494, 0x602410, "cookie 1's chips" },
        { 563, 473, 0x602410, "cookie 2's chips" },
        { 671, 494, 0x602410, "cookie 3's chips" },
    };
    for (const auto& d : darids) {
        SCOPED_TRACE(d.what);
        EXPECT_EQ(rgbAt(frames, kDarids, d.x, d.y), d.rgb);
        if (d.rgb != 0x602410) {
            EXPECT_NE(rgbAt(frames, kBuild, d.x, d.y), d.rgb);
        }
    }
    // The toppings poured over the darids (their many small captions).
    EXPECT_LT(darkPixelsIn(frames, kDarids, 420, 290, 120, 120), 400);
    EXPECT_GT(darkPixelsIn(frames, kTopped, 420, 290, 120, 120), 1000);
    // A cherry on the second section's darid, a salted caramel on each of
    // the others; every drop found its section.
    for (const auto& [x, y, rgb] :
        { std::tuple { 510, 340, 0xC01830u }, { 408, 417, 0xA08070u }, { 605, 320, 0xA08070u } }) {
        EXPECT_NE(rgbAt(frames, kTopped, x, y), rgb) << x << "," << y;
        EXPECT_EQ(rgbAt(frames, kDropped, x, y), rgb) << x << "," << y;
    }
    EXPECT_EQ(run.output.find("Can't figure out where this drop goes"), std::string::npos);
    // The tip on the jar through the serving; the special's progress panel
    // with its logo once the grades are shown.
    EXPECT_LT(darkPixelsIn(frames, kTip - kEvery, 1040, 426, 70, 22), 100);
    for (int frame = kTip; frame <= kPanelLast; frame += kEvery)
        EXPECT_GT(darkPixelsIn(frames, frame, 1040, 426, 70, 22), 150) << frame;
    EXPECT_NE(rgbAt(frames, kPanel - kEvery, 316, 30), kLogo);
    for (int frame = kPanel; frame <= kPanelLast; frame += kEvery) {
        if (frame <= kPanelLogoLast) {
            EXPECT_EQ(rgbAt(frames, frame, 316, 30), kLogo) << frame;
        }
        EXPECT_EQ(rgbAt(frames, frame, 500, 40), 0xD8F0FFu) << frame;
    }
    EXPECT_NE(rgbAt(frames, kPanelLast, 316, 30), kLogo);
    EXPECT_NE(rgbAt(frames, kPanelLast + kEvery, 500, 40), 0xD8F0FFu);

    for (int frame = kBuild; frame <= kServed; frame += 5 * kEvery) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(dir + "/whole-frames", frame), b)) << frame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(differingPixels(a, b), 0u) << "frame " << frame;
    }
}

} // namespace specialday
} // namespace tvmplus::gametest
