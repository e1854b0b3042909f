// game/core/tests/PlayedDay.h: day 1 as the main program plays it from the
// title screen, for the end-to-end tests that play it: the taps of a new
// game on a chosen slot and the skips, then each of the day's two customers
// served in turn (the bubble tapped, a darid of regular dough with
// chocolate chips, the ball baked and plated, a strawberry darid and
// whipped cream, the ticket dropped on its holder).
#pragma once

#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <initializer_list>
#include <numbers>
#include <string>

namespace tvmplus::gametest::playedday {

// Screen pixels at 1136 x 640, where stage (x, y) is at (88 + 2x, 2y).
struct Step {
    int frame;
    const char* what;
    int x, y;
};

// The taps of the new game and the skips (as NewGameProgramTest and
// TutorialProgramTest time them); the slot's New is tapped on 115.
constexpr int kSlotTapFrame = 115;
constexpr Step kNewGame[] = {
    { 100, "tap", 568, 440 }, // Play
    { 125, "tap", 168, 500 }, // the premade male
    { 1029, "tap", 1068, 596 }, // the intro's Skip
    { 1210, "tap", 908, 100 }, // the tutorial's skip button, once the street has gone
    { 1220, "tap", 498, 344 }, // its yes_btn
};
// New on slot 1, 2 or 3 of the slot screen.
constexpr int kSlotX[] = { 192, 504, 816 };
constexpr int kSlotY = 312;

// One order from the counter to serving: the bubble tapped once the
// customer stands at the counter; then, from the frame the counter shows
// again after the order scene, the stations' presses.
enum class Kind { Tap, Drag, Turn };
struct Press {
    int after; // frames after the counter shows again
    Kind kind;
    int frames; // of a drag's moves or of the turn
    int fromX, fromY, toX, toY; // a turn: its circle's centre and radius
};
constexpr Press kOrder[] = {
    { 0, Kind::Tap, 0, 1096, 320, 0, 0 }, // the right arrow: the dough station
    { 20, Kind::Tap, 0, 650, 160, 0, 0 }, // the regular dough
    { 60, Kind::Drag, 75, 229, 308, 851, 308 }, // the scooper across the zoomed bin
    { 147, Kind::Tap, 0, 575, 365, 0, 0 }, // the chocolate chips
    { 170, Kind::Tap, 0, 1096, 320, 0, 0 }, // the right arrow: the bake station
    { 250, Kind::Drag, 10, 100, 482, 488, 230 }, // the ball from the track into an oven spot
    { 650, Kind::Drag, 10, 488, 240, 288, 440 }, // the cookie, baked, onto plate 0
    { 670, Kind::Tap, 0, 345, 590, 0, 0 }, // the plate's finish button: on to the build station
    { 810, Kind::Tap, 0, 145, 190, 0, 0 }, // the strawberry bin
    // the scooper turned once around the large bin's circle, two moves
    // past the full turn
    { 850, Kind::Turn, 75, 360, 341, 166, 0 },
    { 945, Kind::Drag, 10, 126, 232, 568, 240 }, // the darid from the waiting scooper over the cookie
    { 1030, Kind::Drag, 20, 568, 300, 648, 300 }, // whipped cream poured while the plate slides
    { 1090, Kind::Drag, 10, 1040, 300, 240, 400 }, // the ticket onto its holder: served
};
// Ivy, then Alberto, the day's lineup: when each bubble is tapped and when
// the counter shows again.
constexpr struct {
    int bubble, counter;
} kCustomers[] = { { 1510, 1710 }, { 3080, 3310 } };

// The whole day to the results counted up and the curtains closed.
constexpr int kDayFrames = 5250;

// The input file of the day on slot (1 to 3).
inline std::string inputFile(int slot)
{
    std::string script;
    char line[64];
    const auto add = [&](int frame, const char* what, int x, int y) {
        std::snprintf(line, sizeof line, "%d %s %d %d\n", frame, what, x, y);
        script += line;
    };
    add(kNewGame[0].frame, kNewGame[0].what, kNewGame[0].x, kNewGame[0].y);
    add(kSlotTapFrame, "tap", kSlotX[slot - 1], kSlotY);
    for (const Step& step : kNewGame)
        if (step.frame > kSlotTapFrame)
            add(step.frame, step.what, step.x, step.y);
    for (const auto& customer : kCustomers) {
        add(customer.bubble, "tap", 200, 350);
        for (const Press& p : kOrder) {
            const int frame = customer.counter + p.after;
            switch (p.kind) {
            case Kind::Tap:
                add(frame, "tap", p.fromX, p.fromY);
                break;
            case Kind::Drag:
                add(frame, "down", p.fromX, p.fromY);
                for (int i = 1; i <= p.frames; ++i)
                    add(frame + i, "move", p.fromX + (p.toX - p.fromX) * i / p.frames,
                        p.fromY + (p.toY - p.fromY) * i / p.frames);
                add(frame + p.frames + 1, "up", p.toX, p.toY);
                break;
            case Kind::Turn: {
                const int x = p.fromX, y = p.fromY, r = p.toX;
                add(frame, "down", x, y - r);
                for (int i = 1; i <= p.frames + 2; ++i) {
                    const double a = 2 * std::numbers::pi * i / p.frames;
                    add(frame + i, "move", int(std::lround(x + r * std::sin(a))),
                        int(std::lround(y - r * std::cos(a))));
                }
                add(frame + p.frames + 3, "up", x, y - r);
                break;
            }
            }
        }
    }
    return script;
}

// The day on slot played in dir (as day1.txt): "run" for frames and, beside
// it, "whole" painting the whole stage each frame for wholeFrames; each
// keeps its data folder under its name and writes every pngEvery-th frame
// into <name>-frames.
struct DayRuns {
    ProgramRun run, whole;
};
inline DayRuns playDay(const std::string& dir, int slot, int frames, int wholeFrames, int pngEvery)
{
    std::ofstream(dir + "/day1.txt") << inputFile(slot);
    const auto play = [&](const char* name, int count, const char* extra) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(count) + " --png-every " + std::to_string(pngEvery) + " --seed 1"
                + " --data " + dir + "/" + name + " --game-log --input " + dir + "/day1.txt --out " + dir
                + "/" + name + "-frames" + extra);
    };
    auto painted
        = std::async(std::launch::async, [&] { return play("whole", wholeFrames, " --repaint-whole"); });
    ProgramRun run = play("run", frames, "");
    return { std::move(run), painted.get() };
}

// Whether output holds each of lines, in their order.
inline ::testing::AssertionResult linesInOrder(
    const std::string& output, std::initializer_list<const char*> lines)
{
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = output.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "in order: " << line << "\n" << output;
        at = found;
    }
    return ::testing::AssertionSuccess();
}

// The slot's save file under the data folder (empty: none).
inline std::filesystem::path slotFile(const std::string& data, int slot)
{
    const std::string name = "zumpasdollopiatogo" + std::to_string(slot) + ".sol";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.path().filename() == name)
            return entry.path();
    return {};
}

// The pixels in which two frames of one size differ. Antialiased caption
// text over other captions differs by a few hundred pixels where
// overlapping dirty rectangles paint it twice (docs/waits.md), so a run is
// held to its whole repaint within a four-hundredth of the frame.
inline size_t differingPixels(const PngImage& a, const PngImage& b)
{
    size_t differing = 0;
    for (size_t p = 0; p + 2 < a.pixels.size() && p + 2 < b.pixels.size(); p += size_t(a.channels))
        differing += a.pixels[p] != b.pixels[p] || a.pixels[p + 1] != b.pixels[p + 1]
            || a.pixels[p + 2] != b.pixels[p + 2];
    return differing;
}
inline size_t wholeRepaintTolerance(const PngImage& frame)
{
    return size_t(frame.width) * size_t(frame.height) / 400;
}

} // namespace tvmplus::gametest::playedday
