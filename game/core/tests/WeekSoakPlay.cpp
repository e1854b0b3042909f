// game/core/tests/WeekSoakPlay.cpp: seven days played in one process, as
// `parlour --seed 1 --input week.txt` plays them: the heap some 300 frames
// after day 7's results saved is within a tenth of the heap at the same
// point of day 1 (what a day leaves behind that nothing frees would pile up
// over the week), and the process ends with no leak report (the sanitizer
// build's leak check at exit fails the test program).
#include "game/core/tests/DayEndFixture.h"
#include "game/core/tests/PlayedWeek.h"
#include "runtime/vm/core/Random.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated and not yet freed
// (its runtime's interface; the header ships with clang alone).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace tvmplus::gametest::playedweek {
namespace {

// The bytes the program holds allocated now.
size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// What the log told of the week so far: read as it comes and not kept,
// so that it does not weigh on the heap measured.
struct WeekLog {
    std::vector<std::string> errors;
    bool lastServed = false;
    int frame = 0;
    // Some 300 frames after each day's results saved, after its last
    // customer.
    std::vector<int> measureAt;

    static WeekLog& now()
    {
        static WeekLog log;
        return log;
    }
    static void read(std::string_view line)
    {
        WeekLog& log = now();
        if (line.ends_with('\n'))
            line.remove_suffix(1);
        if (line.find("Error") != std::string_view::npos)
            log.errors.emplace_back(line);
        if (line.find("No more customers! Time to end it!") != std::string_view::npos)
            log.lastServed = true;
        if (log.lastServed && line.ends_with("   Saved.")) {
            log.lastServed = false;
            log.measureAt.push_back(log.frame + 300);
        }
    }
};

class WeekSoakPlay : public DayEndFixture {
protected:
    // Math.random's sequence as `--seed 1` fixes it, before the game starts.
    WeekSoakPlay() { Random::setFixedSeed(1); }
    ~WeekSoakPlay() override { Random::clearFixedSeed(); }
};

TEST_F(WeekSoakPlay, SevenDaysInOneProcessKeepTheHeapOfTheFirst)
{
    WeekLog& log = WeekLog::now();
    log = WeekLog {};
    log.frame = 2; // the fixture's start ran two
    game::setTraceSink(&WeekLog::read);
    ASSERT_TRUE(m_session.loadInput(playFile("week.txt"))) << m_session.error();
    const int frames = framesOf("week.txt");
    std::vector<size_t> heap;
    // As a headless run that writes no frame: nothing is painted.
    m_session.setFrameUnread(true);
    for (; log.frame < frames && !m_session.ended(); ++log.frame) {
        m_session.runFrame();
        if (heap.size() < log.measureAt.size() && log.frame == log.measureAt[heap.size()]) {
            ASSERT_EQ(inMovie([&] { m_t->core()->gc()->collect(); }), "");
            heap.push_back(heapInUse());
        }
    }
    game::setTraceSink(nullptr);
    EXPECT_EQ(log.errors, std::vector<std::string> {});
    ASSERT_EQ(heap.size(), size_t(kDays)) << "days ended";
    std::string days;
    for (size_t bytes : heap)
        days += " " + std::to_string(bytes);
    RecordProperty("heap", days);
    EXPECT_LE(double(heap.back()), 1.1 * double(heap.front())) << "the heap after each day:" << days;
    EXPECT_GE(double(heap.back()), 0.9 * double(heap.front())) << "the heap after each day:" << days;
}

} // namespace
} // namespace tvmplus::gametest::playedweek
