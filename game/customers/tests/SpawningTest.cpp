// game/customers/tests/SpawningTest.cpp: when the day's customers come: the
// first at the start of the shift, the second early once the order line is
// empty, the rest by the spacing and the cookie padding, at once into an
// empty shop, the last of a long day sooner, day 2's closer only into an
// empty shop, and no last customer while a dining customer is held.
#include "game/customers/tests/FlowFixture.h"

namespace tvmplus::gametest {
namespace {

// Drives the customer manager by hand: each test opens a day, sets up the lineup and manager
// fields it needs, then calls the spawning methods directly and reads back totalCustomers, the
// timings or the log. Time passes only as setTimer moves it, so a limit can be tested on the exact
// frame and one frame before. Script calls run inside the function handed to inMovie, whose result
// each test compares at the end. Tests that run several cases open the day again for each one,
// then overwrite the fields that matter to it.
class SpawningTest : public FlowFixture {
protected:
    SpawningTest()
        : FlowFixture(GameStart::kOncePerSuite)
    {
    }
    // Counts the cookies in the order data the game itself returns for this customer type, so
    // expected timings follow from the real order.
    double cookiesOf(double type)
    {
        return numberOf(get(ask("getCustomerOrderData", { num(type), num(-1) }), "cookies"), "length");
    }
};

TEST_F(SpawningTest, TheFirstComesAtTheStartAndTheSecondOnceTheFirstHasOrdered)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        openDay(3);
        setLineup({ 10, 8, 12, 14 });
        setTimer(100);
        call(manager(), "startSpawningCustomers");
        EXPECT_EQ(numberOf(manager(), "totalCustomers"), 1);
        EXPECT_EQ(numberOf(manager(), "lastSpawnTime"), 100);
        EXPECT_EQ(numberOf(manager(), "spawnTiming"), 1800);
        const double cookies = cookiesOf(10);
        // One cookie leaves the wait at 600 frames, two make it 780 and three 960.
        const double early = 600 + (cookies == 2 ? 180 : cookies == 3 ? 360 : 0);
        EXPECT_EQ(numberOf(manager(), "firstSpawnTiming"), early);
        // The first still at the counter: the second waits for the spacing.
        setTimer(100 + early);
        call(manager(), "updateManager");
        EXPECT_EQ(numberOf(manager(), "totalCustomers"), 1);
        call(inLine("orderline", 0), "moveToLeaveLine");
        // The timer steps back one frame now that the order line is empty: this shows that the
        // early time still has to be reached, and the next step that reaching it is enough.
        setTimer(100 + early - 1);
        call(manager(), "updateManager");
        EXPECT_EQ(numberOf(manager(), "totalCustomers"), 1);
        setTimer(100 + early);
        call(manager(), "updateManager");
        EXPECT_EQ(numberOf(manager(), "totalCustomers"), 2);
        EXPECT_EQ(logged("Quicker Second Customer!"), 1);
    }),
        "");
}

TEST_F(SpawningTest, SpawnRulesOfALaterFrame)
{
    // day, lineup length, spawned, frames since the last spawn, padding,
    // whether the shop (order/wait/leave) and the dining queue hold someone.
    const struct {
        // Elapsed frames are measured against 1800 plus the padding, so a padding of 600 holds at
        // 2399 and spawns at 2400. The rows for the last of seven and the last of six share 1200
        // frames, which leaves the lineup length to decide.
        const char* name;
        double day, length, spawned, elapsed, padding;
        bool busy, diningHeld, spawns;
    } cases[] = {
        { "spacing not reached", 3, 5, 2, 1799, 0, true, false, false },
        { "spacing reached", 3, 5, 2, 1800, 0, true, false, true },
        { "padding of two cookies", 3, 5, 2, 2399, 600, true, false, false },
        { "padding reached", 3, 5, 2, 2400, 600, true, false, true },
        { "empty shop spawns at once", 3, 5, 2, 1, 0, false, false, true },
        { "last of seven after 1200", 3, 7, 6, 1200, 0, true, false, true },
        { "last of six waits for the spacing", 3, 6, 5, 1200, 0, true, false, false },
        { "everyone has come", 3, 5, 5, 5000, 0, false, false, false },
        { "day 2's last waits for an empty shop", 2, 5, 4, 9000, 0, true, false, false },
        { "day 2's last into an empty shop", 2, 5, 4, 1, 0, false, false, true },
        { "no last while a diner is held", 3, 5, 4, 1800, 0, true, true, false },
        { "a diner held does not hold the others", 3, 5, 3, 1800, 0, true, true, true },
    };
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            openDay(c.day);
            put(manager(), "didSkipTraining", kTrueAtom);
            std::vector<double> types;
            // Types run up from 10 without repeats; a length of 7 gives 10 to 16.
            for (double i = 0; i < c.length; ++i)
                types.push_back(10 + i);
            put(manager(), "customerLineup", game::numbers(m_t, types)->toAtom());
            put(manager(), "diningLineup", objects({}));
            put(manager(), "diningBuddies", objects({}));
            put(manager(), "totalCustomers", num(c.spawned));
            put(manager(), "spawnTiming", num(1800));
            put(manager(), "spawnExtraPadding", num(c.padding));
            // A nonzero last spawn time makes the difference count, not the timer alone: 1799
            // elapsed frames put the timer at 2799.
            put(manager(), "lastSpawnTime", num(1000));
            if (c.busy)
                put(manager(), "waitline", objects({ someone() }));
            if (c.diningHeld)
                put(manager(), "dining_order_line", objects({ someone() }));
            setTimer(1000 + c.elapsed);
            call(manager(), "updateManager");
            // An exact count also catches a frame that spawns more than one customer.
            EXPECT_EQ(numberOf(manager(), "totalCustomers"), c.spawned + (c.spawns ? 1 : 0));
        }
    }),
        "");
}

TEST_F(SpawningTest, CookiesDelayTheSecondAndPadTheSpacing)
{
    // Alberto's seal decides how many cookies he orders.
    const struct {
        double seal, cookies, firstSpawnTiming, padding;
    } cases[] = { { 0, 1, 600, 0 }, { 1, 2, 780, 600 }, { 2, 3, 960, 1200 } };
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.seal);
            setRecord("customerSeals", 0, { { 8, c.seal } });
            // A wrong count here leaves the lambda at once, so later rows don't run; the timings
            // below would mean nothing without the expected cookies.
            ASSERT_EQ(cookiesOf(8), c.cookies);
            openDay(3);
            setLineup({ 8, 9 });
            // The 77 is a leftover that must be replaced: in the one-cookie row the padding has to
            // come back as 0, which an untouched field would not show.
            put(manager(), "spawnExtraPadding", num(77));
            call(manager(), "startSpawningCustomers");
            EXPECT_EQ(numberOf(manager(), "firstSpawnTiming"), c.firstSpawnTiming);
            EXPECT_EQ(numberOf(manager(), "spawnExtraPadding"), c.padding);
            EXPECT_FALSE(truth(station(), "shouldCloseSign"));
            // Spawning directly skips the timing checks in updateManager. With a lineup of two,
            // this second customer is also the last.
            call(manager(), "spawnCustomer");
            EXPECT_TRUE(truth(station(), "shouldCloseSign")) << "the last spawn closes the door";
        }
    }),
        "");
}

TEST_F(SpawningTest, AnEmptyLineupIsDecidedWhenSpawningStarts)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        openDay(3);
        // No lineup is set before spawning starts, so the manager has to make one itself; at this
        // rank it holds four customers, and the first still comes in the same call.
        setRank(0);
        call(manager(), "startSpawningCustomers");
        EXPECT_EQ(logged("ERROR - the lineup was never set up!  Do that now."), 1);
        EXPECT_EQ(lengthOf(line("customerLineup")), 4u);
        EXPECT_EQ(numberOf(manager(), "totalCustomers"), 1);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
