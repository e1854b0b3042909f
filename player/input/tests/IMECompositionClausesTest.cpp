// player/input/tests/IMECompositionClausesTest.cpp: the clause list of an
// input method's composition keeps well-formed ranges up to its capacity
// and refuses the rest without changing.
#include "player/input/IMEClient.h"

#include <gtest/gtest.h>

namespace {

TEST(IMECompositionClausesTest, KeepsWellFormedClausesUpToItsCapacity)
{
    IMECompositionClauses clauses;
    const struct {
        const char* name;
        IMECompositionClauses::Clause clause;
        bool kept;
    } cases[] = {
        { "a range", { 0, 3, true, false }, true },
        { "an empty range", { 2, 2, false, true }, true },
        { "reversed", { 3, 1, false, false }, false },
        { "negative", { -1, 2, false, false }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(clauses.add(c.clause), c.kept) << c.name;
    ASSERT_EQ(clauses.size(), 2u);
    EXPECT_EQ(clauses[1].begin, 2);
    EXPECT_TRUE(clauses[1].converted);

    while (clauses.size() < IMECompositionClauses::kCapacity)
        ASSERT_TRUE(clauses.add({ 0, 1, false, false }));
    EXPECT_FALSE(clauses.add({ 0, 1, false, false })) << "full";
    EXPECT_EQ(clauses.size(), IMECompositionClauses::kCapacity);
    clauses.clear();
    EXPECT_TRUE(clauses.empty());
}

} // namespace
