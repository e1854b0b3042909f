// platform/linux/tests/RepaintFramesTest.cpp
//
// Every movie the host's frame tests play, played twice as the main
// program plays it: once painting only the dirty rectangles, once with the
// whole stage repainted each frame. A rectangle a change forgot to mark
// shows as a pixel the two runs disagree on. Then what the timeline's own
// movies show: a square removed, a sprite that loops re-placing its
// square, bitmaps placed by tag 85 and by PlaceObject3's image flag, and
// the records a looping bitmap placement leaves behind.
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// Named: the host's tests compile in batches, and its neighbours name the
// same colours.
namespace repaintframes {
namespace {

struct PlayedFrames {
    std::vector<std::vector<uint32_t>> frames;
    int32_t width = 0;
};

PlayedFrames play(const std::string& movie, int32_t frames, bool whole)
{
    PlayedFrames run;
    HostSession session;
    session.setWholeRepaint(whole);
    EXPECT_TRUE(session.open(movie, nullptr)) << session.error();
    if (!session.player())
        return run;
    for (int32_t i = 0; i < frames; ++i) {
        session.runFrame();
        run.frames.push_back(session.layer().presentedImage());
    }
    run.width = session.layer().presentedWidth();
    return run;
}

uint32_t rgbAt(const PlayedFrames& run, size_t frame, int32_t x, int32_t y)
{
    return run.frames[frame][size_t(y) * size_t(run.width) + size_t(x)] & 0xFFFFFF;
}

struct Movie {
    const char* name;
    const char* path;
    int32_t frames;
};

// The two-frames movie (MovieFramesTest compares its second frame with a
// full redraw itself) and the drawing movie stay out: after a process has
// played them, the leak check at exit crashes under ctest reading the GL
// driver's thread storage (as it does for MovieFramesTest and
// MovieFramesDirectTest run in one process), though every frame agrees.
const Movie kMovies[] = {
    { "removals", VH_REMOVALS_MOVIE, 8 },
    { "timeline bitmaps", VH_TIMELINE_BITMAPS_MOVIE, 6 },
    { "caption over a line", VH_CAPTION_OVER_LINE_MOVIE, 4 },
    { "rewind", VH_REWIND_MOVIE, 6 },
    { "cached surfaces", VH_CACHED_SURFACES_MOVIE, 3 },
    { "edit text", VH_EDIT_TEXT_MOVIE, 3 },
    { "shapes", VH_GPU_SHAPES_MOVIE, 3 },
    { "grids", VH_GPU_GRIDS_MOVIE, 3 },
    { "static text", VH_GPU_TEXT_MOVIE, 3 },
    { "fields", VH_GPU_FIELDS_MOVIE, 3 },
    { "fills", VH_GPU_FILLS_MOVIE, 3 },
    { "strokes", VH_GPU_STROKES_MOVIE, 3 },
    { "script bitmaps", VH_GPU_BITMAPS_MOVIE, 3 },
    { "script field", VH_FIELD_MOVIE, 3 },
    { "script-made field", VH_MADE_FIELD_MOVIE, 3 },
    { "loaded image", VH_LOADER_MOVIE, 8 },
    { "device fonts", VH_DEVICE_FONTS_MOVIE, 4 },
};

TEST(RepaintFramesTest, EveryFrameEqualsTheSameFrameRepaintedWhole)
{
    for (const Movie& movie : kMovies) {
        SCOPED_TRACE(movie.name);
        const PlayedFrames dirty = play(movie.path, movie.frames, false);
        const PlayedFrames whole = play(movie.path, movie.frames, true);
        ASSERT_EQ(dirty.frames.size(), whole.frames.size());
        for (size_t i = 0; i < dirty.frames.size(); ++i) {
            ASSERT_FALSE(dirty.frames[i].empty());
            ASSERT_EQ(dirty.frames[i].size(), whole.frames[i].size());
            if (dirty.frames[i] == whole.frames[i])
                continue;
            // Where the two disagree, for the failure's message.
            int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, count = 0;
            for (size_t at = 0; at < dirty.frames[i].size(); ++at)
                if (dirty.frames[i][at] != whole.frames[i][at]) {
                    const int32_t x = int32_t(at % size_t(dirty.width)),
                                  y = int32_t(at / size_t(dirty.width));
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    ++count;
                }
            ADD_FAILURE() << "frame " << i + 1 << " differs in " << count << " pixels within (" << left
                          << ", " << top << ")-(" << right << ", " << bottom << "), " << std::hex
                          << dirty.frames[i][size_t(top) * size_t(dirty.width) + size_t(left)] << " for "
                          << whole.frames[i][size_t(top) * size_t(dirty.width) + size_t(left)] << std::dec;
        }
    }
}

// The render data every node built, freed between two frames, is built
// again by the next paint: each frame after equals the run that kept it.
TEST(RepaintFramesTest, FreedRenderCachesAreBuiltAgainByTheNextPaint)
{
    for (const Movie& movie : { kMovies[0], kMovies[6], kMovies[8] }) {
        SCOPED_TRACE(movie.name);
        const PlayedFrames kept = play(movie.path, movie.frames, true);
        HostSession session;
        session.setWholeRepaint(true);
        ASSERT_TRUE(session.open(movie.path, nullptr)) << session.error();
        for (int32_t i = 0; i < movie.frames; ++i) {
            session.runFrame();
            ASSERT_EQ(session.layer().presentedImage(), kept.frames[size_t(i)]) << "frame " << i + 1;
            DisplayList* list = session.player()->mainDisplayList();
            auto nodesWithData = [&] {
                int32_t count = 0;
                std::vector<SObject*> pending { list->top() };
                while (!pending.empty()) {
                    SObject* node = pending.back();
                    pending.pop_back();
                    count += node->edges || node->colors;
                    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
                        pending.push_back(child);
                }
                return count;
            };
            EXPECT_GT(nodesWithData(), 0) << "frame " << i + 1 << " built render data";
            list->freeRenderCaches();
            EXPECT_EQ(nodesWithData(), 0) << "frame " << i + 1;
        }
    }
}

constexpr uint32_t kBackground = 0x336699;
constexpr uint32_t kOrange = 0xFF8800;
constexpr uint32_t kGreen = 0x00AA00;
constexpr uint32_t kPurple = 0x8822CC;

TEST(RepaintFramesTest, RemovedAndReplacedInstancesLeaveNothingBehind)
{
    const PlayedFrames run = play(VH_REMOVALS_MOVIE, 7, false);
    ASSERT_EQ(run.frames.size(), 7u);
    // Frame 1: the orange square at (10, 10), the sprite's square at
    // (10, 80); frame 2 removes the orange one and the sprite moves its
    // square 40 pixels on; frame 3 places the orange one again at
    // (100, 40), and the sprite is back at its first frame. Frame 4 is the
    // movie's first again: the re-placed square goes.
    const struct {
        size_t frame;
        int32_t x, y;
        uint32_t rgb;
    } probes[] = {
        { 0, 15, 15, kOrange },
        { 0, 15, 85, kPurple },
        { 0, 55, 85, kBackground },
        { 1, 15, 15, kBackground },
        { 1, 15, 85, kBackground },
        { 1, 55, 85, kPurple },
        { 1, 155, 15, kGreen },
        { 2, 105, 45, kOrange },
        { 2, 15, 85, kPurple },
        { 2, 55, 85, kBackground },
        { 3, 15, 15, kOrange },
        { 3, 105, 45, kBackground },
        { 3, 155, 15, kGreen },
        { 4, 15, 15, kBackground },
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << "frame " << p.frame + 1 << " at " << p.x << "," << p.y);
        EXPECT_EQ(rgbAt(run, p.frame, p.x, p.y), p.rgb);
    }
}

TEST(RepaintFramesTest, AScriptsRemovalAndRewindLeaveOnlyFrameOnesSquare)
{
    const PlayedFrames run = play(VH_REWIND_MOVIE, 5, false);
    ASSERT_EQ(run.frames.size(), 5u);
    const int32_t xs[] = { 15, 65, 115 };
    // Squares at (10, 10), (60, 10) and (110, 10) by frame; (10, 80) on
    // frame 4 before the rewind.
    const struct {
        size_t frame;
        bool shown[3];
    } rows[] = {
        { 0, { true, false, false } },
        { 1, { true, true, false } },
        { 2, { false, true, true } },
        { 3, { true, false, false } },
        { 4, { true, false, false } },
    };
    for (const auto& row : rows)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << row.frame + 1 << " square " << i + 1);
            EXPECT_EQ(rgbAt(run, row.frame, xs[i], 15), row.shown[i] ? kOrange : kBackground);
        }
    EXPECT_EQ(rgbAt(run, 3, 15, 85), kBackground);
}

TEST(RepaintFramesTest, TimelineBitmapsDrawAndTheirPrivateCopiesGoWithTheirNodes)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_TIMELINE_BITMAPS_MOVIE, nullptr)) << session.error();
    session.runFrame();
    const auto rgb = [&](int32_t x, int32_t y) {
        return session.layer()
                   .presentedImage()[size_t(y) * size_t(session.layer().presentedWidth()) + size_t(x)]
            & 0xFFFFFF;
    };
    // Tag 85 at the corner, one pixel a pixel.
    EXPECT_EQ(rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(rgb(3, 0), 0x00FF00u);
    EXPECT_EQ(rgb(0, 3), 0x0000FFu);
    EXPECT_EQ(rgb(3, 3), 0xFFFF00u);
    EXPECT_EQ(rgb(5, 5), kBackground);
    // The image flag's bitmap, five times the size at (60, 20).
    EXPECT_EQ(rgb(61, 21), 0xFF0000u);
    EXPECT_EQ(rgb(78, 21), 0x00FF00u);
    EXPECT_EQ(rgb(61, 38), 0x0000FFu);
    EXPECT_EQ(rgb(78, 38), 0xFFFF00u);
    EXPECT_EQ(rgb(81, 41), kBackground);
    // The sprite's bitmap, four times the size at (20, 80), on its first
    // frame only.
    EXPECT_EQ(rgb(21, 81), 0xFF0000u);
    session.runFrame();
    EXPECT_EQ(rgb(21, 81), kBackground);
    // A hundred times round the sprite's loop: each bitmap it placed went
    // with its node.
    ScriptPlayer* movie = session.player()->rootMovie();
    ASSERT_NE(movie, nullptr);
    session.runFrame();
    const size_t records = movie->recordCount();
    for (int32_t i = 0; i < 200; ++i)
        session.runFrame();
    EXPECT_EQ(movie->recordCount(), records);
    EXPECT_EQ(rgb(21, 81), 0xFF0000u);
}

} // namespace
} // namespace repaintframes
