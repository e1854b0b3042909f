// game/customers/tests/GalleryRuns.h: what the gallery's end-to-end tests
// share: a `parlour` run on its own copy of the test's slot, its frames, and
// a pixel of a frame by stage point (the 480 x 320 stage shown at scale 2
// from x 88 on the 1136 x 640 screen).
#pragma once

#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace tvmplus::gametest::galleryruns {

struct ParlourRun {
    ProgramRun program;
    std::string frames;
};

// dir/slot copied to dir/name, played with dir/gallery.txt for frames
// frames, a PNG every every frames.
inline ParlourRun play(
    const std::string& dir, const std::string& name, int frames, int every, const std::string& extra)
{
    std::filesystem::copy(dir + "/slot", dir + "/" + name, std::filesystem::copy_options::recursive);
    ParlourRun run;
    run.frames = dir + "/" + name + "-frames";
    run.program = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(frames) + " --png-every " + std::to_string(every) + " --data " + dir
            + "/" + name + " --game-log --input " + dir + "/gallery.txt --out " + run.frames + " " + extra);
    return run;
}

inline PngImage frameOf(const ParlourRun& run, int frame)
{
    PngImage image;
    EXPECT_TRUE(readPng(framePath(run.frames, frame), image)) << frame;
    return image;
}

// 0 for a frame that was not read.
inline uint32_t stageRgbAt(const PngImage& image, double x, double y)
{
    if (image.pixels.empty())
        return 0;
    return rgbAt(image, int32_t(88 + 2 * x), int32_t(2 * y));
}

} // namespace tvmplus::gametest::galleryruns
