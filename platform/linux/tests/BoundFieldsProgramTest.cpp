// Two input fields of an older-generation movie bound to one variable
// (movies/bound-fields.qmvd), played by the main program with scripted
// input: the second shows the variable the first's initial text created,
// and the text typed into the first shows in the second on the next frame.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::boundfieldsprogram {
namespace {

constexpr int32_t kFieldX = 20;
constexpr int32_t kFieldWidth = 160;
constexpr int32_t kFieldHeight = 30;
constexpr int32_t kFirstY = 20;
constexpr int32_t kSecondY = 100;

class BoundFieldsProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-bound-fields-test-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The dark pixels of a frame inside the field whose top is y.
    int darkPixelsInField(int frame, int32_t top)
    {
        const int dark = darkPixelsIn(m_dir + "/frames", frame, kFieldX, top, kFieldWidth, kFieldHeight);
        if (dark < 0)
            ADD_FAILURE() << "no frame " << frame;
        return dark;
    }

    std::string m_dir;
};

TEST_F(BoundFieldsProgramTest, TextTypedIntoOneFieldShowsInTheOther)
{
    std::ofstream(m_dir + "/input.txt") << "3 tap 100 35\n"
                                           "4 text cdef\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 7 --input " + m_dir + "/input.txt --out " + m_dir + "/frames " + VH_BOUND_FIELDS_MOVIE);
    ASSERT_EQ(run.status, 0) << run.output;

    // Before any input both show "ab": the second reads what the first's
    // initial text put into the variable.
    const int firstBefore = darkPixelsInField(2, kFirstY);
    const int secondBefore = darkPixelsInField(2, kSecondY);
    EXPECT_GT(firstBefore, 20);
    EXPECT_EQ(secondBefore, firstBefore);

    // After the typing both show "abcdef"; the first also shows its caret.
    const int firstAfter = darkPixelsInField(7, kFirstY);
    const int secondAfter = darkPixelsInField(7, kSecondY);
    EXPECT_GT(secondAfter, secondBefore + 40) << run.output;
    EXPECT_LE(std::abs(firstAfter - secondAfter), 2 * kFieldHeight) << "the same text, but for the caret";
}

} // namespace
} // namespace linuxhost::boundfieldsprogram
