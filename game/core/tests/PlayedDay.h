// game/core/tests/PlayedDay.h: day 1 as the main program plays it from the
// title screen, for the end-to-end tests that play it: the taps of a new
// game on a chosen slot and the skips, then each of the day's two customers
// served in turn (the bubble tapped, a darid of regular dough with
// chocolate chips, the ball baked and plated, a strawberry darid and
// whipped cream, the ticket dropped on its holder).
#pragma once

#include "game/core/tests/PlayedInput.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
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

// Ivy, then Alberto, the day's lineup: when each bubble is tapped and when
// the counter shows again.
constexpr struct {
    int bubble, counter;
} kCustomers[] = { { 1510, 1710 }, { 3080, 3310 } };

// The whole day to the results counted up and the curtains closed.
constexpr int kDayFrames = 5250;

// Each order from the counter to serving, earlier by shift frames: the
// bubble tapped once the customer stands at the counter, then, from the
// frame the counter shows again after the order scene, the stations'
// presses.
inline void serveTheDay(PlayedInput& in, int shift = 0)
{
    for (const auto& customer : kCustomers) {
        in.tap(customer.bubble - shift, 200, 350);
        const int s = customer.counter - shift;
        in.orderToDarid(s);
        in.drag(s + 1030, 20, 568, 300, 648, 300); // whipped cream poured while the plate slides
        in.drag(s + 1090, 10, 1040, 300, 240, 400); // the ticket onto its holder: served
    }
}

// The day on slot 1 played in dir from its input file (content/play/day1.txt,
// the file a person plays) as "run", its data folder under that name, the
// frames in written written into run-frames and, of those, the frames in
// wholeFrames painted whole beside it into whole-frames; extra is added to
// its arguments.
struct DayRuns {
    ProgramRun run;
};
inline std::string dayInput()
{
    return std::string(VH_PLAY_DIR) + "/day1.txt";
}
inline DayRuns playDay(const std::string& dir, int frames, FrameSpan written,
    std::initializer_list<FrameSpan> wholeFrames, const std::string& extra = "")
{
    const auto play = [&](const char* name, int count, const std::string& more) {
        return runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(count) + pngFrames({ written }) + " --seed 1" + " --data " + dir
                + "/" + name + " --game-log --input " + dayInput() + " --out " + dir + "/" + name + "-frames"
                + more);
    };
    return { play("run", frames, extra + wholeBeside(dir + "/whole-frames", wholeFrames)) };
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

// The pixels in which two frames of one size differ; a run is held to its
// whole repaint byte for byte.
inline size_t differingPixels(const PngImage& a, const PngImage& b)
{
    size_t differing = 0;
    for (size_t p = 0; p + 2 < a.pixels.size() && p + 2 < b.pixels.size(); p += size_t(a.channels))
        differing += a.pixels[p] != b.pixels[p] || a.pixels[p + 1] != b.pixels[p + 1]
            || a.pixels[p + 2] != b.pixels[p + 2];
    return differing;
}

} // namespace tvmplus::gametest::playedday
