// net/p2p/base/tests/P2PObjectTest.cpp: counts, the one freeing step and
// the null and unbalanced cases of retain and release.
#include "net/p2p/base/tests/P2PFixture.h"

namespace p2p {
namespace {

class P2PObjectTest : public P2PFixture { };

TEST_F(P2PObjectTest, NewObjectHasCountOneAndOneReleaseFreesIt)
{
    int destroyed = 0;
    Tracked* object = new Tracked(destroyed);
    EXPECT_EQ(object->referenceCount(), 1);
    EXPECT_EQ(p2pRetain(object), object);
    EXPECT_EQ(object->referenceCount(), 2);
    EXPECT_EQ(p2pRelease(object), object);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(p2pRelease(object), nullptr);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(P2PObjectTest, NullIsIgnoredAndAnsweredAsNull)
{
    EXPECT_EQ(p2pRetain(nullptr), nullptr);
    EXPECT_EQ(p2pRelease(nullptr), nullptr);
    EXPECT_EQ(p2pRetainItem(nullptr), nullptr);
    EXPECT_EQ(p2pReleaseItem(nullptr), nullptr);
}

TEST_F(P2PObjectTest, MemberReleaseAnswersTheObjectOnlyWhileOwned)
{
    int destroyed = 0;
    Tracked* object = new Tracked(destroyed);
    object->retain();
    EXPECT_EQ(object->release(), object) << "count 2";
    EXPECT_EQ(object->referenceCount(), 1);
    EXPECT_EQ(object->release(), nullptr) << "count 1";
    EXPECT_EQ(destroyed, 1);
}

// A release without a matching owner must not free: the object's memory is
// someone else's (an embedding owner's, or already counted away).
TEST_F(P2PObjectTest, UnbalancedReleasesFreeNothing)
{
    int destroyed = 0;
    Tracked embedded(destroyed);
    P2PObjectTestAccess::setCount(embedded, 0);
    EXPECT_EQ(embedded.release(), nullptr);
    EXPECT_EQ(embedded.referenceCount(), -1);
    EXPECT_EQ(p2pRelease(&embedded), &embedded);
    EXPECT_EQ(embedded.referenceCount(), -2);
    P2PObjectTestAccess::setCount(embedded, INT32_MIN);
    EXPECT_EQ(p2pRelease(&embedded), &embedded) << "wraps, no overflow";
    EXPECT_EQ(destroyed, 0);
}

} // namespace
} // namespace p2p
