// game/customers/tests/GalleryScenesProgramTest.cpp: what the player does under
// a customer's details, as the main program plays it. The game writes slot 2
// after day 1 with Alberto and Ivy met, one coupon in hand and the badges of
// Ivy's three stickers earned; `parlour --data D --game-log --input`
// continues it into the between-days gallery, which opens on Ivy's waiting
// gift box. Alberto's details show the coupon bubble; his ticket zooms, a
// sticker's panel fades in; Ivy's coupon plays the delivery before her home,
// and her gift box the outfit scene, after which she wears her second
// outfit. The frames equal the run repainted whole. A next run continues
// the slot and starts the day: the booked visit puts Ivy into its lineup.
#include "game/core/ScriptCalls.h"
#include "game/core/tests/GameMovieTest.h"
#include "game/customers/tests/GalleryRuns.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::gametest::galleryscenesprogramtest {
namespace {

namespace fs = std::filesystem;
using galleryruns::frameOf;
using galleryruns::ParlourRun;
using galleryruns::play;
using galleryruns::stageRgbAt;

constexpr int kAlberto = 8;
constexpr int kIvy = 10;
// At 1136 x 640 the design area is scaled 2 from x 88: stage (x, y) is at
// (88 + 2x, 2y). The places are those of a screen 568 wide.
struct Tap {
    int frame;
    double x, y;
};
constexpr int kTabFrame = 150;
constexpr int kAlbertoFrame = 190;
constexpr int kTicketFrame = 200;
constexpr int kStickerFrame = 215;
constexpr int kIvyFrame = 230;
constexpr int kCouponFrame = 240;
constexpr int kGiftFrame = 380;
constexpr int kFrames = 520;
// The whole repaint is compared to the end: the scenes and the gallery after.
constexpr int kWholeFrames = kFrames;
const Tap kTaps[] = {
    { 100, 240, 220 }, // Play
    { 115, 208, 156 }, // Select slot 2
    { kTabFrame, 300, 18 }, // the customers tab
    // By stickers Ivy's waiting box leads the page, Alberto second.
    { kAlbertoFrame, -39 + 29 + 52 + 23, 36 + 23 },
    { kTicketFrame, -23, 231 }, // the small ticket
    { kStickerFrame, 281, 283 }, // the middle sticker
    // Ivy, above the zoomed ticket.
    { kIvyFrame, -39 + 29 + 23, 36 + 8 },
    { kCouponFrame, 495, 273 },
    { kGiftFrame, 281, 292 },
};

// Slot 2 after its first day, with a coupon and Ivy's stickers earned.
void writeSlot(const std::string& data)
{
    EXPECT_EQ(inGameOver(data,
                  [](Toplevel* t, Atom module) {
                      const Atom user = game::get(t, module, "userData");
                      game::call(t, user, "createNewSlot",
                          { game::number(t, 2), game::textAtom(t, "Tester"), game::textAtom(t, "zorev") });
                      for (const char* field : { "customerVisits", "customerFirstVisit" })
                          for (int c : { kAlberto, kIvy })
                              game::objectOf(game::get(t, user, field))
                                  ->setUintProperty(uint32_t(c), game::number(t, 1));
                      const Atom tags = game::call(t, game::get(t, module, "customerData"),
                          "getCustomerStickers", { game::number(t, kIvy) });
                      ScriptObject* medals = game::objectOf(game::get(t, user, "medalsEarned"));
                      for (uint32_t i = 0; i < 3; ++i) {
                          const double badge = t->core()->atomToNumber(game::call(t,
                              game::get(t, module, "challengeManager"), "getChallengeIndexForSticker",
                              { game::objectOf(tags)->getUintProperty(i) }));
                          medals->setUintProperty(uint32_t(badge), game::number(t, 1));
                      }
                      game::set(t, user, "numCoupons", game::number(t, 1));
                      game::set(t, user, "currentDay", game::number(t, 2));
                      game::call(t, user, "saveData", { kTrueAtom });
                  }),
        "");
}

// What slot 2 holds in that data folder, as the game loads it: Ivy's
// booking, the coupons left, her second outfit and the one she wears.
std::vector<double> readSlot(const std::string& data)
{
    std::vector<double> out;
    const std::string error = inGameOver(data, [&](Toplevel* t, Atom module) {
        const Atom user = game::get(t, module, "userData");
        game::call(t, user, "loadData", { game::number(t, 2) });
        const Atom ivy = game::number(t, kIvy);
        for (const Atom value : { game::get(t, user, "couponCustomer"), game::get(t, user, "couponDay"),
                 game::get(t, user, "numCoupons"), game::call(t, user, "hasAlternateOutfit", { ivy }),
                 game::call(t, user, "getWearingOutfit", { ivy }) })
            out.push_back(t->core()->atomToNumber(value));
    });
    EXPECT_EQ(error, "");
    if (!error.empty())
        out.clear();
    return out;
}

// The pixels of a stage rectangle, every other pixel.
std::vector<uint32_t> areaOf(const PngImage& image, double x0, double y0, double x1, double y1)
{
    std::vector<uint32_t> out;
    for (double y = y0; y < y1; y += 1)
        for (double x = x0; x < x1; x += 1)
            out.push_back(stageRgbAt(image, x, y));
    return out;
}

// The first frame from `from` on whose area stays as on the frame after it.
int settledAt(const ParlourRun& run, int from, int to, double x0, double y0, double x1, double y1)
{
    for (int f = from; f < to; ++f)
        if (areaOf(frameOf(run, f), x0, y0, x1, y1) == areaOf(frameOf(run, f + 1), x0, y0, x1, y1))
            return f;
    return -1;
}

TEST(GalleryScenesProgramTest, TheCouponAndTheGiftBoxPlayTheirScenesFromTheGallery)
{
    const std::string dir = fs::current_path().string() + "/vh-gallery-scenes-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir + "/slot");
    writeSlot(dir + "/slot");
    {
        std::ofstream input(dir + "/gallery.txt");
        for (const Tap& tap : kTaps)
            input << tap.frame << " tap " << int(88 + 2 * tap.x) << " " << int(2 * tap.y) << "\n";
    }
    // The run as the player sees it, writing only the frames its checks
    // read: every fifth from Alberto's on, and every frame while his ticket
    // and the sticker's panel settle; beside each the frame painted whole.
    constexpr FrameSpan kEveryFifth { kAlbertoFrame, kWholeFrames, 5 };
    constexpr FrameSpan kSettling { kTicketFrame, kStickerFrame + 12, 1 };
    const ParlourRun run = play(dir, "run", kFrames, 1,
        pngFrames({ kEveryFifth, kSettling })
            + wholeBeside(dir + "/whole-frames", { kEveryFifth, kSettling }));
    ASSERT_EQ(run.program.status, 0) << run.program.output;
    const ParlourRun whole { run.program, dir + "/whole-frames" };
    const std::string& log = run.program.output;
    const size_t section = log.find("Switched to section: customers");
    ASSERT_NE(section, std::string::npos) << log;
    EXPECT_EQ(log.find("Error", section), std::string::npos) << log.substr(section);

    // Alberto's details offer the coupon with its bubble. His ticket grows
    // from the corner and settles; the sticker's panel fades in.
    const size_t alberto = log.find("BUILD CUSTOMER: 8,", section);
    EXPECT_NE(alberto, std::string::npos) << log;
    // From the scale of 0.41 at this width the snap is the sixth step: the
    // tap's frame and five more move it.
    const int settled = settledAt(whole, kTicketFrame, kTicketFrame + 12, -50, 50, 50, 280);
    EXPECT_EQ(settled, kTicketFrame + 5) << settled;
    const int faded = settledAt(whole, kStickerFrame, kStickerFrame + 12, 210, 160, 350, 212);
    EXPECT_GE(faded, kStickerFrame + 5) << faded;
    EXPECT_LE(faded, kStickerFrame + 7) << faded;

    // Ivy's coupon: the delivery before her home books her visit today and
    // the record is stored; then her gift box: the outfit scene, after which
    // her figure is built anew in the second outfit and stored.
    const size_t delivery = log.find("Customer will come in TODAY", section);
    ASSERT_NE(delivery, std::string::npos) << log;
    EXPECT_NE(log.find("Created ", section), std::string::npos);
    EXPECT_LT(log.find("(Start of Day - Save Data after giving coupon.)", section), log.size());
    const size_t saved = log.find("(Start of Day - Save Data.)", delivery);
    ASSERT_NE(saved, std::string::npos) << log.substr(delivery);
    EXPECT_NE(log.rfind("BUILD CUSTOMER: 10,", saved), std::string::npos);
    EXPECT_EQ(readSlot(dir + "/run"), (std::vector<double> { kIvy, 2, 0, 1, 2 }));
    // The scenes cover the gallery while they play, and it is back after.
    const PngImage scene = frameOf(run, kCouponFrame + 60);
    const PngImage gallery = frameOf(run, kCouponFrame - 5);
    const PngImage back = frameOf(run, kFrames);
    EXPECT_NE(areaOf(scene, 300, 100, 340, 140), areaOf(gallery, 300, 100, 340, 140));
    EXPECT_EQ(stageRgbAt(back, 300, 240), stageRgbAt(gallery, 300, 240));

    // Painting only what changed shows what painting the whole stage shows,
    // byte for byte.
    for (int frame = kAlbertoFrame; frame <= kWholeFrames; frame += 5) {
        const PngImage a = frameOf(run, frame), b = frameOf(whole, frame);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        size_t off = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            off += a.pixels[i] != b.pixels[i];
        EXPECT_EQ(off, 0u) << "frame " << frame;
    }

    // The booked visit: continuing the slot and starting the day puts Ivy
    // into that day's lineup. (Start lies right of the screen's edge in the
    // stand-in panel; the host maps a tap there onto the stage all the same.)
    fs::copy(dir + "/run", dir + "/next", fs::copy_options::recursive);
    std::ofstream(dir + "/next.txt") << "100 tap 568 440\n115 tap " << int(88 + 2 * 208) << " 312\n170 tap "
                                     << int(88 + 2 * 500) << " 600\n";
    const ProgramRun next = runProgramAt(VH_PARLOUR,
        "--frames 240 --png-every 0 --data " + dir + "/next --game-log --input " + dir + "/next.txt");
    ASSERT_EQ(next.status, 0) << next.output;
    const size_t lineup = next.output.find("--- Lineup Before Specials: ");
    ASSERT_NE(lineup, std::string::npos) << next.output;
    const size_t placed = std::min(next.output.find(" -- Add Coupon Customer", lineup),
        next.output.find(" -- Coupon Customer is already in this lineup!", lineup));
    EXPECT_NE(placed, std::string::npos) << next.output.substr(lineup);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
} // namespace tvmplus::gametest::galleryscenesprogramtest
