// game/shop/tests/ShopProgramTest.cpp: the shop as the main program reaches
// it. The game itself writes save slot 1 (day 2, $1,234.56 of tips); then
// `parlour --data D --game-log --input shop.txt` taps Play, continues slot
// 1, takes the between-days panel's shop exit, turns to furniture and buys
// the centred piece, turns to clothing, drags the next shirt to the middle,
// picks a palette colour for it and buys it, and leaves back to the panel.
// The frames show the tips, the slide, the centred cell with its title and
// price, the purchase box, the palette and the cells turning owned; they
// equal those of the same run painted whole each frame. Slot 1's file then
// holds both purchases, and a second run shows the piece owned.
#include "game/core/tests/DayEndFixture.h"
#include "game/shop/tests/SlotFile.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tvmplus::gametest::shopprogramtest {
namespace {

namespace fs = std::filesystem;

// At 1136 x 640 stage (x, y) is at (88 + 2x, 2y).
constexpr int screenX(int x)
{
    return 88 + 2 * x;
}
constexpr int screenY(int y)
{
    return 2 * y;
}

constexpr int kFrames = 280;
constexpr int kBackPressed = 250;
// Frames are written and compared every second one, from frame 140 on (no
// check reads one before).
constexpr int kPngEvery = 2;
// The second run stops with the furniture's details shown.
constexpr int kSecondFrames = 182;
// The stand-in art's fills: the shop's panel, a selected cell, a selected
// owned cell, the buy button and its just-bought frame, the text, the
// purchase box and the palette.
constexpr uint32_t kPanel = 0xE8F4FF;
constexpr uint32_t kSelectedCell = 0xFFF0B0;
constexpr uint32_t kSelectedOwned = 0xE0F8A0;
constexpr uint32_t kBuy = 0x60C060;
constexpr uint32_t kBought = 0xF0D040;
constexpr uint32_t kInk = 0x202020;
constexpr uint32_t kBox = 0xFFFFF0;
constexpr uint32_t kPalette = 0xFFF8F0;

class ShopProgramTest : public DayEndFixture {
protected:
    PngImage frameOf(const std::string& dir, int frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage image;
        EXPECT_TRUE(readPng(dir + name, image)) << name;
        return image;
    }
    static uint32_t rgbAt(const PngImage& image, int x, int y)
    {
        if (image.pixels.empty())
            return 0xFFFFFFFFu;
        const uint8_t* p
            = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    // The rectangle's pixels, to compare one frame's text with another's.
    static std::vector<uint32_t> region(const PngImage& image, int left, int top, int right, int bottom)
    {
        std::vector<uint32_t> out;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                out.push_back(rgbAt(image, x, y));
        return out;
    }
    // Pixels of that colour in the rows from top to bottom (every 4th row,
    // every 2nd column).
    static int count(const PngImage& image, uint32_t rgb, int top, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; y += 4)
            for (int x = 0; x < int(image.width); x += 2)
                n += rgbAt(image, x, y) == rgb;
        return n;
    }
};

TEST_F(ShopProgramTest, TheShopSellsAPieceAndAColouredShirtAndTheSlotKeepsThem)
{
    // Slot 1 as the game writes it, and the two prices.
    double piece = 0, shirt = 0;
    ASSERT_EQ(inMovie([&] {
        newSlot();
        const Atom user = get(module(), "userData");
        put(user, "currentDay", num(2));
        put(user, "totalTips", num(123456));
        call(user, "saveData", { kFalseAtom });
        piece = numberOf(
            call(get(module(), "gameData"), "getFurniFromTag", { text("furni_holi_jukebox") }), "price");
        shirt = numberOf(
            call(get(module(), "clothingData"), "getItemFromSKU", { text("tint_vneck_solid:FU") }), "price");
    }),
        "");
    ASSERT_GT(piece, 0);
    ASSERT_GT(shirt, 0);
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    std::ofstream(dir + "/second.txt")
        << "100 tap 568 440\n" // Play
        << "115 tap " << screenX(52) << " " << screenY(156) << "\n" // slot 1
        << "140 tap " << screenX(-40) << " " << screenY(300) << "\n" // shop
        << "175 tap " << screenX(152) << " " << screenY(303) << "\n"; // furniture
    std::ofstream(dir + "/shop.txt") << std::ifstream(dir + "/second.txt").rdbuf() << "182 tap "
                                     << screenX(240) << " " << screenY(96) << "\n" // buy
                                     << "186 tap " << screenX(185) << " " << screenY(214) << "\n" // yes
                                     << "200 tap " << screenX(408) << " " << screenY(303)
                                     << "\n" // clothing
                                     // one cell to the left, held still before the release
                                     << "210 down " << screenX(300) << " " << screenY(193) << "\n"
                                     << "211 move " << screenX(255) << " " << screenY(193) << "\n"
                                     << "212 move " << screenX(210) << " " << screenY(193) << "\n"
                                     << "217 up " << screenX(210) << " " << screenY(193) << "\n"
                                     << "224 tap " << screenX(130) << " " << screenY(134) << "\n" // colour 1
                                     << "228 tap " << screenX(77) << " " << screenY(181) << "\n" // a colour
                                     << "234 tap " << screenX(240) << " " << screenY(96) << "\n" // buy
                                     << "238 tap " << screenX(185) << " " << screenY(214) << "\n" // yes
                                     << kBackPressed << " tap " << screenX(-40) << " " << screenY(300)
                                     << "\n"; // back
    const auto play = [&](const char* name, int frames, const std::string& written, const char* input,
                          const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(frames) + written + " --data " + m_root + "/" + name
                + " --game-log --input " + dir + "/" + input + " --out " + dir + "/" + name + "-frames"
                + extra);
    };
    // The run on its own copy of the slot.
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(m_root))
        if (entry.path().filename() != "program")
            saved.push_back(entry.path());
    for (const char* name : { "run" }) {
        fs::create_directories(m_root + "/" + name);
        for (const fs::path& each : saved)
            fs::copy(each, m_root + "/" + name + "/" + each.filename().string(), fs::copy_options::recursive);
    }
    const ProgramRun run = play("run", kFrames, pngFrames({ { 140, kFrames, kPngEvery } }), "shop.txt",
        wholeBeside(dir + "/whole-frames", 0, 140).c_str());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERROR PURCHASING"), std::string::npos) << run.output;

    // The shop opens on the upgrades, then furniture and clothing; the drag
    // wraps a cell and brings the next shirt to the middle, the palette
    // recolours it; back shows the panel again.
    size_t at = 0;
    for (const char* line :
        { "]   Switched to section: stats\n", "]   Switched to Mode: upgrades, Filter: all\n",
            "]   DONE ANIMATING IN\n", "]   Switched to Mode: furniture, Filter: all\n",
            "]   Centered Index: 3.  SKU: furni_holi_jukebox\n",
            "]   Switched to Mode: clothing, Filter: all\n", " OFF LEFT: Switch from ",
            "]   Centered Index: 4.  SKU: tint_vneck_solid:LO\n",
            "]   Centered Index: 4.  SKU: tint_vneck_solid:FU\n", "]   Saved.\n",
            "]   Switched to section: stats\n" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + 1;
    }

    const std::string frames = dir + "/run-frames";
    // The slide: a frame where the panel covers the right of the stage and
    // not yet its left, before it rests.
    int sliding = 0;
    for (int frame = 140; frame < 175 && !sliding; frame += kPngEvery) {
        const PngImage image = frameOf(frames, frame);
        if (rgbAt(image, 1000, 500) == kPanel && rgbAt(image, 200, 500) != kPanel)
            sliding = frame;
    }
    ASSERT_NE(sliding, 0);
    EXPECT_EQ(rgbAt(frameOf(frames, sliding + 6), 200, 500), kPanel);
    const auto tips = [&](const PngImage& image) {
        return region(image, screenX(360), screenY(40), screenX(470), screenY(58));
    };
    const auto own = [&](const PngImage& image) {
        return region(image, screenX(150), screenY(64), screenX(240), screenY(80));
    };
    const auto cells
        = [&](const PngImage& image, uint32_t rgb) { return count(image, rgb, screenY(153), screenY(233)); };
    // Furniture: the centred cell is drawn selected, the item affordable;
    // the tips and the title are written. The purchase box opens on the
    // buy press; yes closes it, takes the price off the tips and draws the
    // cell owned. A piece is bought again and again: the button stays buy.
    const PngImage furniture = frameOf(frames, 180), box = frameOf(frames, 184),
                   bought = frameOf(frames, 190);
    EXPECT_GT(cells(furniture, kSelectedCell), 500);
    EXPECT_EQ(cells(furniture, kSelectedOwned), 0);
    EXPECT_EQ(rgbAt(furniture, screenX(236), screenY(96)), kBuy);
    EXPECT_GT(count(furniture, kInk, screenY(40), screenY(58)), 50);
    EXPECT_GT(count(box, kBox, screenY(150), screenY(230)), 1000);
    EXPECT_LT(count(bought, kBox, screenY(150), screenY(230)), 100);
    EXPECT_EQ(rgbAt(bought, screenX(236), screenY(96)), kBuy);
    EXPECT_GT(cells(bought, kSelectedOwned), 500);
    EXPECT_TRUE(tips(bought) != tips(furniture));
    EXPECT_TRUE(own(bought) != own(furniture));
    // Clothing: the shirt's palette opens over the row and a colour closes
    // it; the shirt's box opens, yes takes its price and leaves the button
    // on its just-bought frame and the cell owned.
    const PngImage shirtShown = frameOf(frames, 222), palette = frameOf(frames, 226),
                   coloured = frameOf(frames, 232), shirtBox = frameOf(frames, 236),
                   shirtBought = frameOf(frames, 242);
    EXPECT_GT(cells(shirtShown, kSelectedCell), 500);
    EXPECT_TRUE(tips(shirtShown) == tips(bought));
    EXPECT_GT(count(palette, kPalette, screenY(113), screenY(273)), 1000);
    EXPECT_LT(count(coloured, kPalette, screenY(113), screenY(273)), 100);
    EXPECT_TRUE(region(coloured, screenX(114), screenY(122), screenX(146), screenY(146))
        != region(shirtShown, screenX(114), screenY(122), screenX(146), screenY(146)));
    EXPECT_GT(count(shirtBox, kBox, screenY(150), screenY(230)), 1000);
    EXPECT_EQ(rgbAt(shirtBought, screenX(236), screenY(96)), kBought);
    EXPECT_GT(cells(shirtBought, kSelectedOwned), 500);
    EXPECT_TRUE(tips(shirtBought) != tips(bought));
    // Back at the panel.
    EXPECT_NE(rgbAt(frameOf(frames, kFrames), 1000, 500), kPanel);

    // Painting only what changed shows what painting the whole stage shows,
    // from the panel's shop exit to the end, the slide out after back
    // included. Anti-aliased text that a repainted region cuts through
    // comes out up to 6 levels apart (the text path's own fault); a region
    // left unpainted or painted wrong differs by far more.
    int inexact = 0, compared = 0;
    for (int frame = 140; frame <= kFrames; frame += kPngEvery, ++compared) {
        const PngImage a = frameOf(frames, frame), b = frameOf(dir + "/whole-frames", frame);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        if (std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size()) == 0)
            continue;
        int worst = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
        inexact += worst > 0;
        ASSERT_LE(worst, 16) << "frame " << frame;
    }
    EXPECT_LT(inexact, compared);

    // Slot 1's file: the tips less both prices, the piece in the inventory as
    // [tag, 1, 0, 1, 0], the shirt by its SKU with its colour code.
    const std::string slot = slotFileOf(m_root + "/run");
    ASSERT_FALSE(slot.empty());
    EXPECT_NE(slot.find("\x09tips" + savedInteger(uint32_t(123456 - piece - shirt))), std::string::npos);
    const size_t inventory = slot.find("\x13inventory\x09");
    ASSERT_NE(inventory, std::string::npos);
    EXPECT_NE(slot.find("furni_holi_jukebox" + savedInteger(1) + savedInteger(0) + savedInteger(1)
                      + savedInteger(0),
                  inventory),
        std::string::npos);
    const size_t clothing = slot.find("#clothinginventory\x09");
    ASSERT_NE(clothing, std::string::npos);
    EXPECT_NE(slot.find("tint_vneck_solid:FU", clothing), std::string::npos);

    // A second run of that slot: the piece's details say it is owned once,
    // as after the purchase, and the tips are those after both purchases.
    fs::copy(m_root + "/run", m_root + "/second", fs::copy_options::recursive);
    const ProgramRun second
        = play("second", kSecondFrames, pngFrames({ { kSecondFrames, kSecondFrames, 1 } }), "second.txt", "");
    ASSERT_EQ(second.status, 0) << second.output;
    const PngImage again = frameOf(dir + "/second-frames", kSecondFrames);
    EXPECT_GT(cells(again, kSelectedOwned), 500);
    EXPECT_TRUE(own(again) == own(bought));
    EXPECT_TRUE(tips(again) == tips(shirtBought));
}

} // namespace
} // namespace tvmplus::gametest::shopprogramtest
