// game/progress/tests/ParadeProgramTest.cpp: the parade as the main program
// reaches it. The game writes slot 1 (day 2, twelve gold-sealed customers
// outside the named groups and a gold closer); then `parlour --data D
// --game-log --input parade.txt` taps Play, continues slot 1, turns to the
// parade's tab and taps its start button. The parade walks its groups and
// the three gold sets by (each walker counted as it passes a strip of the
// street, the own float by its colour and its chef by the worker's skin)
// and ends ready to run again; the cookbook's tab then shows the recipe
// earned, its page with the ticket, and a fourth wallpaper bought in the
// shop drops badge 36's banner. The parade's start equals the
// same run painted whole each frame (the whole parade, some 1,800 frames,
// is played once). A second slot is due the closing scene: `parlour --seed
// 1 --input outro.txt` taps Play, the slot and the between-days panel's
// start; the outro plays and hands over to the parade, whose leader walks
// the street alone before the own float, as painted whole.
#include "game/progress/tests/ParadeFixture.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tvmplus::progresstest::paradeprogram {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y).
constexpr int screenX(double x)
{
    return int(88 + 2 * x);
}
constexpr int screenY(double y)
{
    return int(2 * y);
}

// The walkers are customerParadeMC figures: an outline of this colour,
// 0.16 of its size, moving 2 stage units (4 pixels) a frame.
constexpr uint32_t kFigureOutline = 0x806040u;
constexpr uint32_t kOwnFloat = 0xE06060u;
constexpr int kStreetTop = 250, kStreetBottom = 540;

struct Figure {
    int left = -1, right = -1, top = -1, bottom = -1;
};
// The rightmost figure on the street: the leader.
Figure leaderOn(const PngImage& image)
{
    Figure f;
    for (int y = kStreetTop; y < kStreetBottom; ++y)
        for (int x = 0; x < image.width; ++x)
            if (rgbAt(image, x, y) == kFigureOutline && x > f.right)
                f.right = x;
    if (f.right < 0)
        return f;
    f.left = f.right;
    for (int y = kStreetTop; y < kStreetBottom; ++y)
        for (int x = std::max(0, f.right - 30); x <= f.right; ++x)
            if (rgbAt(image, x, y) == kFigureOutline) {
                f.left = std::min(f.left, x);
                f.top = f.top < 0 ? y : f.top;
                f.bottom = y;
            }
    return f;
}

// The sides of the street's walkers as they pass a strip of columns 40
// pixels wide: a walker moves 40 pixels each 10 frames, so that each of its
// outline's two sides shows whole in the strip on one frame of every tenth.
// The float and the figures riding it are left out.
int walkersPassing(const PngImage& image, int fromX, int leftOutFrom, int leftOutTo)
{
    int passing = 0;
    for (int x = fromX; x < fromX + 40; ++x) {
        if (x >= leftOutFrom && x <= leftOutTo)
            continue;
        int run = 0, longest = 0;
        for (int y = kStreetTop; y < kStreetBottom; ++y) {
            run = rgbAt(image, x, y) == kFigureOutline ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        passing += longest >= 25;
    }
    return passing;
}

// The own float's columns (none: an empty span) and how much of the chef's
// skin, the slot's worker's tint, it carries.
struct Float {
    int left = 1, right = 0, fill = 0, chef = 0;
};
constexpr uint32_t kChefSkin = 0xD58A52u;
// The badge drop-down's panel.
constexpr uint32_t kBadgeBanner = 0xFFF8D0u;
Float floatOn(const PngImage& image)
{
    Float f { image.width, -1, 0, 0 };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (rgbAt(image, x, y) == kOwnFloat) {
                ++f.fill;
                f.left = std::min(f.left, x - 10);
                f.right = std::max(f.right, x + 10);
            }
    if (f.fill < 5000)
        return Float {};
    for (int y = 0; y < image.height; ++y)
        for (int x = std::max(0, f.left); x <= std::min(image.width - 1, f.right); ++x)
            f.chef += rgbAt(image, x, y) == kChefSkin;
    return f;
}

// Every 20th frame of a run from from to to is what the run painted whole
// shows, byte for byte.
void expectPaintedWhole(const std::string& frames, const std::string& whole, int from, int to)
{
    for (int frame = from; frame <= to; frame += 20) {
        PngImage a, b;
        ASSERT_TRUE(readPng(framePath(frames, frame), a)) << frame;
        ASSERT_TRUE(readPng(framePath(whole, frame), b)) << frame;
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        EXPECT_EQ(frameDifference(a, b).worst, 0) << "frame " << frame;
    }
}

class ParadeProgramTest : public ParadeFixture { };

TEST_F(ParadeProgramTest, TheParadeWalksItsGroupsAndTheGoldSetsAndEndsReadyAgain)
{
    ASSERT_EQ(inMovie([&] {
        start();
        twelveGoldAndACloser();
        // A special recipe earned from Verudu, for the cookbook's page.
        put(get(user(), "specialsOwned"), "1", num(1));
        put(get(user(), "specialFromCustomer"), "1", num(indexOf("Verudu")));
        // Three wallpapers bought: the shop's fourth earns a badge.
        put(user(), "totalTips", num(100000));
        for (const char* wall : { "wall5", "wall7", "wall8" })
            EXPECT_EQ(call(user(), "purchaseFurniture", { text(wall), kTrueAtom }), kTrueAtom) << wall;
        put(user(), "currentDay", num(2));
        call(user(), "saveData", { kFalseAtom });
    }),
        "");
    // The parade has ended by kEnded; then the cookbook's tab and its first
    // recipe, the special earned, shown by kRecipeShown; then the shop's
    // wallpapers, where the fourth is bought on kBought.
    constexpr int kFrames = 2230, kStart = 190, kWholeFrames = 330, kEnded = 2000, kRecipe = 2050,
                  kRecipeShown = 2100, kBought = 2160;
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    std::ofstream(dir + "/parade.txt")
        << "100 tap 568 440\n" // Play
        << "115 tap " << screenX(52) << " " << screenY(156) << "\n" // slot 1
        << "150 tap " << screenX(340) << " " << screenY(18) << "\n" // parade
        << kStart << " tap " << screenX(240) << " " << screenY(140) << "\n"
        << kEnded + 10 << " tap " << screenX(183) << " " << screenY(18) << "\n"
        << kRecipe << " tap " << screenX(56) << " " << screenY(90) << "\n"
        << kRecipeShown + 10 << " tap " << screenX(-40) << " " << screenY(300) << "\n" // shop
        << kBought - 15 << " tap " << screenX(280) << " " << screenY(303) << "\n" // wallpaper
        << kBought - 5 << " tap " << screenX(240) << " " << screenY(96) << "\n" // buy
        << kBought << " tap " << screenX(185) << " " << screenY(214) << "\n"; // yes
    const std::vector<fs::path> saved = writtenSlots(m_root);
    const auto play = [&](const std::string& name, int frames, const std::string& extra) {
        return playOverCopy(saved, m_root + "/" + name,
            "--frames " + std::to_string(frames) + " --seed 1 --game-log --input " + dir
                + "/parade.txt --out " + dir + "/" + name + "-frames" + extra);
    };
    // The whole parade once, writing the frames read: every tenth from
    // just before the start to its end, then the cookbook's and the shop's;
    // its start also painted whole beside it.
    const ProgramRun run = play("run", kFrames,
        pngFrames({ { kStart - 10, kEnded, 10 }, { kRecipe - 10, kRecipe - 10, 1 },
            { kRecipeShown, kRecipeShown, 1 }, { kBought - 10, kBought - 10, 1 }, { kFrames, kFrames, 1 } })
            + wholeBeside(dir + "/whole-frames", kWholeFrames, kStart - 10, 20));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* fault : { "Error #", "not written" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << run.output;
    size_t at = 0;
    for (const char* line : { "Award Level 3: 3 sets.", "Switched to section: parade",
             "Parade: Finished with parade lineup.", "Switched to section: cookbook", "Click link for 1",
             "Switched to Mode: wallpaper", "EARN BADGE #35. ADD TO QUEUE!" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + 1;
    }
    // The start button goes while the parade walks the street and is back
    // once it has ended.
    const std::string frames = dir + "/run-frames";
    const int buttonX = screenX(240), buttonY = screenY(140);
    const uint32_t button = rgbAt(frames, kStart - 10, buttonX, buttonY);
    EXPECT_NE(rgbAt(frames, kStart + 110, buttonX, buttonY), button);
    EXPECT_EQ(rgbAt(frames, kEnded, buttonX, buttonY), button);
    // Somebody walks by on the street.
    PngImage before, walking;
    ASSERT_TRUE(readPng(framePath(frames, kStart - 10), before));
    ASSERT_TRUE(readPng(framePath(frames, 600), walking));
    int changed = 0;
    for (int y = 0; y < before.height; y += 8)
        for (int x = 0; x < before.width; x += 8)
            changed += rgbAt(before, x, y) != rgbAt(walking, x, y);
    EXPECT_GT(changed, 50);
    // Who walks by, in order: Verovev alone, the own float with the chef,
    // the gold closer alone, then the three gold sets of 5, 5 and 2. A group
    // follows once the one before is well along the street, so that its
    // walkers pass the strip some 300 frames after the last group's.
    std::vector<std::vector<int>> groups; // the frames each walker's sides pass on
    int floatFrom = -1, chef = 0;
    for (int frame = kStart; frame <= kEnded; frame += 10) {
        PngImage image;
        ASSERT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        const Float own = floatOn(image);
        if (own.fill > 0 && floatFrom < 0)
            floatFrom = frame;
        chef = std::max(chef, own.chef);
        for (int n = walkersPassing(image, screenX(156), own.left, own.right); n > 0; --n) {
            if (groups.empty() || frame - groups.back().back() > 100)
                groups.emplace_back();
            groups.back().push_back(frame);
        }
    }
    ASSERT_EQ(groups.size(), 5u);
    std::vector<size_t> sizes;
    for (const auto& group : groups) {
        EXPECT_EQ(group.size() % 2, 0u) << "a walker seen by one side on " << group.front();
        sizes.push_back(group.size() / 2);
    }
    EXPECT_EQ(sizes, (std::vector<size_t> { 1, 1, 5, 5, 2 }));
    EXPECT_LT(groups[0].back(), floatFrom);
    EXPECT_LT(floatFrom, groups[1].front());
    EXPECT_GT(chef, 500);

    // The cookbook: its blank page until the recipe is chosen, then the
    // recipe's page with its ticket, whose panels show the recipe's syrups
    // and topping in their colours.
    const auto onPage = [&](int frame, uint32_t colour) {
        PngImage image;
        EXPECT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        int n = 0;
        for (int y = screenY(36); y < screenY(300) && y < image.height; ++y)
            for (int x = screenX(172); x < screenX(470); ++x)
                n += rgbAt(image, x, y) == colour;
        return n;
    };
    constexpr uint32_t kSyrupPanel = 0xC04080u, kToppingPanel = 0x60A0C0u;
    EXPECT_EQ(onPage(kRecipe - 10, kSyrupPanel), 0);
    EXPECT_GT(onPage(kRecipeShown, kSyrupPanel), 1000);
    EXPECT_GT(onPage(kRecipeShown, kToppingPanel), 500);

    // The fourth wallpaper drops badge 36's banner over the shop's top.
    const auto banner = [&](int frame) {
        PngImage image;
        EXPECT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        int n = 0;
        for (int y = 0; y < screenY(60) && y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                n += rgbAt(image, x, y) == kBadgeBanner;
        return n;
    };
    EXPECT_EQ(banner(kBought - 10), 0);
    EXPECT_GT(banner(kFrames), 5000);

    // The parade's start as a whole repaint paints it.
    expectPaintedWhole(frames, dir + "/whole-frames", kStart - 10, kWholeFrames);
}

// The closing scene falls due when the day's new customer is the outro's:
// Zumpa Bartolo unlocked and not yet met, everybody else met on day 1. The
// between-days panel's start goes on to the day, the lineup brings him and
// the outro plays its 600 frames, then hands over to the parade, whose
// first walker (Verovev, alone) crosses the street before the own float.
constexpr int kOutroFrames = 1100;
constexpr int kParadeFrom = 860, kParadeTo = 1090;
// Every frame of a whole cycle of his walk is read.
constexpr int kStepsFrom = 900, kStepsTo = 960;
// Verovev leads with the baton: his walk's front shoe, back shoe and front
// hand by the step of its 60-frame cycle, from its label on.
struct Step {
    int from, front, back, hand;
};
constexpr Step kBatonSteps[] = { { 0, 1, 1, 6 }, { 5, 1, 2, 6 }, { 10, 1, 3, 6 }, { 12, 1, 2, 6 },
    { 13, 1, 1, 6 }, { 20, 2, 1, 6 }, { 25, 3, 1, 6 }, { 27, 2, 1, 6 }, { 28, 1, 1, 6 }, { 35, 1, 2, 1 },
    { 40, 1, 3, 1 }, { 42, 1, 2, 1 }, { 43, 1, 1, 1 }, { 50, 2, 1, 6 }, { 55, 3, 1, 6 }, { 57, 2, 1, 6 },
    { 58, 1, 1, 6 } };
constexpr int kBatonCycle = 60;
std::array<int, 3> partsOnStep(int step)
{
    std::array<int, 3> parts {};
    for (const Step& s : kBatonSteps)
        if (s.from <= step % kBatonCycle)
            parts = { s.front, s.back, s.hand };
    return parts;
}

// The banner's yellow, however its edges and caption blend it, and not the
// figure's brown outline.
bool yellowish(uint32_t rgb)
{
    const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    return r > g && g > b && r - b >= 0x30 && g * 10 >= r * 8;
}

int coloured(const PngImage& image, uint32_t colour, int fromX, int toX)
{
    int n = 0;
    for (int y = kStreetTop; y < kStreetBottom; ++y)
        for (int x = std::max(0, fromX); x < std::min(image.width, toX); ++x)
            n += rgbAt(image, x, y) == colour;
    return n;
}

TEST_F(ParadeProgramTest, TheOutroHandsOverToTheParadeWhoseFiguresStepAcrossTheStreet)
{
    double outro = 0;
    ASSERT_EQ(inMovie([&] {
        start();
        const Atom firstVisit = get(user(), "customerFirstVisit");
        const double total = m_t->core()->atomToNumber(call(customers(), "getCustomerTotal"));
        outro = indexOf("Zumpa Bartolo");
        for (double i = 1; i <= total; ++i)
            put(firstVisit, std::to_string(int(i)).c_str(), num(i == outro ? 0 : 1));
        put(get(user(), "customersUnlocked"), std::to_string(int(outro)).c_str(), num(1));
        put(user(), "currentDay", num(2));
        call(user(), "saveData", { kFalseAtom });
    }),
        "");
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    std::ofstream(dir + "/outro.txt") << "100 tap 568 440\n" // Play
                                      << "115 tap " << screenX(52) << " " << screenY(156)
                                      << "\n" // slot 1
                                      // Start, right of the screen's edge in the stand-in
                                      // panel: the host maps the tap onto the stage.
                                      << "200 tap " << screenX(500) << " " << screenY(300) << "\n";
    const std::vector<fs::path> saved = writtenSlots(m_root);
    const auto play = [&](const std::string& name, const char* extra) {
        return playOverCopy(saved, m_root + "/" + name,
            "--frames " + std::to_string(kOutroFrames) + " --seed 1 --game-log --input " + dir
                + "/outro.txt --out " + dir + "/" + name + "-frames" + extra);
    };
    // Written: the frames read below, no others.
    const ProgramRun run = play("run",
        (pngFrames({ { kParadeFrom - 20, kOutroFrames, 20 }, { kParadeFrom, kParadeTo, 10 },
             { kStepsFrom, kStepsTo - 1, 1 } })
            + wholeBeside(dir + "/whole-frames", kOutroFrames, kParadeFrom - 20, 20))
            .c_str());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;
    size_t at = 0;
    for (const std::string& line : { "Customer " + std::to_string(int(outro)) + " is new!",
             std::string("Show that Outro Screen!"), std::string("Outro!"), std::string("Draw Parade BG") }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + 1;
    }

    // Verovev leads alone and steps across the street, 40 pixels each 10
    // frames; the own float follows once he has passed x 320.
    const std::string frames = dir + "/run-frames";
    int lastLeft = -1;
    for (int frame = kParadeFrom; frame <= kParadeTo; frame += 10) {
        PngImage image;
        ASSERT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        const Figure f = leaderOn(image);
        ASSERT_GE(f.left, 0) << "no figure on " << frame;
        if (lastLeft >= 0) {
            EXPECT_EQ(f.left - lastLeft, 40) << frame;
        }
        lastLeft = f.left;
        const double stageX = (f.left - 88) / 2.0;
        if (stageX < 318) {
            EXPECT_EQ(coloured(image, kOwnFloat, 0, image.width), 0) << frame;
        } else if (stageX > 330) {
            EXPECT_GT(coloured(image, kOwnFloat, 0, f.left), 5000) << frame;
        }
    }

    // His shoes and baton hand move by the walk's rows, and nothing else
    // of him changes: his look (the figure, and its parts' captions, which
    // mirrored lie left of it) repeats exactly when those parts' frame
    // numbers do, from one step of the cycle on. Mirrored, his banner is
    // on the left half of him.
    std::vector<std::vector<uint32_t>> looks;
    for (int frame = kStepsFrom; frame < kStepsTo; ++frame) {
        PngImage image;
        ASSERT_TRUE(readPng(framePath(frames, frame), image)) << frame;
        const Figure f = leaderOn(image);
        ASSERT_GE(f.left, 64) << "no figure on " << frame;
        looks.push_back(
            pixelsIn(image, f.left - 60, f.top - 6, f.right - f.left + 64, f.bottom - f.top + 12));
        const int middle = (f.left + f.right) / 2;
        int left = 0, right = 0;
        for (int y = f.top; y <= f.bottom; ++y) {
            for (int x = f.left - 4; x < middle; ++x)
                left += yellowish(rgbAt(image, x, y));
            for (int x = middle; x <= f.right + 4; ++x)
                right += yellowish(rgbAt(image, x, y));
        }
        EXPECT_GE(left, 12) << frame;
        EXPECT_EQ(right, 0) << frame;
    }
    std::vector<int> phases;
    for (int phase = 0; phase < kBatonCycle; ++phase) {
        bool follows = true;
        for (size_t i = 0; i < looks.size() && follows; ++i)
            for (size_t j = i + 1; j < looks.size() && follows; ++j)
                follows
                    = (looks[i] == looks[j]) == (partsOnStep(phase + int(i)) == partsOnStep(phase + int(j)));
        if (follows)
            phases.push_back(phase);
    }
    EXPECT_EQ(phases.size(), 1u) << "his look does not follow the baton walk's rows";

    // The parade's start as a whole repaint paints it.
    expectPaintedWhole(frames, dir + "/whole-frames", kParadeFrom - 20, kOutroFrames);
}

} // namespace tvmplus::progresstest::paradeprogram
