// runtime/vm/core/tests/MultinameQuadViewTest.cpp
//
// The multiname table's matching and probing rules over bare quad arrays.
// Names are compared by address only, so made-up aligned addresses serve.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/vm/core/MultinameQuadView.h"

namespace tvmplus {
namespace {

// What the view reads of a namespace.
struct FakeNamespace {
    uintptr_t uri;
    int32_t api;
    uintptr_t uriWord() const { return uri; }
    int32_t apiVersion() const { return api; }
};

using View = MultinameQuadView<FakeNamespace>;

const String* name(uintptr_t n)
{
    return reinterpret_cast<const String*>(n << 4);
}

constexpr uintptr_t kUriU = 0x1000;
constexpr uintptr_t kUriV = 0x2000;
constexpr uintptr_t kPrivateKind = 3;

struct Table {
    explicit Table(uint32_t capacity)
        : quads(capacity, View::Quad {})
        , view(quads.data(), capacity)
    {
    }

    // The table's add, without growth: place, store, note the version.
    void add(const String* n, const FakeNamespace* ns, uint64_t value)
    {
        const View::Slot s = view.place(n, ns);
        View::Quad& q = quads[s.index];
        if (s.isNew) {
            q.name = n;
            q.ns = ns;
            q.apiWord = kInitialApiWord | (s.isNewShared ? 1 : 0);
        }
        q.value = value;
        view.noteApiVersion(s.index, ns);
    }
    uint64_t get(const String* n, const FakeNamespace* ns) const
    {
        const uint32_t i = view.find(n, ns);
        return i == View::kNoQuad ? 0 : quads[i].value;
    }
    uint64_t getInSet(const String* n, std::vector<const FakeNamespace*> set) const
    {
        return view.findInSet(n, set).value;
    }

    std::vector<View::Quad> quads;
    View view;
};

TEST(MultinameQuadViewTest, PublicNamesAreVisibleToLaterApiVersions)
{
    const FakeNamespace n1 { kUriU, 5 }, later { kUriU, 7 }, earlier { kUriU, 3 },
        privateU { kUriU | kPrivateKind, 7 };
    Table t(16);
    t.add(name(1), &n1, 42);

    EXPECT_EQ(t.get(name(1), &n1), 42u);
    EXPECT_EQ(t.get(name(1), &later), 42u);
    EXPECT_EQ(t.get(name(1), &earlier), 0u) << "added for version 5, not visible to 3";
    EXPECT_EQ(t.get(name(1), &privateU), 0u) << "same URI, other kind";
    EXPECT_EQ(t.get(name(2), &n1), 0u);

    // A non-public namespace answers only for itself.
    const FakeNamespace p1 { kUriV | kPrivateKind, 9 }, p2 { kUriV | kPrivateKind, 9 };
    t.add(name(3), &p1, 7);
    EXPECT_EQ(t.get(name(3), &p1), 7u);
    EXPECT_EQ(t.get(name(3), &p2), 0u);
}

TEST(MultinameQuadViewTest, AddingForAnEarlierVersionLowersOrSplits)
{
    const FakeNamespace v5 { kUriU, 5 }, v7 { kUriU, 7 }, v3 { kUriU, 3 };
    Table t(16);
    // Adding through a later version reaches the same quad and keeps its
    // lowest version.
    t.add(name(1), &v5, 1);
    t.add(name(1), &v7, 2);
    EXPECT_EQ(t.get(name(1), &v5), 2u);
    EXPECT_EQ(View::lowestApi(t.quads[t.view.find(name(1), &v5)]), 5u);

    // An earlier version gets its own quad; the later versions still see
    // the first one they meet on the probe.
    t.add(name(1), &v3, 3);
    EXPECT_EQ(t.get(name(1), &v3), 3u);
    EXPECT_EQ(t.get(name(1), &v5), 2u);

    // Growth moves both quads without merging them.
    Table grown(32);
    t.view.moveAllInto(grown.view);
    EXPECT_EQ(grown.get(name(1), &v3), 3u);
    uint32_t count = 0;
    for (uint32_t i = grown.view.nextIndex(0); i; i = grown.view.nextIndex(i))
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST(MultinameQuadViewTest, NamespaceSetLookups)
{
    const FakeNamespace u { kUriU, 5 }, v { kUriV, 5 }, w { kUriV | kPrivateKind, 5 };
    Table t(16);
    t.add(name(1), &u, 10);
    t.add(name(1), &v, 20); // shared: the name under two URIs
    t.add(name(2), &u, 30);
    t.add(name(2), &w, 30); // shared, but with the same value
    t.add(name(3), &v, 40); // not shared

    EXPECT_EQ(t.getInSet(name(1), { &u, &v }), View::kAmbiguous);
    EXPECT_EQ(t.getInSet(name(1), { &w, &v }), 20u);
    EXPECT_EQ(t.getInSet(name(2), { &u, &w }), 30u) << "same value under both: not ambiguous";
    EXPECT_EQ(t.getInSet(name(3), { &u, &v }), 40u);
    EXPECT_EQ(t.getInSet(name(3), { &u }), 0u);
    EXPECT_EQ(t.getInSet(name(4), { &u, &v }), 0u);
    EXPECT_EQ(t.getInSet(name(1), {}), 0u);

    // The namespace found is the quad's.
    EXPECT_EQ(t.view.findInSet(name(3), std::vector<const FakeNamespace*> { &u, &v }).ns, &v);
    EXPECT_TRUE(View::isShared(t.quads[t.view.find(name(1), &u)]));
    EXPECT_FALSE(View::isShared(t.quads[t.view.find(name(3), &v)]));
}

TEST(MultinameQuadViewTest, ScansAndGrowth)
{
    const FakeNamespace u { kUriU, 5 }, v { kUriV, 5 };
    Table t(8);
    EXPECT_EQ(t.view.nextIndex(0), 0u);
    t.add(name(1), &u, 1);
    t.add(name(1), &v, 2);
    const uint32_t first = t.view.findByName(name(1));
    ASSERT_NE(first, View::kNoQuad);
    EXPECT_EQ(first, std::min(t.view.find(name(1), &u), t.view.find(name(1), &v)));
    EXPECT_EQ(t.view.findByName(name(9)), View::kNoQuad);

    // Every used quad once, in array order.
    std::vector<uint32_t> seen;
    for (uint32_t i = t.view.nextIndex(0); i; i = t.view.nextIndex(i))
        seen.push_back(i - 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_EQ(t.view.nextIndex(8), 0u);

    // Growth before the add that would reach 80 % of the quads.
    EXPECT_FALSE(View::needsGrowth(5, 8));
    EXPECT_TRUE(View::needsGrowth(6, 8));
    EXPECT_TRUE(View::needsGrowth(0, 1));
}

// Fill all but one quad with one name under distinct private namespaces
// (no quad answers for another): the probe reaches the last free quad.
TEST(MultinameQuadViewTest, ProbeReachesEveryQuad)
{
    for (uint32_t capacity : { 1u, 2u, 8u, 128u }) {
        SCOPED_TRACE(capacity);
        std::vector<FakeNamespace> spaces;
        for (uint32_t i = 0; i < capacity; ++i)
            spaces.push_back({ (uintptr_t(i + 1) << 4) | kPrivateKind, 0 });
        Table t(capacity);
        for (uint32_t i = 0; i + 1 < capacity; ++i)
            t.add(name(1), &spaces[i], i + 1);
        for (uint32_t i = 0; i + 1 < capacity; ++i)
            EXPECT_EQ(t.get(name(1), &spaces[i]), i + 1);
        EXPECT_EQ(t.get(name(1), &spaces[capacity - 1]), 0u);
    }
}

} // namespace
} // namespace tvmplus
