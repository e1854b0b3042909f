// The clipboard end to end: the main program plays the clipboard movie
// (HostClipboard, tests/script/HostScript.decl) under scripted input. A tap
// copies "Pâte" to the general clipboard; the paste key's "paste" event
// reads it into the clip's field, which the frames then show. The movie
// is application content, which the read rule lets read the general
// clipboard at any time, so a read two frames later gets the text too
// (other content meets SecurityError 2179 there: ClipboardTest). Every
// frame is also its whole repaint. On its first frame the movie also
// checks file promise lists and a promise's wrapper.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::clipboardprogram {
namespace {

TEST(ClipboardProgramTest, ATapCopiesAndThePasteKeyPastesIntoTheField)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-clipboard-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/input.txt") << "2 tap 140 110\n4 key paste\n";
    const int frames = 8;
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(frames) + wholeBeside(dir + "/whole") + " --input " + dir
            + "/input.txt --out " + dir + "/frames " + VH_CLIPBOARD_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;
    // The first frame's file-promise checks: the first bad element stops
    // the list; a path climbs nowhere, not even through a name's two dots;
    // only an asynchronous promise's source must dispatch events.
    EXPECT_NE(
        run.output.find("path null Invalid relativePath\n"
                        "path ../up Invalid relativePath\n"
                        "path a..b Invalid relativePath\n"
                        "path a/b passes\n"
                        "a text first Data for file promise list format must be an array of IFilePromises\n"
                        "open sync passes\n"
                        "open async Error #1034: "),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("copied P\xC3\xA2te true\n"
                              "pasted P\xC3\xA2te\n"
                              "later read P\xC3\xA2te\n"),
        std::string::npos)
        << run.output;
    // The field's text shows from the paste on, and only then.
    EXPECT_EQ(darkPixelsIn(dir + "/frames", 3, 20, 40, 160, 30), 0);
    EXPECT_GT(darkPixelsIn(dir + "/frames", frames, 20, 40, 160, 30), 20);
    EXPECT_EQ(framesDifferingFromWhole(dir + "/frames", dir + "/whole", frames), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::clipboardprogram
