// net/p2p/base/tests/P2PListTest.cpp: handles and their reuse, the node
// array's growth, invalid handles, moves and rotation, and the two variants'
// ownership and weights.
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PAdoptingList.h"
#include "net/p2p/base/P2PWeightedList.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <string>
#include <vector>

namespace p2p {
namespace {

class P2PListTest : public P2PFixture { };

// The list holds bare pointers, so each item is the address of its own letter: distinct, valid for
// the whole run and readable back as a name.
char kItems[] = "ABCDEFGHIJ";

// The letter is used as an index unchecked, so it must lie between 'A' and 'J'.
void* item(char name)
{
    return &kItems[name - 'A'];
}

// Handle 0 is the ring's sentinel: asking for what follows it gives the first item, and the walk
// ends on coming back to it. The test for h > 0 also stops at -1, the answer for an invalid
// handle.
std::string namesOf(const P2PList& list)
{
    std::string names;
    for (int32_t h = list.nextHandle(0); h > 0; h = list.nextHandle(h))
        names += *static_cast<char*>(list.itemAt(h));
    return names;
}

TEST_F(P2PListTest, HandlesStartAtTwoAndTheArrayGrowsToSixteen)
{
    P2PList list;
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.nextHandle(0), 0);
    EXPECT_EQ(list.firstItem(), nullptr);
    EXPECT_EQ(list.append(item('A')), 2);
    EXPECT_EQ(list.append(item('B')), 3);
    // Handles 2 and 3 are the last two of four nodes, so the third append needs handle 4 and
    // forces the first growth.
    EXPECT_EQ(list.capacity(), 4);
    EXPECT_EQ(list.append(item('C')), 4);
    EXPECT_EQ(list.capacity(), 16);
    // Each growth reserves half again plus two.
    std::vector<int32_t> capacities;
    // With integer halves the steps are 16 + 8 + 2 = 26, 26 + 13 + 2 = 41, 41 + 20 + 2 = 63 and 63
    // + 31 + 2 = 96. The last is reached because 63 items and the two reserved nodes need 65.
    for (int i = 0; i < 60; ++i) {
        list.append(item('D'));
        if (capacities.empty() || capacities.back() != list.capacity())
            capacities.push_back(list.capacity());
    }
    EXPECT_EQ(capacities, std::vector<int32_t>({ 16, 26, 41, 63, 96 }));
    EXPECT_EQ(list.count(), 63u);
}

TEST_F(P2PListTest, AFreedHandleWaitsBehindTheOtherFreeNodes)
{
    P2PList list;
    const int32_t a = list.append(item('A'));
    list.append(item('B'));
    list.append(item('C'));
    EXPECT_EQ(list.remove(a), 1);
    const int32_t next = list.append(item('D'));
    EXPECT_NE(next, a);
    // Handles 2 to 4 were given out, so 5 is the next node not yet used. A stale copy of the freed
    // handle 2 therefore stays invalid for a while instead of naming the new item at once.
    EXPECT_EQ(next, 5);
    EXPECT_EQ(namesOf(list), "BCD");
    EXPECT_EQ(list.handleOf(item('C')), 4);
    EXPECT_EQ(list.handleOf(item('A')), -1);
}

TEST_F(P2PListTest, InvalidHandlesChangeNothing)
{
    P2PList list;
    const int32_t a = list.append(item('A'));
    const int32_t b = list.append(item('B'));
    list.remove(b);
    // The values are the sentinel, the other reserved node, a freed handle, a negative one and one
    // beyond the array.
    for (int32_t h : { 0, 1, b, -1, 99 }) {
        SCOPED_TRACE(h);
        EXPECT_EQ(list.remove(h), 0);
        EXPECT_EQ(list.itemAt(h), nullptr);
        // Moving the sentinel counts as done and changes nothing, whereas the other handles are
        // refused.
        EXPECT_EQ(list.moveToBack(h), h == 0 ? 1 : 0);
        // The sentinel is left out because nextHandle(0) is a valid call, the one that starts a
        // walk.
        if (h != 0) {
            EXPECT_EQ(list.insertAfter(item('C'), h), -1);
            EXPECT_EQ(list.nextHandle(h), -1);
        }
    }
    EXPECT_EQ(namesOf(list), "A");
    EXPECT_EQ(list.itemAt(a), item('A'));
    // Only A is left, so this removal succeeds and the next finds an empty list and answers 0.
    EXPECT_EQ(list.removeLast(), 1);
    EXPECT_EQ(list.removeFirst(), 0);
}

TEST_F(P2PListTest, InsertsMovesAndRotationsRelinkInPlace)
{
    // Lambdas without captures convert to this plain function pointer. Each step answers 1 on
    // success; the inserts answer a handle, so they are reduced to 1 or 0 by comparing with 0.
    struct Case {
        const char* name;
        int (*step)(P2PList&, int32_t a, int32_t b, int32_t c);
        const char* expected;
    };
    // Rotation keeps the cyclic order and only changes where the ring starts: making A last turns
    // ABC into BCA. If the item is already last, or the handle is the sentinel, nothing moves and
    // the answer is still 1.
    const Case cases[] = {
        { "rotate to last of A", [](P2PList& l, int32_t a, int32_t, int32_t) { return l.rotateToLast(a); },
            "BCA" },
        { "rotate to last of C", [](P2PList& l, int32_t, int32_t, int32_t c) { return l.rotateToLast(c); },
            "ABC" },
        { "rotate of the sentinel", [](P2PList& l, int32_t, int32_t, int32_t) { return l.rotateToLast(0); },
            "ABC" },
        { "move C to front", [](P2PList& l, int32_t, int32_t, int32_t c) { return l.moveToFront(c); },
            "CAB" },
        { "move A to back", [](P2PList& l, int32_t a, int32_t, int32_t) { return l.moveToBack(a); }, "BCA" },
        { "insert before B",
            [](P2PList& l, int32_t, int32_t b, int32_t) { return int(l.insertBefore(item('D'), b) > 0); },
            "ADBC" },
        { "insert after C",
            [](P2PList& l, int32_t, int32_t, int32_t c) { return int(l.insertAfter(item('D'), c) > 0); },
            "ABCD" },
        { "push front", [](P2PList& l, int32_t, int32_t, int32_t) { return int(l.pushFront(item('D')) > 0); },
            "DABC" },
        { "remove the middle", [](P2PList& l, int32_t, int32_t b, int32_t) { return l.remove(b); }, "AC" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P2PList list;
        const int32_t a = list.append(item('A'));
        const int32_t b = list.append(item('B'));
        const int32_t h = list.append(item('C'));
        EXPECT_EQ(c.step(list, a, b, h), 1);
        EXPECT_EQ(namesOf(list), c.expected);
        // The ring is whole both ways.
        std::string backwards;
        // Walks the previous links from the last item and puts each name in front, which restores
        // forward order. A relink that mends only the next links would pass the check above and
        // fail here.
        for (int32_t at = list.previousHandle(0); at > 0; at = list.previousHandle(at))
            backwards.insert(backwards.begin(), *static_cast<char*>(list.itemAt(at)));
        EXPECT_EQ(backwards, c.expected);
    }
}

TEST_F(P2PListTest, AppendAllCopiesInOrderAndDoublesItselfOnce)
{
    P2PList list;
    list.append(item('A'));
    list.append(item('B'));
    P2PList other;
    EXPECT_EQ(other.appendAll(&list), 1);
    EXPECT_EQ(namesOf(other), "AB");
    // Appending a list to itself must stop at the items it had at the start. A walk that followed
    // the new nodes as well would never reach the end.
    EXPECT_EQ(list.appendAll(&list), 1);
    EXPECT_EQ(namesOf(list), "ABAB");
    EXPECT_EQ(list.appendAll(nullptr), 0);
}

TEST_F(P2PListTest, RetainingListReleasesEachItemOnceAndRemovalDuringIterationIsSafe)
{
    int destroyed = 0;
    {
        P2PList list(p2pRetainItem, p2pReleaseItem);
        for (int i = 0; i < 5; ++i) {
            Tracked* object = new Tracked(destroyed);
            list.append(object);
            // The creator holds one reference and the list takes another. Once the creator lets
            // go, the list is the only owner, so a removal destroys the object.
            EXPECT_EQ(object->referenceCount(), 2);
            p2pRelease(object);
        }
        // Remove every other item while walking.
        bool drop = true;
        for (int32_t h = list.nextHandle(0); h > 0;) {
            // The next handle is read before the removal, because a removed handle answers -1 and
            // would end the walk early.
            const int32_t next = list.nextHandle(h);
            if (drop)
                list.remove(h);
            drop = !drop;
            h = next;
        }
        // The first, third and fifth items were dropped. The two left are released when the list
        // goes out of scope, which makes five.
        EXPECT_EQ(destroyed, 3);
        EXPECT_EQ(list.count(), 2u);
    }
    EXPECT_EQ(destroyed, 5);
}

TEST_F(P2PListTest, AdoptingListTakesTheCallersReference)
{
    int destroyed = 0;
    {
        P2PAdoptingList list;
        Tracked* object = new Tracked(destroyed);
        EXPECT_EQ(list.appendAndAdopt(object), object);
        // The count stays at 1: the list takes over the creator's reference instead of adding its
        // own, so the caller must not release it.
        EXPECT_EQ(object->referenceCount(), 1);
        // Null is answered as null and adds no node.
        EXPECT_EQ(list.appendAndAdopt(nullptr), nullptr);
        EXPECT_EQ(list.count(), 1u);
        list.appendAndAdopt(new Tracked(destroyed));
        list.removeFirst();
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST_F(P2PListTest, WeightedListKeepsTheTotalThroughEveryRemoval)
{
    int destroyed = 0;
    // The list passes items as untyped pointers, so this casts back to P2PObject, the type they
    // were stored as, before going down to Tracked. The weight is read from the object itself,
    // which must still be alive.
    const auto weight = [](const void* item) {
        return int32_t(static_cast<const Tracked*>(static_cast<const P2PObject*>(item))->weight());
    };
    {
        P2PWeightedList list(weight, p2pRetainItem, p2pReleaseItem);
        for (int w : { 5, 7 }) {
            Tracked* object = new Tracked(destroyed, w);
            // The cast to the base fixes which address is stored, as the retain, release and
            // weight callbacks all take the item for a P2PObject.
            list.append(static_cast<P2PObject*>(object));
            p2pRelease(object);
        }
        EXPECT_EQ(list.totalWeight(), 12);
        // A refused removal must not touch the total, which stays at 5 + 7 = 12.
        EXPECT_EQ(list.remove(1), 0);
        EXPECT_EQ(list.totalWeight(), 12);
        list.removeFirst();
        EXPECT_EQ(list.totalWeight(), 7);
        list.pushFront(static_cast<P2PObject*>(new Tracked(destroyed, 3)));
        // No pointer to the new object was kept, so it is fetched from the list to give up the
        // creator's reference; the list's own keeps it alive. The total is now 7 + 3 = 10.
        static_cast<P2PObject*>(list.firstItem())->release();
        EXPECT_EQ(list.totalWeight(), 10);
        list.clear();
        EXPECT_EQ(list.totalWeight(), 0);
        // This item is left in place so that the list's destructor has one to remove. With weights
        // 5, 7, 3 and 4, four objects are destroyed in all.
        list.append(static_cast<P2PObject*>(new Tracked(destroyed, 4)));
        static_cast<P2PObject*>(list.lastItem())->release();
    }
    EXPECT_EQ(destroyed, 4) << "the destructor removes through the weighted remove";
}

} // namespace
} // namespace p2p
