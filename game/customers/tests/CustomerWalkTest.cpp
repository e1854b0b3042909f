// game/customers/tests/CustomerWalkTest.cpp: a customer's way through the
// shop: walking in and stopping on its place, still while paused, phone
// orders taking no place, moving from the leave line to the wait line when
// served early, the phone order's wait from the first ring, a new outfit,
// the bringer's envelope, and the removal of served customers.
#include "game/customers/tests/FlowFixture.h"

namespace tvmplus::gametest {
namespace {

class CustomerWalkTest : public FlowFixture {
protected:
    // A day with these customers, the first of them come.
    void startDay(std::initializer_list<double> types)
    {
        everyoneMet();
        openDay(3);
        setLineup(types);
        setTimer(10);
        call(manager(), "startSpawningCustomers");
    }
    Atom clipOf(Atom customer) { return get(customer, "clip"); }
    double xOf(Atom customer) { return numberOf(clipOf(customer), "x"); }
    Atom addPhoneOrder(double type)
    {
        call(manager(), "addCustomer", { num(type), kTrueAtom, num(-1) });
        return inLine("orderline", lengthOf(line("orderline")) - 1);
    }
    std::string lineOf(Atom customer) { return textOf(get(customer, "currentLine")); }
};

TEST_F(CustomerWalkTest, CustomersWalkInAndStopOnTheirPlaces)
{
    ASSERT_EQ(inMovie([&] {
        startDay({ 10, 8, 12 });
        const Atom ivy = inLine("orderline", 0);
        EXPECT_EQ(numberOf(ivy, "customerType"), 10);
        EXPECT_EQ(xOf(ivy), 600) << "the day's first starts nearer";
        EXPECT_EQ(numberOf(ivy, "targetX"), 136);
        walk(ivy, 1);
        EXPECT_EQ(xOf(ivy), 596);
        // Paused: nobody moves.
        put(module(), "isPaused", kTrueAtom);
        walk(ivy, 5);
        EXPECT_EQ(xOf(ivy), 596);
        put(module(), "isPaused", kFalseAtom);
        walk(ivy, 200);
        EXPECT_EQ(xOf(ivy), 136);
        EXPECT_FALSE(truth(ivy, "isWalking"));
        EXPECT_EQ(textOf(get(clipOf(ivy), "currentLabel")), "stand");
        // The next comes from beyond the edge; a phone order takes no place
        // and walks fast, stopping exactly on its target.
        call(manager(), "spawnCustomer");
        const Atom alberto = inLine("orderline", 1);
        EXPECT_EQ(xOf(alberto), 725);
        EXPECT_EQ(numberOf(alberto, "targetX"), 136 + 57);
        const Atom phone = addPhoneOrder(12);
        EXPECT_EQ(numberOf(phone, "walkSpeed"), 50);
        EXPECT_EQ(numberOf(phone, "targetX"), 136 + 2 * 57);
        walk(phone, 11);
        EXPECT_EQ(xOf(phone), 136 + 2 * 57);
        EXPECT_FALSE(truth(phone, "isWalking"));
        EXPECT_EQ(numberOf(call(manager(), "getHowManyAhead", { str("order"), num(999) })), 2);
        EXPECT_EQ(numberOf(call(manager(), "getHowManyAhead", { str("order"), num(1) })), 1);
        EXPECT_EQ(numberOf(call(manager(), "getHowManyAhead", { str("lobby"), num(999) })), 0);
    }),
        "");
}

TEST_F(CustomerWalkTest, AServedCustomerLeavesOnlyItsOwnPlace)
{
    ASSERT_EQ(inMovie([&] {
        startDay({ 10, 8 });
        call(manager(), "spawnCustomer");
        const Atom ivy = inLine("orderline", 0);
        const Atom alberto = inLine("orderline", 1);
        call(ivy, "moveToLeaveLine");
        EXPECT_EQ(lineOf(ivy), "leaveline");
        EXPECT_EQ(inLine("orderline", 0), alberto);
        EXPECT_EQ(numberOf(alberto, "targetX"), 136) << "moved up";
        call(alberto, "moveToLeaveLine");
        // Alberto's order is served first, while both still walk away.
        EXPECT_EQ(call(manager(), "getWaitingCustomer", { num(8) }), alberto);
        EXPECT_EQ(lineOf(alberto), "waitline");
        EXPECT_EQ(numbers(line("leaveline")).size(), 1u);
        EXPECT_EQ(inLine("leaveline", 0), ivy) << "Ivy is still leaving";
        EXPECT_EQ(inLine("waitline", 0), alberto);
        EXPECT_EQ(call(manager(), "getWaitingCustomer", { num(8) }), alberto) << "found waiting";
        EXPECT_TRUE(atomIsNull(call(manager(), "getWaitingCustomer", { num(99) })));
        // Ivy's walk to the right ends in the wait line, behind Alberto.
        walk(ivy, 200);
        EXPECT_EQ(lineOf(ivy), "waitline");
        EXPECT_EQ(lengthOf(line("leaveline")), 0u);
        EXPECT_EQ(numberOf(ivy, "targetX"), 148 + 57);
        // Served: gone, and the line moves up (Alberto holds nothing in the
        // starter month).
        EXPECT_EQ(numberOf(get(clipOf(alberto), "handextra"), "numChildren"), 0);
        call(manager(), "deleteCustomer", { alberto });
        EXPECT_EQ(inLine("waitline", 0), ivy);
        EXPECT_EQ(numberOf(ivy, "targetX"), 148);
        EXPECT_TRUE(atomIsNull(get(alberto, "clip")));
        call(manager(), "deleteCustomer", { alberto });
        EXPECT_EQ(logged("Couldn't find this customer in either the waitline OR the dining_wait_line: "), 1);
        call(manager(), "deleteCustomer", { ivy });
        EXPECT_EQ(call(manager(), "outOfCustomers", { kTrueAtom }), kTrueAtom);
    }),
        "");
}

TEST_F(CustomerWalkTest, PhoneOrdersWaitForTheWaiterAndCountFromTheFirstRing)
{
    ASSERT_EQ(inMovie([&] {
        startDay({ 10 });
        put(user(), "didCreateWaiter", kTrueAtom);
        const Atom first = addPhoneOrder(12);
        // The waiter is busy with the first: the second is parked.
        call(manager(), "addCustomer", { num(14), kTrueAtom, num(-1) });
        const Atom parked = inLine("dining_order_line", 0);
        EXPECT_EQ(lineOf(parked), "dining_order_line");
        put(first, "timeEntered", num(50));
        put(first, "timePhoneStartedRinging", num(80));
        call(first, "moveToDiningTakeOrder");
        EXPECT_EQ(numberOf(first, "timeEntered"), 80);
        put(first, "timePhoneStartedRinging", num(20));
        call(first, "moveToDiningTakeOrder");
        EXPECT_EQ(numberOf(first, "timeEntered"), 80);
        // Its order taken, it goes to the dining room and the parked one
        // comes in.
        call(first, "moveToLeaveLine");
        walk(first, 20);
        EXPECT_EQ(lineOf(first), "dining_wait_line");
        EXPECT_EQ(lineOf(parked), "orderline");
        EXPECT_EQ(lengthOf(line("dining_order_line")), 0u);
        EXPECT_EQ(call(manager(), "getWaitingCustomer", { num(12) }), first);
    }),
        "");
}

TEST_F(CustomerWalkTest, ANewOutfitRedressesThatCustomerInItsPose)
{
    ASSERT_EQ(inMovie([&] {
        startDay({ 10 });
        const Atom ivy = inLine("orderline", 0);
        call(ivy, "playAnimation", { str("stand2_3") });
        const Atom api = get(moduleField("apiHelper"), "api");
        const auto announce = [&](double type) {
            call(api, "dispatchEvent",
                { game::construct(m_t, "verodIred.events.ValueEvent",
                    { str("eventOutfit"), kFalseAtom, kFalseAtom, num(type) }) });
        };
        announce(8);
        EXPECT_EQ(logged("Your outfit changed!"), 0);
        announce(10);
        EXPECT_EQ(logged("Your outfit changed!"), 1);
        EXPECT_EQ(textOf(get(clipOf(ivy), "currentLabel")), "stand2_3");
        EXPECT_GT(numberOf(get(clipOf(ivy), "body"), "numChildren"), 0);
        // Removed, it no longer listens.
        call(manager(), "destroy");
        announce(10);
        EXPECT_EQ(logged("Your outfit changed!"), 1);
    }),
        "");
}

TEST_F(CustomerWalkTest, InAugustTheBringerHoldsTheEnvelopeAndNoGlove)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        double august = -1;
        for (double rank = 0; rank < 120 && august < 0; ++rank) {
            setRank(rank);
            if (numberOf(call(user(), "getMonth")) == 8)
                august = rank;
        }
        ASSERT_GE(august, 0);
        int gloved = 0;
        for (int run = 0; run < 12; ++run) {
            openDay(3);
            setLineup({ 10, 8 });
            put(manager(), "customerBringingSpecial", num(10));
            call(manager(), "startSpawningCustomers");
            call(manager(), "spawnCustomer");
            const Atom bringer = inLine("orderline", 0);
            EXPECT_FALSE(truth(bringer, "wearingGlove"));
            EXPECT_FALSE(truth(bringer, "wearingFoamFinger"));
            EXPECT_TRUE(truth(bringer, "hasHandExtra"));
            EXPECT_EQ(numberOf(get(clipOf(bringer), "handextra"), "numChildren"), 1);
            const Atom other = inLine("orderline", 1);
            gloved += truth(other, "wearingGlove") || truth(other, "wearingFoamFinger");
            call(manager(), "destroy");
        }
        EXPECT_GT(gloved, 0) << "four in five of the others wear one";
        EXPECT_EQ(logged("Error with hand extra"), 0);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
