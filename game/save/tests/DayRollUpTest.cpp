// game/save/tests/DayRollUpTest.cpp: the day's counters and averages, the
// totals, the ribbon and coupon periods, and the roll-up at the end of a
// day, saved and loaded again by a second run.
#include "game/save/tests/SaveRecordHelpers.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// POSIX leaves this declaration to the program. It must stand outside the namespaces, or it would
// name a different variable.
extern char** environ;

namespace savetest {
namespace {

using DayRollUpTest = RecordTest;

// The roll-up test expects each of these to be 0 after a save. A new day counter is covered once
// it is added here.
constexpr const char* kDayCounters[]
    = { "todayWaitScore", "todayGrillScore", "todayBuildScore", "todayDoughScore", "todayScore", "todayTips",
          "todayTickets", "todayNaturalTickets", "todayCustomers", "todayMeterTopping" };

TEST_F(DayRollUpTest, CountersAveragesAndTotals)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // A day without customers averages 0.
        for (const char* average : { "getTodayWaitingAverage", "getTodayGrillAverage", "getTodayBuildAverage",
                 "getTodayDoughAverage", "getTodayTotalAverage" })
            EXPECT_EQ(askNumber(t, user, average), 0) << average;
        // No customers means nothing to divide by; the answer must be 0, not NaN.
        EXPECT_EQ(askNumber(t, user, "getCurrentPercentQuality", { num(t, 0) }), 0);

        // Without its seventh argument an order earns no ticket.
        ask(t, user, "addToDailyScore",
            { num(t, 90), num(t, 80), num(t, 70), num(t, 61), num(t, 150), num(t, 325) });
        ask(t, user, "addToDailyScore",
            { num(t, 100), num(t, 60), num(t, 75), num(t, 100), num(t, 50), num(t, 100), num(t, 1) });
        ask(t, user, "earnExtraDailyTicket", { num(t, 2), kTrueAtom });
        ask(t, user, "earnExtraDailyTicket");
        // The orders bring 0 + 1 tickets and the extras 2 + 1, the call without arguments counting
        // as one. The 2 earned with true stay out of the natural count, which leaves 1 + 1.
        EXPECT_EQ(numberOf(t, user, "todayTickets"), 4);
        EXPECT_EQ(numberOf(t, user, "todayNaturalTickets"), 2);
        const double customer = 20;
        ArrayObject* unlocked = listOf(game::get(t, user, "customersUnlocked"));
        // The customer must start locked, or the later check that entering unlocks them would
        // prove nothing.
        ASSERT_EQ(t->core()->atomToNumber(unlocked->getUintProperty(uint32_t(customer))), 0);
        // Each entry counts, even for the same customer, so the averages below divide by 3
        // although there were two orders.
        ask(t, user, "addToCustomersToday", { num(t, customer) });
        ask(t, user, "addToCustomersToday", { num(t, customer) });
        ask(t, user, "addToCustomersToday", { num(t, customer) });
        // Waiting is 190 / 3, cut down to 63. The total averages the four parts after cutting: (63
        // + 46 + 48 + 53) / 4 = 52.5 gives 52, where the uncut sum 636 / 12 would give 53.
        EXPECT_EQ(askNumber(t, user, "getTodayWaitingAverage"), 63);
        EXPECT_EQ(askNumber(t, user, "getTodayGrillAverage"), 46);
        EXPECT_EQ(askNumber(t, user, "getTodayBuildAverage"), 48);
        EXPECT_EQ(askNumber(t, user, "getTodayDoughAverage"), 53);
        EXPECT_EQ(askNumber(t, user, "getTodayTotalAverage"), 52);
        // The caller gives the number of customers here: 636 points over 2 customers and 4 parts
        // make 79.5, answered as 79.
        EXPECT_EQ(askNumber(t, user, "getCurrentPercentQuality", { num(t, 2) }), 79);
        EXPECT_EQ(askNumber(t, user, "getTodayTotalScore"), 200);
        setNumber(t, user, "totalScore", 1000);
        EXPECT_EQ(askNumber(t, user, "getTotalPoints"), 1000);
        // True adds today's 200 points to the stored total; without it the total stands as of the
        // last save.
        EXPECT_EQ(askNumber(t, user, "getTotalPoints", { kTrueAtom }), 1200);
        setNumber(t, user, "totalTips", 123456);
        // Tips are counted in cents: 325 + 100 = 425 prints as $4.25, and 123456 + 425 = 123881
        // prints as $1,238.81.
        EXPECT_EQ(askNumber(t, user, "getTipsToday"), 425);
        EXPECT_EQ(textOf(t, ask(t, user, "getTipsToday", { kTrueAtom })), "$4.25");
        EXPECT_EQ(textOf(t, ask(t, user, "getTipsTotal", { kTrueAtom, kTrueAtom })), "$1,238.81");
        EXPECT_EQ(askNumber(t, user, "getTipsTotal"), 123456);

        // Entering unlocks the customer; one never served takes today as
        // its first visit, also over a first day recorded before.
        EXPECT_EQ(t->core()->atomToNumber(unlocked->getUintProperty(uint32_t(customer))), 1);
        ArrayObject* first = listOf(game::get(t, user, "customerFirstVisit"));
        setNumber(t, user, "currentDay", 6);
        first->setUintProperty(uint32_t(customer), num(t, 3));
        ask(t, user, "addToCustomersToday", { num(t, customer) });
        EXPECT_EQ(t->core()->atomToNumber(first->getUintProperty(uint32_t(customer))), 6);
        // Recording a visit is what fixes the first day. After it, entering on day 7 leaves day 6
        // in place, and the visit count is 1 because entering does not raise it.
        ask(t, user, "recordCustomerVisit", { num(t, customer) });
        setNumber(t, user, "currentDay", 7);
        ask(t, user, "addToCustomersToday", { num(t, customer) });
        EXPECT_EQ(t->core()->atomToNumber(first->getUintProperty(uint32_t(customer))), 6);
        EXPECT_EQ(
            t->core()->atomToNumber(listOf(game::get(t, user, "customerVisits"))->getUintProperty(20)), 1);

        // The sum is held at 0, not its parts: -3 with 2 from today gives 0, not 2. Using tickets
        // stops the stored number at 0, so 3 less 5 leaves 0 and today's 2 still count.
        const struct {
            double stored, today, used, total, withToday;
        } tickets[] = { { -3, 0, 0, 0, 0 }, { -3, 2, 0, 0, 0 }, { 3, 2, 5, 0, 2 }, { 4, 1, 1, 3, 4 } };
        for (const auto& k : tickets) {
            setNumber(t, user, "totalTickets", k.stored);
            setNumber(t, user, "todayTickets", k.today);
            // Rows with 0 used make no call, so a negative stored number reaches the getter just
            // as it was set.
            if (k.used)
                ask(t, user, "useTicket", { num(t, k.used) });
            EXPECT_EQ(askNumber(t, user, "getTicketsTotal"), k.total) << k.stored;
            EXPECT_EQ(askNumber(t, user, "getTicketsTotal", { kTrueAtom }), k.withToday) << k.stored;
        }
    }),
        "");
}

TEST_F(DayRollUpTest, RibbonAndCouponPeriods)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        EXPECT_FALSE(holds(t, user, "hasRibbon"));
        setNumber(t, user, "currentDay", 10);
        ask(t, user, "earnBlueRibbon");
        EXPECT_EQ(numberOf(t, user, "lastRibbon"), 10);
        // A ribbon earned on day 10 holds for that day and the three after it, and is gone on day
        // 14.
        for (double day = 10; day <= 14; ++day) {
            setNumber(t, user, "currentDay", day);
            EXPECT_EQ(holds(t, user, "hasRibbon"), day <= 13) << day;
        }
        // saveScores moves to the next day before the coupon is judged. Arriving at day 12, the
        // coupon's own day, keeps it; arriving at day 13 clears the customer to -1.
        setNumber(t, user, "currentDay", 11);
        setNumber(t, user, "couponCustomer", 5);
        setNumber(t, user, "couponDay", 12);
        ask(t, user, "saveScores");
        EXPECT_EQ(numberOf(t, user, "couponCustomer"), 5);
        EXPECT_EQ(numberOf(t, user, "currentDay"), 12);
        ask(t, user, "saveScores");
        EXPECT_EQ(numberOf(t, user, "couponCustomer"), -1);
        EXPECT_EQ(numberOf(t, user, "currentDay"), 13);
    }),
        "");
}

TEST_F(DayRollUpTest, TheRollUpRanksUpOnceAndSavesTheDay)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // The lobby ages with the day: a placed piece (the wallpaper and
        // flooring in use too) keeps its freshness over its first day.
        setNumber(t, user, "totalTips", 7500);
        // The 7500 tips pay for the poster exactly, so the 450 expected after the save are the
        // day's tips alone.
        ASSERT_TRUE(holds(t, user, "purchaseFurniture", { str(t, "poster_window"), kTrueAtom }));
        ASSERT_TRUE(holds(t, user, "placeFurniInLobby", { str(t, "poster_window"), num(t, 0), num(t, 0) }));
        ask(t, user, "addToDailyScore",
            { num(t, 90), num(t, 80), num(t, 70), num(t, 60), num(t, 300), num(t, 450), num(t, 2) });
        ask(t, user, "addToCustomersToday", { num(t, 3) });
        // No order in this test fills this counter, so it is set by hand; otherwise finding 0
        // after the save would not show a reset.
        game::set(t, user, "todayMeterTopping", num(t, 4));
        // 300 points meet the limit of 300 exactly, and that is enough to rise. The save answers
        // with the rank after the day.
        EXPECT_EQ(askNumber(t, user, "saveScores"), 2);
        EXPECT_EQ(numberOf(t, user, "myRank"), 2);
        EXPECT_EQ(numberOf(t, user, "lastRankLimit"), 300);
        EXPECT_EQ(numberOf(t, user, "currentDay"), 2);
        EXPECT_EQ(numberOf(t, user, "totalScore"), 300);
        EXPECT_EQ(numberOf(t, user, "totalTips"), 450);
        // Money earned grows by the day's tips and not by the 7500 written straight into the
        // total.
        EXPECT_EQ(numberOf(t, user, "totalMoneyEarned"), 450);
        EXPECT_EQ(numberOf(t, user, "totalTickets"), 2);
        EXPECT_EQ(numberOf(t, user, "totalTicketsEarned"), 2);
        for (const char* counter : kDayCounters)
            EXPECT_EQ(numberOf(t, user, counter), 0) << counter;
        EXPECT_EQ(cells(t, game::get(t, user, "furniInventory")),
            "wall1,0,1,1,1,floor1,0,1,1,1,poster_window,0,1,1,1");
        // Reads the slot's own data under its shorter field names, to show that the new values
        // were stored and not just held by the record.
        const Atom saved = slotData(t, user);
        EXPECT_EQ(numberOf(t, saved, "day"), 2);
        EXPECT_EQ(numberOf(t, saved, "score"), 300);
        EXPECT_EQ(numberOf(t, saved, "tips"), 450);
        EXPECT_EQ(numberOf(t, saved, "tickets"), 2);
    }),
        "");
    // The next run continues the slot where the day left it.
    startGame();
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        ask(t, user, "loadData", { num(t, 1) });
        EXPECT_EQ(numberOf(t, user, "currentDay"), 2);
        EXPECT_EQ(numberOf(t, user, "myRank"), 2);
        EXPECT_EQ(numberOf(t, user, "totalScore"), 300);
        EXPECT_EQ(numberOf(t, user, "totalTips"), 450);
        EXPECT_EQ(numberOf(t, user, "totalTickets"), 2);
        EXPECT_EQ(cells(t, game::get(t, user, "furniInventory")),
            "wall1,0,1,1,1,floor1,0,1,1,1,poster_window,0,1,1,1");
        // 800 points reach past rank 3's 750, yet a day raises one rank.
        setNumber(t, user, "todayScore", 500);
        // 300 + 500 = 800 lifts rank 2 to 3. The save after it adds no points and stays at 3.
        EXPECT_EQ(askNumber(t, user, "saveScores"), 3);
        setNumber(t, user, "todayScore", 0);
        EXPECT_EQ(askNumber(t, user, "saveScores"), 3);
        // From rank 1, one day's 800 points pass both 300 and 750, yet the save answers 2 and
        // keeps 300 as the last limit reached.
        setNumber(t, user, "totalScore", 0);
        setNumber(t, user, "myRank", 1);
        setNumber(t, user, "todayScore", 800);
        EXPECT_EQ(askNumber(t, user, "saveScores"), 2);
        EXPECT_EQ(numberOf(t, user, "lastRankLimit"), 300);
    }),
        "");
}

// What the killed runs below play: day after day of 10 points, 5 cents and
// a ticket on slot 1 of the folder given, each day's end printed once its
// save returned. Run only as their child.
constexpr const char* kKillFolder = "VH_SAVE_KILL_FOLDER";

// The DISABLED_ prefix keeps GoogleTest from running this in an ordinary run; KilledRun passes the
// flag that lets it through.
TEST_F(DayRollUpTest, DISABLED_PlaysDaysUntilKilled)
{
    const char* folder = std::getenv(kKillFolder);
    ASSERT_NE(folder, nullptr);
    // The session is dropped before its own folder is deleted, and m_dir is changed before
    // startGame, so that the new session opens the parent's folder.
    m_session.reset();
    std::filesystem::remove_all(m_dir);
    m_dir = folder;
    startGame();
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        ask(t, user, "loadData", { num(t, 1) });
        for (int day = 0; day < 5000; ++day) {
            ask(t, user, "addToDailyScore",
                { num(t, 0), num(t, 0), num(t, 0), num(t, 0), num(t, 10), num(t, 5), num(t, 1) });
            ask(t, user, "saveScores");
            // The line is printed after saveScores has returned, so a day the parent reads is
            // already saved. The leading newline puts it at the start of a line whatever was
            // printed before.
            std::printf("\nday %g\n", numberOf(t, user, "currentDay"));
            // Standard output is a pipe here and is buffered in blocks; without the flush the
            // parent would wait for lines that sit in the child.
            std::fflush(stdout);
        }
    }),
        "");
    // Left as a kill leaves it: no clean-up of the parent's folder.
    _exit(0);
}

// Owns one child process and the reading end of its output pipe, from the constructor's spawn to
// the destructor's kill.
class KilledRun {
public:
    KilledRun(const std::string& folder)
    {
        char exe[4096] = {};
        // readlink writes no ending zero; the cleared buffer and the byte held back supply it.
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        EXPECT_GT(n, 0);
        int pipeEnds[2];
        EXPECT_EQ(pipe(pipeEnds), 0);
        m_out = pipeEnds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child: its standard output becomes the pipe's writing end, and
        // the reading end, which belongs to the parent, is closed.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.push_back(std::string(kKillFolder) + "=" + folder);
        std::vector<char*> envp;
        // Pointers are taken after the last string is added, since a growing vector moves its
        // strings and would leave earlier pointers dangling. The list must end in a null pointer.
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=DayRollUpTest.DISABLED_PlaysDaysUntilKilled";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = { exe, filter.data(), disabled.data(), nullptr };
        EXPECT_EQ(posix_spawn(&m_pid, exe, &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its writing end, or read would not report the end of the
        // output when the child dies.
        close(pipeEnds[1]);
    }
    ~KilledRun()
    {
        // SIGKILL cannot be caught, so the child stops wherever it is. Waiting for it makes sure
        // it is gone before the next session opens the folder.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        close(m_out);
    }
    // The day of the last save the run finished, once it finished `saves`
    // of them; 0 when it stopped first or took over a minute.
    double waitForSaves(int saves)
    {
        std::string seen;
        double day = 0;
        while (saves > 0) {
            pollfd ready = { m_out, POLLIN, 0 };
            // The 60000 milliseconds start afresh at each poll, so they limit the silence between
            // two pieces of output.
            if (poll(&ready, 1, 60000) <= 0)
                return 0;
            char buffer[512];
            const ssize_t got = read(m_out, buffer, sizeof buffer);
            if (got <= 0)
                return 0;
            seen.append(buffer, size_t(got));
            // A read can end in the middle of a line, so parsing waits for the newline and keeps
            // the rest: "day 1" followed by "2" and a newline gives 12, not 1.
            for (size_t end; (end = seen.find('\n')) != std::string::npos; seen.erase(0, end + 1))
                if (seen.compare(0, 4, "day ") == 0) {
                    day = std::stod(seen.substr(4, end - 4));
                    // One read may bring more lines than were asked for, taking this below 0; the
                    // loop still ends, and the newest day is returned.
                    --saves;
                }
        }
        return day;
    }

private:
    pid_t m_pid = 0;
    int m_out = -1;
};

// A run killed at any moment of the day's end leaves the slot as the new
// game or as a day saved whole, never behind a save that had returned.
TEST_F(DayRollUpTest, ARunKilledDuringTheDaysEndLeavesTheSlotWhole)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) { newSlot(t, user); }), "");
    // The parent lets go of the slot before a child opens the same folder, here and at the end of
    // each round.
    m_session.reset();
    double lastSaved = 1;
    // The delays are microseconds after the second save was seen, so the kills fall at different
    // points of the days that follow. Each round continues from the slot the last kill left.
    for (const useconds_t delay : { 0u, 1500u, 4000u, 9000u, 17000u }) {
        {
            // The inner block sets the order: its end kills and reaps the child after the delay,
            // before startGame reads the slot.
            KilledRun run(m_dir);
            const double day = run.waitForSaves(2);
            ASSERT_GT(day, 0) << "the run stopped before it saved";
            lastSaved = day;
            usleep(delay);
        }
        startGame();
        ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
            ASSERT_FALSE(atomIsNull(ask(t, user, "loadLabelsForSlot", { num(t, 1) })));
            ask(t, user, "loadData", { num(t, 1) });
            const double day = numberOf(t, user, "currentDay");
            // The child may have finished further saves after the line that was read, so a later
            // day is fine but an earlier one means a lost save.
            EXPECT_GE(day, lastSaved) << delay;
            // Day 1 starts with nothing and each day adds 10 points, 5 cents and a ticket, so day
            // 12 must show 110, 55 and 11. A slot mixing two days' values would break one of these
            // equations.
            EXPECT_EQ(numberOf(t, user, "totalScore"), 10 * (day - 1)) << delay;
            EXPECT_EQ(numberOf(t, user, "totalTips"), 5 * (day - 1)) << delay;
            EXPECT_EQ(numberOf(t, user, "totalTickets"), day - 1) << delay;
        }),
            "");
        m_session.reset();
    }
}

} // namespace
} // namespace savetest
