// The file references end to end: the main program plays the file
// references movie over a user data folder of the test's own. Its script
// writes five bytes to the application's storage directory and loads them
// back through File.load (the file under $XDG_DATA_HOME holds them), the
// https download shows the device's alert once and leaves the reference
// free, the ftp one raises 2039, and browse ends in "cancel". The loaded
// File's size passes its read check, and its browseForOpen gets the
// device's "ioError" 3230.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(FileReferencesProgramTest, LoadsWhatItWroteAlertsOnDownloadAndBrowsesToCancel)
{
    const std::string home
        = std::filesystem::temp_directory_path().string() + "/vh-filerefs-" + std::to_string(getpid());
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    // Headless, each frame waits for the load's thread to hand its next
    // chunk over, so four frames see the whole load.
    const ProgramRun run = runProgramAt(
        VH_PARLOUR, std::string("--frames 4 --out ") + home + "/frames " + VH_FILE_REFERENCES_MOVIE, home);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ftp error 2039\nbrowse true\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("loaded 5 5041524c21\nsize 5\nbrowseForOpen ioError 3230\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("browse cancel\n"), std::string::npos) << run.output;
    EXPECT_EQ(count(run.output, "Download Error: File downloads not supported."), 1u) << run.output;
    std::string saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().filename() == "scoops.bin") {
            std::ifstream in(entry.path(), std::ios::binary);
            saved.assign(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_EQ(saved, std::string("PARL!"));
    std::filesystem::remove_all(home);
}

} // namespace
