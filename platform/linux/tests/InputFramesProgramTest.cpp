// The main program's runs under scripted input whose own tests read what
// their frames show (two bound fields typed into, a field scrolled by the
// keyboard, the window's pointer and text reaching a movie, a classic field
// edited through the soft keyboard), played again with each frame also
// painted whole beside the run: every frame is that whole repaint, so
// nothing the input changed is left half painted.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::inputframesprogram {
namespace {

TEST(InputFramesProgramTest, ScriptedInputRunsPaintEachFrameAsItsWholeRepaint)
{
    const struct {
        const char* name;
        const char* movie;
        int frames;
        int before; // a frame before the input changes anything shown
        const char* input;
    } cases[] = {
        { "bound fields", VH_BOUND_FIELDS_MOVIE, 7, 2, "3 tap 100 35\n4 text cdef\n" },
        { "scrolled field", VH_SCROLL_FIELD_MOVIE, 12, 2,
            "2 tap 60 25\n3 key down\n4 key down\n5 key down\n6 key down\n7 key up\n8 text l\n9 key down\n" },
        { "window input", VH_CONNECT_MOVIE, 14, 1,
            "2 hover 60 60\n3 hover 130 100\n4 down 10 130\n5 move 50 130\n6 up 50 130\n7 hover 60 60\n"
            "8 tap 140 110\n9 tap 60 30\n10 text hello\n" },
        { "soft keyboard", VH_FIELD_ENTRY_MOVIE, 10, 4, "5 text Vidur Vediru\n8 key Return\n" },
    };
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-input-frames-" + std::to_string(getpid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/input.txt") << c.input;
        const ProgramRun run = runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(c.frames) + wholeBeside(dir + "/whole") + " --input " + dir
                + "/input.txt --out " + dir + "/frames " + c.movie);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(
            readAll(framePath(dir + "/frames", c.before)), readAll(framePath(dir + "/frames", c.frames)))
            << "the input changed what the last frame shows";
        EXPECT_EQ(framesDifferingFromWhole(dir + "/frames", dir + "/whole", c.frames), "");
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::inputframesprogram
