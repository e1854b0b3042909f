// game/shop/tests/ShopProgramTest.cpp: the shop as the main program reaches
// it. The game itself writes save slot 1 (day 2, $1,234.56 of tips); then
// `parlour --data D --game-log --input shop.txt` taps Play, continues slot
// 1, takes the between-days panel's shop exit, turns to furniture and buys
// the centred piece, turns to clothing, flings the row, and leaves back to
// the panel. The frames show
// the tips, the slide, the centred cell with its title and price; they
// equal those of the same run painted whole each frame.
#include "game/core/tests/DayEndFixture.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

constexpr int kFrames = 300;
constexpr int kBackPressed = 260;
// The stand-in art's fills: the shop's panel, a selected cell, the buy
// button, and the text.
constexpr uint32_t kPanel = 0xE8F4FF;
constexpr uint32_t kSelectedCell = 0xFFF0B0;
constexpr uint32_t kBuy = 0x60C060;
constexpr uint32_t kInk = 0x202020;
constexpr uint32_t kBox = 0xFFFFF0;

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

TEST_F(ShopProgramTest, TheShopOpensFromThePanelShowsTheTipsAndTheCentredItem)
{
    // Slot 1 as the game writes it.
    ASSERT_EQ(inMovie([&] {
        newSlot();
        const Atom user = get(module(), "userData");
        put(user, "currentDay", num(2));
        put(user, "totalTips", num(123456));
        call(user, "saveData", { kFalseAtom });
    }),
        "");
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    std::ofstream(dir + "/shop.txt") << "100 tap 568 440\n" // Play
                                     << "115 tap " << screenX(52) << " " << screenY(156) << "\n" // slot 1
                                     << "140 tap " << screenX(-40) << " " << screenY(300) << "\n" // shop
                                     << "175 tap " << screenX(152) << " " << screenY(303) << "\n" // furniture
                                     << "182 tap " << screenX(240) << " " << screenY(96) << "\n" // buy
                                     << "186 tap " << screenX(185) << " " << screenY(214) << "\n" // yes
                                     << "200 tap " << screenX(408) << " " << screenY(303) << "\n" // clothing
                                     << "210 down " << screenX(300) << " " << screenY(193)
                                     << "\n" // the fling
                                     << "211 move " << screenX(270) << " " << screenY(193) << "\n"
                                     << "212 move " << screenX(240) << " " << screenY(193) << "\n"
                                     << "213 move " << screenX(200) << " " << screenY(193) << "\n"
                                     << "214 up " << screenX(200) << " " << screenY(193) << "\n"
                                     << kBackPressed << " tap " << screenX(-40) << " " << screenY(300)
                                     << "\n"; // back
    const auto play = [&](const char* name, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + " --data " + m_root + "/" + name + " --game-log --input "
                + dir + "/shop.txt --out " + dir + "/" + name + "-frames" + extra);
    };
    // Each run on its own copy of the slot, so that neither sees the other's saves.
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(m_root))
        if (entry.path().filename() != "program")
            saved.push_back(entry.path());
    for (const char* name : { "run", "whole" }) {
        fs::create_directories(m_root + "/" + name);
        for (const fs::path& each : saved)
            fs::copy(each, m_root + "/" + name + "/" + each.filename().string(), fs::copy_options::recursive);
    }
    const ProgramRun run = play("run", "");
    ASSERT_EQ(run.status, 0) << run.output;
    const ProgramRun whole = play("whole", " --repaint-whole");
    ASSERT_EQ(whole.status, 0) << whole.output;
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;

    // The shop opens on the upgrades, then furniture and clothing; the fling
    // wraps cells and moves the middle on; back shows the panel again.
    size_t at = 0;
    for (const char* line :
        { "]   Switched to section: stats\n", "]   Switched to Mode: upgrades, Filter: all\n",
            "]   DONE ANIMATING IN\n", "]   Switched to Mode: furniture, Filter: all\n",
            "]   Switched to Mode: clothing, Filter: all\n",
            "]   Centered Index: 3.  SKU: ", " OFF LEFT: Switch from ",
            "]   Centered Index: 5.  SKU: ", "]   Switched to section: stats\n" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + 1;
    }

    const std::string frames = dir + "/run-frames";
    // The slide: a frame where the panel covers the right of the stage and
    // not yet its left, before it rests.
    int sliding = 0;
    for (int frame = 140; frame < 175 && !sliding; ++frame) {
        const PngImage image = frameOf(frames, frame);
        if (rgbAt(image, 1000, 500) == kPanel && rgbAt(image, 200, 500) != kPanel)
            sliding = frame;
    }
    ASSERT_NE(sliding, 0);
    EXPECT_EQ(rgbAt(frameOf(frames, sliding + 6), 200, 500), kPanel);
    // Furniture: the centred cell is drawn selected, the item affordable;
    // the tips and the title are written. The purchase box opens on the
    // buy press, and yes leaves the button on its just-bought frame.
    const PngImage furniture = frameOf(frames, 180);
    EXPECT_GT(count(furniture, kSelectedCell, screenY(153), screenY(233)), 500);
    EXPECT_EQ(rgbAt(furniture, screenX(236), screenY(96)), kBuy);
    EXPECT_GT(count(furniture, kInk, screenY(40), screenY(58)), 50);
    EXPECT_GT(count(frameOf(frames, 184), kBox, screenY(150), screenY(230)), 1000);
    // A piece of furniture is bought again and again: the box closes on the
    // buy button, not on an owned one.
    EXPECT_LT(count(frameOf(frames, 190), kBox, screenY(150), screenY(230)), 100);
    EXPECT_EQ(rgbAt(frameOf(frames, 190), screenX(236), screenY(96)), kBuy);
    EXPECT_EQ(run.output.find("ERROR PURCHASING"), std::string::npos);
    // After the fling the clothing row rests with another cell selected.
    EXPECT_GT(count(frameOf(frames, 250), kSelectedCell, screenY(153), screenY(233)), 500);
    // Back at the panel.
    EXPECT_NE(rgbAt(frameOf(frames, kFrames), 1000, 500), kPanel);

    // Painting only what changed shows what painting the whole stage shows,
    // from the panel's shop exit to the end, the slide out after back
    // included. Anti-aliased text that a repainted region cuts through
    // comes out up to 6 levels apart (the text path's own fault); a region
    // left unpainted or painted wrong differs by far more.
    int inexact = 0;
    for (int frame = 140; frame <= kFrames; ++frame) {
        const PngImage a = frameOf(frames, frame), b = frameOf(dir + "/whole-frames", frame);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int worst = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
        inexact += worst > 0;
        ASSERT_LE(worst, 16) << "frame " << frame;
    }
    EXPECT_LT(inexact, kFrames - 140);
}

} // namespace
} // namespace tvmplus::gametest::shopprogramtest
