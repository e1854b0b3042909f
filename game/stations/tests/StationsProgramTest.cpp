// game/stations/tests/StationsProgramTest.cpp: the day's stations as the
// main program plays them. The game writes slot 1 on day 2 (chocolate
// syrup and cherries unlocked, the first bake booster and oven alarm
// bought); `parlour --data D --game-log --seed 1 --input day2.txt` taps
// Play, the slot and Start, takes the orders of the first two customers at
// the counter, swaps the hanging ticket with the ticket button, then makes
// the first order through every station and serves it. One run is played
// (and one painted whole beside it); each test reads what it shows.
#include "game/core/tests/DayEndFixture.h"
#include "game/progress/tests/SlotRuns.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvmplus::stationstest::program {

namespace fs = std::filesystem;

constexpr int kPngEvery = 10;

// What a run's input does, in screen pixels at 1136 x 640 (stage (x, y) is
// at (88 + 2x, 2y)), or in stage units where a step says "stage".
struct Input {
    std::string script;
    void add(int frame, const char* what, int x, int y, const char* space = "")
    {
        char line[80];
        std::snprintf(line, sizeof line, "%d %s %d %d%s\n", frame, what, x, y, space);
        script += line;
    }
    void tap(int frame, int x, int y, const char* space = "") { add(frame, "tap", x, y, space); }
    // Down, even moves over frames, a rest of still frames, up.
    void drag(int frame, int frames, int fromX, int fromY, int toX, int toY, int rest = 0)
    {
        add(frame, "down", fromX, fromY);
        for (int i = 1; i <= frames; ++i)
            add(frame + i, "move", fromX + (toX - fromX) * i / frames, fromY + (toY - fromY) * i / frames);
        for (int i = 1; i <= rest; ++i)
            add(frame + frames + i, "move", toX, toY);
        add(frame + frames + rest + 1, "up", toX, toY);
    }
    // Once around the circle at (x, y) of radius r from its top, clockwise,
    // two moves past the full turn.
    void turn(int frame, int frames, int x, int y, int r)
    {
        add(frame, "down", x, y - r);
        for (int i = 1; i <= frames + 2; ++i) {
            const double a = 2 * std::numbers::pi * i / frames;
            add(frame + i, "move", int(std::lround(x + r * std::sin(a))),
                int(std::lround(y - r * std::cos(a))));
        }
        add(frame + frames + 3, "up", x, y - r);
    }
};

// The counter: each customer's bubble tapped once it stands there; the
// take-order scene hands back to the counter some 220 frames later.
constexpr int kFirstBubble = 520;
constexpr int kSecondBubble = 1160;
constexpr int kTicketLeft = 1420;
// The stations, for the hanging ticket (the first, after the swap).
constexpr int kStations = 1450;
constexpr int kFrames = 1560;

std::string inputFile()
{
    Input in;
    in.tap(100, 568, 440); // Play
    in.tap(115, 192, 312); // slot 1
    in.tap(170, 1240, 600); // Start, right of the screen's edge in the stand-in panel
    in.tap(kFirstBubble, 200, 350);
    in.tap(kSecondBubble, 200, 350);
    in.tap(kTicketLeft, -60, 20, " stage"); // ticket_left_btn, left of the screen's edge
    return in.script;
}

// One run of the day and the same run painted whole each frame.
struct Runs {
    std::string dir;
    ProgramRun run, whole;
    std::string frames() const { return dir + "/run-frames"; }
    std::string wholeFrames() const { return dir + "/whole-frames"; }
};

class StationsProgramTest : public tvmplus::gametest::DayEndFixture {
protected:
    static void TearDownTestSuite()
    {
        if (s_runs)
            fs::remove_all(s_runs->dir);
        delete s_runs;
        s_runs = nullptr;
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
                "--frames " + std::to_string(kFrames) + " --png-every " + std::to_string(kPngEvery)
                    + " --seed 1 --game-log --input " + made->dir + "/day2.txt --out " + made->dir + "/"
                    + name + "-frames" + extra);
        };
        auto whole = std::async(std::launch::async, [&] { return play("whole", " --repaint-whole"); });
        made->run = play("run", "");
        made->whole = whole.get();
        s_runs = made;
        return *s_runs;
    }
    // The log's lines from `from` on, in order.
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
        PngImage image;
        if (!readPng(framePath(dir, frame), image))
            return pixels;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                pixels.push_back(rgbAt(image, column, row));
        return pixels;
    }
    // Painting only what changed shows what painting the whole stage shows,
    // over frames first..last.
    void expectPaintedAsWhole(int first, int last)
    {
        const Runs& r = runs();
        ASSERT_EQ(r.whole.status, 0) << r.whole.output;
        for (int frame = first; frame <= last; frame += kPngEvery) {
            PngImage a, b;
            ASSERT_TRUE(readPng(framePath(r.frames(), frame), a)) << frame;
            ASSERT_TRUE(readPng(framePath(r.wholeFrames(), frame), b)) << frame;
            ASSERT_EQ(a.pixels.size(), b.pixels.size());
            // Antialiased captions that overlapping dirty rectangles paint
            // twice differ by a few levels (docs/waits.md).
            int off = 0;
            for (size_t i = 0; i < a.pixels.size(); ++i)
                off += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 16;
            EXPECT_LT(off, 200) << "frame " << frame;
        }
    }

    static Runs* s_runs;
};

Runs* StationsProgramTest::s_runs = nullptr;

// The counter: the lobby, the bubble over the customer at the head of the
// line, then, with both orders taken, the second ticket on the hanger and
// the first on the rail, swapped by the left ticket button.
TEST_F(StationsProgramTest, TheCounterTakesTwoOrdersAndTheTicketButtonSwapsTheHangingTicket)
{
    const Runs& r = runs();
    ASSERT_EQ(r.run.status, 0) << r.run.output;
    EXPECT_EQ(r.run.output.find("Error #"), std::string::npos) << r.run.output;
    expectInOrder(r.run.output,
        { "START OF DAY 2", "]   Trigger Transition: order --> takeOrder\n",
            "]   Trigger Transition: takeOrder --> order\n", "]   Trigger Transition: order --> takeOrder\n",
            "]   Trigger Transition: takeOrder --> order\n", "]   Show Context Training: ticketbuttons\n",
            "[[CHECK FOR CONTEXTUAL TRAINING -- from ticket swap = true]]",
            "]   Remove Context Training: null\n" });
    const std::string frames = r.frames();
    // The lobby's wall, and the bubble over the first customer's feet.
    EXPECT_EQ(rgbAt(frames, 500, 300, 100), 0xE0C8E8u);
    EXPECT_EQ(rgbAt(frames, 500, 200, 330), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(frames, 500, 260, 420), 0x615C57u);
    EXPECT_EQ(rgbAt(frames, 340, 260, 420), 0xF0E0D0u); // nobody there yet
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
    expectPaintedAsWhole(340, kStations);
}

} // namespace tvmplus::stationstest::program
