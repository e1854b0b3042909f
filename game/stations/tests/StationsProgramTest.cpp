// game/stations/tests/StationsProgramTest.cpp: the day's stations as the
// main program plays them. The game writes slot 1 on day 2 (chocolate
// syrup and cherries unlocked, the first bake booster and oven alarm
// bought); `parlour --data D --game-log --seed 1 --input day2.txt` taps
// Play, the slot and Start, takes the orders of the first two customers at
// the counter, looks at both in the zoom view, swaps the hanging ticket
// with the ticket button, then makes the first order through every station
// and serves it; the second order's cookie is dragged off its plate and
// falls back onto it, and its sundae is trashed in topping mode. One run is
// played (and one painted whole beside it); each test reads what it shows.
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedInput.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tvmplus::stationstest::program {

namespace fs = std::filesystem;

constexpr int kPngEvery = 10;

// The counter: each customer's bubble tapped once it stands there; the
// take-order scene hands back to the counter some 220 frames later.
constexpr int kFirstBubble = 520;
constexpr int kSecondBubble = 1160;
// Back at the counter, the top panel opens the zoom view of both tickets;
// the second, tapped there, is picked and the view closes.
constexpr int kZoom = 1365;
constexpr int kTicketLeft = 1420;
// The stations, for the hanging ticket (the first, after the swap).
constexpr int kStations = 1450;
constexpr int kChocolate = kStations + 1000;
constexpr int kPour = kStations + 1060;
constexpr int kCherry = kStations + 1270;
constexpr int kServe = kStations + 1310;
// The counter again after the serving; then the second order.
constexpr int kCounterAgain = 3060;
constexpr int kSecondOrder = kCounterAgain + 10;
constexpr int kOffThePlate = kSecondOrder + 680;
constexpr int kTrash = kSecondOrder + 1040;
constexpr int kFrames = kTrash + 70;
// The frames compared with their whole repaint (and so painted whole)
// start at the lobby, before the first customer reaches the counter; no
// check reads a frame before it, so none is written.
constexpr int kFirstCompared = 340;

std::string inputFile()
{
    gametest::PlayedInput in;
    in.tap(100, 568, 440); // Play
    in.tap(115, 192, 312); // slot 1
    in.tap(170, 1088, 600); // the panel's Start
    in.tap(kFirstBubble, 200, 350);
    in.tap(kSecondBubble, 200, 350);
    in.tap(kZoom, 568, 30);
    in.tap(kZoom + 13, 656, 400); // ticket 2, right of the row's middle
    in.tap(kTicketLeft, 32, 40); // ticket_left_btn, at the screen's left edge
    // The first order, as the played day makes it, to its darid.
    in.orderToDarid(kStations);
    // The toppings: the bin row dragged two bins right, chocolate syrup
    // under the spout, and let rest before the release so that it does not
    // coast; the syrup poured while the plate slides; the row dragged on
    // to the cherries, one aimed over the sundae and dropped.
    in.drag(kChocolate, 40, 600, 130, 1004, 130, 5);
    in.drag(kPour, 20, 568, 300, 648, 300);
    in.drag(kStations + 1150, 40, 800, 130, 200, 130, 5);
    in.drag(kStations + 1210, 40, 800, 130, 200, 130, 5);
    in.drag(kCherry, 10, 568, 300, 568, 300);
    in.drag(kServe, 10, 1040, 300, 240, 400); // the ticket onto its holder: served
    in.orderToDarid(kSecondOrder, true);
    in.tap(kTrash, 136, 572); // the build station's trash button, in topping mode
    return in.script;
}

// One run of the day, its frames also painted whole beside it.
struct Runs {
    std::string dir;
    ProgramRun run;
    std::string frames() const { return dir + "/run-frames"; }
    std::string wholeFrames() const { return dir + "/whole-frames"; }
};

class StationsProgramTest : public tvmplus::gametest::DayEndFixture {
protected:
    // The game only writes the slot of the suite's one run.
    StationsProgramTest()
        : DayEndFixture(GameStart::kOncePerSuite)
    {
    }
    static void TearDownTestSuite()
    {
        if (s_runs)
            fs::remove_all(s_runs->dir);
        delete s_runs;
        s_runs = nullptr;
        DayEndFixture::TearDownTestSuite();
    }
    // The slot the day is played on, written by the game, and the runs over
    // copies of it; played once for the suite.
    const Runs& runs()
    {
        if (s_runs)
            return *s_runs;
        EXPECT_EQ(inMovie([&] {
            newSlot();
            const Atom user = get(module(), "userData");
            put(user, "currentDay", num(2));
            const Atom indexes = get(user, "toppingIndexes");
            for (const char* tag : { "syrup_chocolate", "drop_cherry" })
                put(get(user, "toppingsUnlocked"),
                    std::to_string(int(m_t->core()->atomToNumber(call(indexes, "indexOf", { text(tag) }))))
                        .c_str(),
                    num(1));
            for (const char* bonus : { "boost0", "alarm_0" })
                call(get(user, "bonusUpgrades"), "push", { text(bonus) });
            call(user, "saveData", { kFalseAtom });
        }),
            "");
        auto* made = new Runs;
        made->dir = fs::temp_directory_path().string() + "/vh-stations-program-" + std::to_string(getpid());
        fs::remove_all(made->dir);
        fs::create_directories(made->dir);
        std::ofstream(made->dir + "/day2.txt") << inputFile();
        const std::vector<fs::path> slot = progresstest::writtenSlots(m_root);
        const auto play = [&](const char* name, const char* extra) {
            return progresstest::playOverCopy(slot, made->dir + "/" + name,
                "--frames " + std::to_string(kFrames) + pngFrames({ { kFirstCompared, kFrames, kPngEvery } })
                    + " --seed 1 --game-log --input " + made->dir + "/day2.txt --out " + made->dir + "/"
                    + name + "-frames" + extra);
        };
        made->run = play("run", wholeBeside(made->wholeFrames(), 0, kFirstCompared).c_str());
        s_runs = made;
        return *s_runs;
    }
    // The log holds these lines, in this order.
    static void expectInOrder(const std::string& log, std::initializer_list<const char*> lines)
    {
        size_t at = 0;
        for (const char* line : lines) {
            const size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << "in order: " << line << "\n" << log;
            at = found + 1;
        }
    }
    // The pixels of a rectangle of a frame.
    static std::vector<uint32_t> area(const std::string& dir, int frame, int x, int y, int width, int height)
    {
        std::vector<uint32_t> pixels;
        const std::shared_ptr<const PngImage> image = decodedPng(framePath(dir, frame));
        if (!image)
            return pixels;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                pixels.push_back(rgbAt(*image, column, row));
        return pixels;
    }
    // Painting only what changed shows what painting the whole stage shows,
    // over frames first..last.
    void expectPaintedAsWhole(int first, int last)
    {
        const Runs& r = runs();
        for (int frame = first; frame <= last; frame += kPngEvery) {
            PngImage a, b;
            ASSERT_TRUE(readPng(framePath(r.frames(), frame), a)) << frame;
            ASSERT_TRUE(readPng(framePath(r.wholeFrames(), frame), b)) << frame;
            ASSERT_EQ(a.pixels.size(), b.pixels.size());
            // Byte for byte.
            EXPECT_TRUE(a.pixels == b.pixels) << "frame " << frame;
        }
    }

    static Runs* s_runs;
};

Runs* StationsProgramTest::s_runs = nullptr;

// The counter: the lobby, the bubble over the customer at the head of the
// line, the first order taken step by step, then, with both orders taken, the two tickets in the zoom view,
// the second ticket on the hanger and the first on the rail, swapped by the left ticket button.
TEST_F(StationsProgramTest, TheCounterTakesTwoOrdersAndTheTicketButtonSwapsTheHangingTicket)
{
    const Runs& r = runs();
    ASSERT_EQ(r.run.status, 0) << r.run.output;
    EXPECT_EQ(r.run.output.find("Error #"), std::string::npos) << r.run.output;
    expectInOrder(r.run.output,
        { "START OF DAY 2", "]   Trigger Transition: order --> takeOrder\n",
            "]   Trigger Transition: takeOrder --> order\n", "]   Trigger Transition: order --> takeOrder\n",
            "]   Trigger Transition: takeOrder --> order\n", "]   Show Context Training: ticketbuttons\n",
            "]   Clicked Ticket 2\n", "[[CHECK FOR CONTEXTUAL TRAINING -- from ticket swap = true]]",
            "]   Remove Context Training: null\n" });
    const std::string frames = r.frames();
    // The lobby's wall, the bubble over the first customer and her shoe
    // below it.
    EXPECT_EQ(rgbAt(frames, 500, 300, 100), 0xE0C8E8u);
    EXPECT_EQ(rgbAt(frames, 500, 200, 330), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(frames, 500, 245, 425), 0x81A23Cu);
    EXPECT_EQ(rgbAt(frames, 340, 245, 425), 0xF0E0D0u); // nobody there yet
    // The hanger (the ticket at the right edge) and the rail's tabs (the
    // hanging ticket's tab hangs lower): ticket 1 alone on the hanger, then
    // ticket 2 there and ticket 1 on the rail, then ticket 1 back.
    const int hanger[] = { 960, 84, 86, 440 };
    const auto hanging
        = [&](int frame) { return area(frames, frame, hanger[0], hanger[1], hanger[2], hanger[3]); };
    const std::vector<uint32_t> first = hanging(1000), second = hanging(kTicketLeft - 10),
                                swapped = hanging(kTicketLeft + 20);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(swapped, first);
    constexpr uint32_t kRail = 0xE0C8E8;
    EXPECT_NE(rgbAt(frames, 1000, 420, 84), kRail);
    EXPECT_EQ(rgbAt(frames, kTicketLeft - 10, 420, 84), kRail);
    EXPECT_NE(rgbAt(frames, kTicketLeft - 10, 466, 84), kRail);
    EXPECT_NE(rgbAt(frames, kTicketLeft + 20, 420, 84), kRail);
    EXPECT_EQ(rgbAt(frames, kTicketLeft + 20, 466, 84), kRail);
    // The zoom view: its row over the lobby, the two tickets side by side
    // about its middle (ticket 1, then ticket 2 lowered from the hanger
    // into the row); once ticket 2 is picked the row goes and ticket 2
    // hangs again.
    constexpr uint32_t kLobby = 0xF0E0D0, kZoomRow = 0xC0C0C0, kPaper = 0xFFFFF0;
    EXPECT_EQ(rgbAt(frames, kZoom - 5, 600, 250), kLobby);
    EXPECT_EQ(rgbAt(frames, kZoom - 5, 300, 400), kLobby);
    EXPECT_EQ(rgbAt(frames, kZoom + 5, 300, 250), kZoomRow);
    EXPECT_EQ(rgbAt(frames, kZoom + 5, 468, 400), kPaper);
    EXPECT_EQ(rgbAt(frames, kZoom + 5, 656, 400), kPaper);
    EXPECT_EQ(rgbAt(frames, kZoom + 5, 1000, 150), kZoomRow);
    EXPECT_EQ(rgbAt(frames, kZoom + 25, 600, 250), kLobby);
    EXPECT_EQ(rgbAt(frames, kZoom + 25, 1000, 150), kPaper);
    // The first order taken: the scene slides in over the lobby with the
    // new ticket, whose panels come one by one as the customer speaks
    // (the cookie, the ice cream, then the toppings) while the bubble shows
    // the cookie. The ticket's tab on the side tray's rail comes with it;
    // the panels are baked onto the tray's small ticket only once the
    // scene has slid away.
    const int take = kFirstBubble;
    EXPECT_EQ(rgbAt(frames, take, 1060, 400), kLobby);
    EXPECT_EQ(rgbAt(frames, take + 10, 960, 300), kLobby);
    EXPECT_EQ(rgbAt(frames, take + 10, 1060, 400), kPaper);
    EXPECT_EQ(rgbAt(frames, take + 20, 960, 300), 0x202020u); // its edge, in place
    const struct {
        const char* panel;
        int y, shownAfter;
        uint32_t rgb;
    } panels[] = { { "cookie", 460, 20, 0xE0B080 }, { "ice cream", 400, 50, 0xF0D0E8 },
        { "first topping", 350, 80, 0xC04080 }, { "second topping", 305, 110, 0xC04080 } };
    for (const auto& each : panels) {
        EXPECT_EQ(rgbAt(frames, take + each.shownAfter - 10, 1060, each.y), kPaper) << each.panel;
        EXPECT_EQ(rgbAt(frames, take + each.shownAfter, 1060, each.y), each.rgb) << each.panel;
    }
    // The bubble's cookie beside Alberto's face, which shows throughout.
    constexpr uint32_t kBubbleCookie = 0x806040, kAlbertoSkin = 0xA1CB4B, kWall = 0xE0C8E8;
    EXPECT_EQ(rgbAt(frames, take + 10, 630, 155), kAlbertoSkin);
    EXPECT_EQ(rgbAt(frames, take + 10, 470, 155), kWall);
    EXPECT_EQ(rgbAt(frames, take + 20, 470, 155), kBubbleCookie);
    EXPECT_EQ(rgbAt(frames, take + 190, 470, 155), kBubbleCookie);
    EXPECT_EQ(rgbAt(frames, take + 190, 630, 155), kAlbertoSkin);
    EXPECT_EQ(rgbAt(frames, take + 200, 470, 155), kWall);
    EXPECT_EQ(rgbAt(frames, take + 200, 630, 155), kAlbertoSkin);
    EXPECT_EQ(rgbAt(frames, take + 220, 630, 155), kLobby);
    EXPECT_EQ(rgbAt(frames, take + 220, 200, 550), kLobby); // the scene's counter gone
    const auto onTray = [&](int frame, uint32_t rgb) {
        const std::vector<uint32_t> tray = area(frames, frame, 402, 8, 68, 54);
        return std::count(tray.begin(), tray.end(), rgb);
    };
    constexpr uint32_t kTab = 0x404040, kBakedTopping = 0xC04080;
    EXPECT_EQ(onTray(take - 10, kTab), 0);
    EXPECT_GT(onTray(take + 20, kTab), 400);
    EXPECT_EQ(onTray(take + 210, kBakedTopping), 0);
    // The tray shows the baked bitmap below half its size, sampled from its
    // averaged half-size level: its edge pixels blend, so fewer are exact.
    EXPECT_GT(onTray(take + 220, kBakedTopping), 80);
    expectPaintedAsWhole(kFirstCompared, kStations);
}

// The bake station shows the upgrades the slot bought, as the user data
// answers for each: the first column's booster and the alarms of the
// spots of the first column (spot mod 5 is 0), and no others.
TEST_F(StationsProgramTest, TheBakeStationShowsTheBoostersAndAlarmsTheSlotBought)
{
    const Runs& r = runs();
    ASSERT_EQ(r.run.status, 0) << r.run.output;
    const std::string frames = r.frames();
    const int bake = kStations + 300;
    EXPECT_EQ(rgbAt(frames, bake, 160, 312), 0xC0C0D0u); // boost_0
    EXPECT_NE(rgbAt(frames, bake, 310, 312), 0xC0C0D0u); // boost_1
    const struct {
        const char* alarm;
        int x, y;
        bool shown;
    } alarms[] = { { "alarm_0", 140, 108, true }, { "alarm_5", 122, 204, true },
        { "alarm_1", 290, 108, false }, { "alarm_6", 272, 204, false } };
    for (const auto& a : alarms)
        EXPECT_EQ(rgbAt(frames, bake, a.x, a.y) == 0x606060u, a.shown) << a.alarm;
}

// The first order from its ticket to the serving scene: the bake station
// plates the cookie, the build station takes the plate, a darid, the
// syrup and a cherry go on, the ticket is dropped on its holder and the
// serving scene grades the sundae it shows.
TEST_F(StationsProgramTest, TheFirstOrderIsMadeThroughEveryStationAndServed)
{
    const Runs& r = runs();
    ASSERT_EQ(r.run.status, 0) << r.run.output;
    // The day's drop pictures and the serving scene's lobby picture are
    // drawn as the day starts.
    EXPECT_EQ(r.run.output.find("Error adding placeable bitmap"), std::string::npos);
    expectInOrder(r.run.output,
        { "]   Created Placeable Bitmaps (9), Upscale = 1.6.",
            "]   Give Order Backdrop: 694 x 321.  RAM = 870.2109375 K\n", "START OF DAY 2",
            "]   CLICK DOUGH: cookie_regular\n", "]   CLICKED MIXABLE: mix_chocolatechips (14)\n",
            "]   [Added cookie to Plate]\n", "]   Move plate to Build Screen\n",
            "]   Got food order, let's open doors!\n", "]   Clicked icecream_strawberry\n",
            "]   -- DONE SCOOPING ICE CREAM.  Time Duration = 2500, Target = 2500.  Percent = 100\n",
            "]   Enough scoops, switch to Topping\n", "]   CLICK - syrup_chocolate\n",
            "]   Start Pouring syrup_chocolate, Cookies :1, Capacity: 60\n", "]   CLICK - drop_cherry\n",
            "]   RELEASE DROP!\n", "]   RELEASE TICKET.  USE X: 76, USE Y: 200\n", "]   [MOVE TO TRAY]\n",
            "]   Trigger Transition: build --> giveOrder\n", "]   Scoring order for Alberto:\n",
            "]   Build Score: 52\n", "]   Waiting Score: 100\n", "]   Grill Score: 24\n",
            "]   Dough Score: 0\n", "Total Score: 44\n",
            "]   Get valid toppings for order: icecream_strawberry,drop_cherry,syrup_chocolate\n",
            "]   [DESTROY DROP: drop_cherry]\n", "]   Trigger Transition: giveOrder --> order\n" });
    const std::string frames = r.frames();
    constexpr uint32_t kDarid = 0xF4B8C8, kCherryRed = 0xC01830;
    const auto isSauce = [](uint32_t rgb) {
        const uint32_t red = rgb >> 16, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
        return red >= 0x30 && red < 0xA0 && green * 10 < red * 6 && blue * 10 < red * 4;
    };
    // The syrup's stream falls from the spout over the open bin's middle
    // onto the darid, between its edges.
    const std::vector<uint32_t> pouring = area(frames, kPour + 50, 300, 350, 500, 1);
    ASSERT_EQ(pouring.size(), 500u);
    int firstDarid = -1, lastDarid = -1, stream = 0;
    for (int x = 0; x < 500; ++x)
        if (pouring[size_t(x)] == kDarid)
            lastDarid = x, firstDarid = firstDarid < 0 ? x : firstDarid;
    for (int x = 0; x < 500; ++x)
        if (isSauce(pouring[size_t(x)])) {
            ++stream;
            EXPECT_TRUE(x > firstDarid && x < lastDarid) << "the stream at " << 300 + x;
        }
    EXPECT_GT(stream, 2);
    // Once dropped, the cherry rests on the darid, and the poured syrup,
    // baked into the sundae, stays on it.
    const int dropped = kCherry + 20;
    EXPECT_EQ(rgbAt(frames, dropped, 520, 390), kCherryRed);
    EXPECT_EQ(rgbAt(frames, dropped, 560, 330), kDarid);
    int baked = 0;
    for (const uint32_t rgb : area(frames, dropped, 452, 360, 48, 76))
        baked += isSauce(rgb);
    EXPECT_GT(baked, 100);
    // The day's set-up drew the month's drops once at 1.6 times their size;
    // the dropped cherry shows that bitmap at 1/1.6 on the sundae: its
    // 24-unit piece 34 pixels square at the sundae's scale, not 55.
    const size_t drops = r.run.output.find("]   Created Placeable Bitmaps (");
    ASSERT_NE(drops, std::string::npos) << r.run.output;
    EXPECT_LT(drops, r.run.output.find("START OF DAY 2"));
    EXPECT_NE(r.run.output.find("), Upscale = 1.6.   ", drops), std::string::npos);
    const auto cherry = [&](int frame) {
        PngImage image;
        EXPECT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        int left = image.width, right = -1, top = image.height, bottom = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (rgbAt(image, x, y) == kCherryRed) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return std::pair { right - left + 1, bottom - top + 1 };
    };
    EXPECT_LE(cherry(kCherry).first, 0);
    // Within a pixel: the piece's edge rows may round either way.
    const auto [cherryWidth, cherryHeight] = cherry(kCherry + 30);
    EXPECT_NEAR(cherryWidth, 34, 1);
    EXPECT_NEAR(cherryHeight, 34, 1);
    // The serving scene shows the sundae at a third of its size, its
    // cookie where the order's clip at (103, 241) scaled 0.34 puts it: the
    // darid with its cherry and syrup, the cookie and its chips. Below half
    // size the sundae's bitmap is sampled from its half-size level, so a
    // chip's pixel comes from the means of 2 x 2 blocks of the bitmap.
    const int served = kServe + 40;
    EXPECT_EQ(rgbAt(frames, served, 378, 460), kDarid);
    EXPECT_EQ(rgbAt(frames, served, 377, 475), kCherryRed);
    EXPECT_TRUE(isSauce(rgbAt(frames, served, 355, 478)));
    EXPECT_EQ(rgbAt(frames, served, 380, 520), 0xECD0A4u);
    EXPECT_EQ(rgbAt(frames, served, 398, 525), 0x803018u);
    // The total's panel with its 44, and each grade's text in its field,
    // clear of the display's top panel (to y 58) and below Alberto's face.
    EXPECT_EQ(rgbAt(frames, served, 600, 324), 0xFFF2A8u);
    EXPECT_GT(darkPixelsIn(frames, served, 492, 312, 36, 24), 20);
    for (const int x : { 254, 376, 506, 628 })
        EXPECT_GT(darkPixelsIn(frames, served, x, 248, 90, 22), 20) << x;
    // Back at the counter the scene is gone.
    EXPECT_EQ(rgbAt(frames, kCounterAgain, 378, 460), 0xF0E0D0u);
    expectPaintedAsWhole(kStations, kCounterAgain);
}

// The second order: its cookie, plated, is dragged off the plate to where
// it has no place and falls back onto it; at the build station its sundae,
// in topping mode, goes to the trash and the doors close over the empty
// station.
TEST_F(StationsProgramTest, TheSecondOrdersCookieLeavesItsPlateAndItsSundaeIsTrashed)
{
    const Runs& r = runs();
    ASSERT_EQ(r.run.status, 0) << r.run.output;
    EXPECT_EQ(r.run.output.find("Error #"), std::string::npos) << r.run.output;
    const size_t second = r.run.output.find("]   Trigger Transition: giveOrder --> order\n");
    ASSERT_NE(second, std::string::npos) << r.run.output;
    expectInOrder(r.run.output.substr(second),
        { "]   [Added cookie to Plate]\n", "]   [Remove cookie from plate]\n",
            "]   Didn't have anywhere to move this cookie...\n", "]   [Added cookie to Plate]\n",
            "]   ..... add back to plate.\n", "]   Move plate to Build Screen\n",
            "]   Enough scoops, switch to Topping\n", "]   Trash - topping mode, switch to choose\n",
            "]   DESTROY ORDER!\n" });
    const std::string frames = r.frames();
    constexpr uint32_t kCookie = 0xECD0A4, kBakeFloor = 0xD8C8B8, kDarid = 0xF4B8C8;
    // The cookie where it was dragged, then on its plate again.
    EXPECT_EQ(rgbAt(frames, kOffThePlate - 10, 288, 440), kCookie);
    EXPECT_EQ(rgbAt(frames, kOffThePlate, 700, 330), kCookie);
    EXPECT_EQ(rgbAt(frames, kOffThePlate, 288, 440), kBakeFloor);
    EXPECT_EQ(rgbAt(frames, kOffThePlate + 10, 700, 330), kBakeFloor);
    EXPECT_EQ(rgbAt(frames, kOffThePlate + 10, 288, 440), kCookie);
    // The sundae before the trash, and no darid or cookie left after it.
    const auto count = [&](int frame, uint32_t rgb) {
        const std::vector<uint32_t> stage = area(frames, frame, 88, 0, 960, 640);
        return std::count(stage.begin(), stage.end(), rgb);
    };
    EXPECT_GT(count(kTrash - 10, kDarid), 10000);
    EXPECT_GT(count(kTrash - 10, kCookie), 5000);
    EXPECT_EQ(count(kFrames, kDarid), 0);
    EXPECT_EQ(count(kFrames, kCookie), 0);
    EXPECT_EQ(rgbAt(frames, kFrames, 560, 330), 0xB0C8E0u); // the closed doors
    expectPaintedAsWhole(kCounterAgain, kFrames);
}

} // namespace tvmplus::stationstest::program
