// game/customers/tests/CustomerLinesTest.cpp: the customer manager's queue
// questions the stations ask: whether the day's customers are all gone (or
// all but one waiting) and whether the waiter is busy.
#include "game/core/tests/GameMovieTest.h"

namespace tvmplus::gametest {
namespace {

// Builds customer managers by hand and checks two answers they give from their queues:
// outOfCustomers and isWaiterInLine. Each test runs its script work inside inMovie and expects an
// empty string back. The queues are script Arrays made by line() and assigned straight to the
// manager's public fields, so no customer has to walk in or be served.
class CustomerLinesTest : public GameMovieTest {
protected:
    CustomerLinesTest()
        : GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    Atom newManager()
    {
        return game::construct(
            m_t, "verodIred.managers.CustomerManager", { game::get(m_t, m_main->toAtom(), "gameModule") });
    }
    // An Array of n customers, the first flagged as given.
    Atom line(int n, const char* flag = nullptr)
    {
        // With n of 0 the Array is empty and the flag goes unused. Customers without the flag are
        // bare Objects on which the property is never set.
        const Atom array = game::construct(m_t, "Array");
        for (int i = 0; i < n; ++i) {
            const Atom customer = game::construct(m_t, "Object");
            if (flag && i == 0)
                game::set(m_t, customer, flag, kTrueAtom);
            game::call(m_t, array, "push", { customer });
        }
        return array;
    }
};

TEST_F(CustomerLinesTest, OutOfCustomersOnceEveryoneHasComeAndGone)
{
    const struct {
        const char* name;
        int lineup, spawned, wait, leave, order, diningWait, diningOrder;
        // The expected answers to outOfCustomers(true) and outOfCustomers(false), in that order.
        // The second tolerates one waiting customer, counted over both wait lines together: wait 1
        // alone gives true, wait 1 plus diningWait 1 gives false. Anyone leaving, ordering or
        // still to come makes both false.
        bool allGone, atMostOneWaiting;
    } cases[] = {
        { "nobody due", 0, 0, 0, 0, 0, 0, 0, true, true },
        { "one still to come", 2, 1, 0, 0, 0, 0, 0, false, false },
        { "one waiting", 2, 2, 1, 0, 0, 0, 0, false, true },
        { "two waiting", 2, 2, 2, 0, 0, 0, 0, false, false },
        { "one waiting in the dining room", 2, 2, 0, 0, 0, 1, 0, false, true },
        { "one waiting each side", 2, 2, 1, 0, 0, 1, 0, false, false },
        { "one leaving", 2, 2, 0, 1, 0, 0, 0, false, false },
        { "one ordering", 2, 2, 0, 0, 1, 0, 0, false, false },
        { "one held in the dining queue", 2, 2, 0, 0, 0, 0, 1, false, false },
    };
    ASSERT_EQ(inMovie([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // A new manager for each row, so no queue carries over from the row before.
            const Atom manager = newManager();
            game::set(m_t, manager, "customerLineup", line(c.lineup));
            game::set(m_t, manager, "totalCustomers", game::number(m_t, c.spawned));
            game::set(m_t, manager, "waitline", line(c.wait));
            game::set(m_t, manager, "leaveline", line(c.leave));
            game::set(m_t, manager, "orderline", line(c.order));
            game::set(m_t, manager, "dining_wait_line", line(c.diningWait));
            game::set(m_t, manager, "dining_order_line", line(c.diningOrder));
            // Comparing with kTrueAtom turns the answer into a bool, so any other result counts as
            // false.
            EXPECT_EQ(game::call(m_t, manager, "outOfCustomers", { kTrueAtom }) == kTrueAtom, c.allGone);
            EXPECT_EQ(
                game::call(m_t, manager, "outOfCustomers", { kFalseAtom }) == kTrueAtom, c.atMostOneWaiting);
        }
    }),
        "");
}

TEST_F(CustomerLinesTest, TheWaiterIsBusyWhileAPhoneOrderOrTheWaiterStandsInLine)
{
    ASSERT_EQ(inMovie([&] {
        const Atom manager = newManager();
        EXPECT_EQ(game::call(m_t, manager, "isWaiterInLine"), kFalseAtom);
        // Two unflagged customers: a filled order line alone does not make the waiter busy.
        game::set(m_t, manager, "orderline", line(2));
        EXPECT_EQ(game::call(m_t, manager, "isWaiterInLine"), kFalseAtom);
        game::set(m_t, manager, "leaveline", line(1, "isPhoneOrder"));
        EXPECT_EQ(game::call(m_t, manager, "isWaiterInLine"), kTrueAtom);
        // Emptied first, so that the next true can come only from the flag in the order line.
        game::set(m_t, manager, "leaveline", line(0));
        game::set(m_t, manager, "orderline", line(1, "isWaiter"));
        EXPECT_EQ(game::call(m_t, manager, "isWaiterInLine"), kTrueAtom);
        // The wait line does not count.
        game::set(m_t, manager, "orderline", line(0));
        game::set(m_t, manager, "waitline", line(1, "isWaiter"));
        EXPECT_EQ(game::call(m_t, manager, "isWaiterInLine"), kFalseAtom);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
