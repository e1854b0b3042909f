// game/workers/tests/HireProgramTest.cpp: the waiter hired from the main
// program. The game itself writes save slot 1 (day 5, the premade male, no
// waiter yet); then `parlour --data D --game-log --input hire.txt`, the
// first steps of day 5 as a person plays it, taps Play, continues slot 1,
// Start on the between-days panel, the hiring scene's information panel
// and the premade female's panel. The frames
// show the candidates dressed, their layers' names inside the layers, equal
// to the same run painted whole each frame; the slot then holds her as the
// waiter.
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedInput.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace tvmplus::gametest::hireprogramtest {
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

// The hiring scene opens on frame 210 (the unlock screen's first frame
// after Start); the panels show from the start, the information panel is
// pressed on 225 and the premade female's panel on 245; the fade ends on 255.
constexpr int kFrames = 265;
// Frames are written every kEvery-th from the first compared; no check
// reads one before it.
constexpr int kFirstCompared = 215;
constexpr int kEvery = 5;

// The premade female's panel on the 1136-wide screen (at getX 60 within its
// holder).
struct Area {
    int left, top, right, bottom;
};
constexpr Area kFemalePanel = { screenX(76), screenY(100), screenX(212), screenY(232) };

class HireProgramTest : public DayEndFixture {
protected:
    static PngImage frameOf(const std::string& dir, int frame)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
        PngImage image;
        EXPECT_TRUE(readPng(dir + name, image)) << name;
        return image;
    }
    // The flat colours inside the area that are no grey (the panel's fill,
    // outline and captions are greys): each covers 30 pixels or more, so the
    // edges' blends do not count. A bare avatar shows its skin; each garment
    // zone, hair and face part adds its own tint.
    static size_t tintsIn(const PngImage& image, const Area& area)
    {
        std::map<uint32_t, int> pixels;
        for (int y = area.top; y < area.bottom && y < int(image.height); ++y)
            for (int x = area.left; x < area.right && x < int(image.width); ++x) {
                const uint8_t* p
                    = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
                if (std::max({ p[0], p[1], p[2] }) - std::min({ p[0], p[1], p[2] }) > 48)
                    ++pixels[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
            }
        return size_t(
            std::count_if(pixels.begin(), pixels.end(), [](const auto& each) { return each.second >= 30; }));
    }
    // Pixels of a layer's own mid grey (the art the tints act on), which
    // neither the panel's light fill nor the dark outlines are.
    static size_t layerGreyIn(const PngImage& image, const Area& area)
    {
        size_t grey = 0;
        for (int y = area.top; y < area.bottom && y < int(image.height); ++y)
            for (int x = area.left; x < area.right && x < int(image.width); ++x) {
                const uint8_t* p
                    = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
                const int high = std::max({ p[0], p[1], p[2] });
                grey += high - std::min({ p[0], p[1], p[2] }) <= 6 && high >= 0x78 && high <= 0x88;
            }
        return grey;
    }
    static std::string slotBytes(const std::string& data)
    {
        for (const auto& entry : fs::recursive_directory_iterator(data))
            if (entry.path().filename() == "zumpasdollopiatogo1.sol") {
                std::ifstream in(entry.path(), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }
        return {};
    }
    // A member of the saved record as the store writes it: its name, then a
    // text value or true.
    static std::string member(const std::string& key, const char* text = nullptr)
    {
        std::string bytes(1, char(key.size() << 1 | 1));
        bytes += key;
        if (!text)
            return bytes + '\x03';
        bytes += '\x06';
        bytes += char(std::string(text).size() << 1 | 1);
        return bytes + text;
    }
};

TEST_F(HireProgramTest, TheFemaleCandidateIsHiredAndSaved)
{
    // Slot 1 as the game writes it, on the day the waiter is due.
    ASSERT_EQ(inMovie([&] {
        newSlot();
        const Atom user = get(module(), "userData");
        put(user, "currentDay", num(5));
        call(user, "saveData", { kFalseAtom });
    }),
        "");
    const std::string dir = m_root + "/program";
    fs::create_directories(dir);
    // Day 5's first steps as a person plays them (content/play/day5.txt):
    // Play, slot 1, the panel's Start, then the hiring scene's information
    // panel and her panel.
    const PlayedInput day5 = PlayedInput::fromPlayFile("day5.txt", kFrames);
    ASSERT_NE(day5.script.find("\n225 tap " + std::to_string(screenX(240)) + " " + std::to_string(screenY(48))
                  + "\n245 tap " + std::to_string(screenX(144)) + " " + std::to_string(screenY(166)) + "\n"),
        std::string::npos)
        << day5.script;
    std::ofstream(dir + "/hire.txt") << day5.script;
    // Each run on its own copy of the slot, so that neither sees the other's saves.
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(m_root))
        if (entry.path().filename() != "program")
            saved.push_back(entry.path());
    for (const char* name : { "run" }) {
        fs::create_directories(m_root + "/" + name);
        for (const fs::path& each : saved)
            fs::copy(each, m_root + "/" + name + "/" + each.filename().string(), fs::copy_options::recursive);
    }
    const auto play = [&](const char* name, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + pngFrames({ { kFirstCompared, kFrames, kEvery } })
                + " --data " + m_root + "/" + name + " --game-log --input " + dir + "/hire.txt --out " + dir
                + "/" + name + "-frames" + extra);
    };
    const ProgramRun run = play("run", wholeBeside(dir + "/whole-frames", 0, kFirstCompared).c_str());
    ASSERT_EQ(run.status, 0) << run.output;

    // The unlock screen hands over to the hiring scene; her choice gives the
    // waiter her wardrobe and flags, and the unlock screen goes on to the hire.
    size_t at = 0;
    for (const char* line : { "]   Show the NEW HIRE screen before doing anything!\n",
             "]   Generate Inventory: tint_buttondown_dollopia:", "tint_zevivuskirt:C-O-K", "]   Saved.\n",
             "]   Set new clothing flags: zaro\n", "]   Unlocks: fadein,hire,fadeout\n" }) {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found + 1;
    }
    // Every layer the three candidates' outfits ask for is in the movie.
    for (const char* fault : { "Error adding clothing", "Error adding hair clip", "Error #" })
        EXPECT_EQ(run.output.find(fault), std::string::npos) << run.output;

    // The premade female stands dressed in her panel before the choice: her
    // figure without its body and shoes layers shows 6 tints.
    EXPECT_GE(tintsIn(frameOf(dir + "/run-frames", 240), kFemalePanel), 8u);
    // Her garment layers show their grey art: over her chest and at her
    // feet, the layers' mid grey covers a hundred pixels or more each.
    for (const Area& layers : { Area { screenX(120), screenY(155), screenX(139), screenY(179) },
             Area { screenX(117), screenY(208), screenX(142), screenY(220) } })
        EXPECT_GE(layerGreyIn(frameOf(dir + "/run-frames", 240), layers), 100u)
            << layers.left << "," << layers.top;
    // Painting only what changed shows what painting the whole stage shows,
    // from the scene's first frames through the fade to the unlock screen.
    for (int frame = kFirstCompared; frame <= kFrames; frame += kEvery) {
        const PngImage a = frameOf(dir + "/run-frames", frame), b = frameOf(dir + "/whole-frames", frame);
        ASSERT_EQ(a.width, b.width);
        EXPECT_EQ(a.pixels, b.pixels) << "frame " << frame;
    }

    // The slot holds her as the waiter.
    const std::string slot = slotBytes(m_root + "/run");
    ASSERT_FALSE(slot.empty());
    for (const std::string& bytes :
        { member("waiter", "zaro"), member("waitername", "Zevivu"), member("didcreatewaiter") })
        EXPECT_NE(slot.find(bytes), std::string::npos) << bytes;
}

} // namespace
} // namespace tvmplus::gametest::hireprogramtest
