// net/p2p/base/tests/P2PDictionaryTest.cpp: replacement of a pair and what
// it releases, unsigned order of integer keys, and both iterations.
#include "net/p2p/base/P2PDictionary.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PIntegerDictionary.h"
#include "net/p2p/base/P2PKeyFunctions.h"
#include "net/p2p/base/tests/P2PFixture.h"
#include "net/p2p/base/tests/TestLevelSource.h"

#include <utility>
#include <vector>

namespace p2p {
namespace {

// Reference counts and the destroyed counter show who still holds an object. The dictionary takes
// its own reference to what it stores, and the test must release the one it got at creation.
class P2PDictionaryTest : public P2PFixture { };

TEST_F(P2PDictionaryTest, SettingAKeyAgainReplacesItsValueAndReleasesTheOldPair)
{
    int destroyed = 0;
    // Declared before the dictionary that is given its address, so it is destroyed after it.
    SeededLevelSource levels(3);
    // Keys are compared by content, so two separate buffers holding "peer" are the same key.
    P2PDictionary dictionary(p2pLessByBufferContent, p2pEqualByBufferContent);
    dictionary.setLevelSource(&levels);
    P2PBuffer* key = new P2PBuffer("peer", 4, 0);
    P2PBuffer* sameKey = new P2PBuffer("peer", 4, 0);
    P2PObject* first = new Tracked(destroyed, 1);
    P2PObject* second = new Tracked(destroyed, 2);
    EXPECT_EQ(dictionary.set(first, key), 1);
    EXPECT_EQ(dictionary.set(second, sameKey), 1);
    EXPECT_EQ(dictionary.count(), 1);
    // The pair now stored holds sameKey, yet the older key object still finds it because its bytes
    // are equal.
    EXPECT_EQ(dictionary.get(key), second);
    EXPECT_EQ(first->referenceCount(), 1) << "the old pair let go of its value once";
    EXPECT_EQ(key->referenceCount(), 1) << "and of its key";
    // One reference is the test's and one the dictionary's: replacing an entry changes the key
    // object as well as the value.
    EXPECT_EQ(sameKey->referenceCount(), 2);
    P2PBuffer other("other", 5, 0);
    EXPECT_EQ(dictionary.get(&other), nullptr);
    EXPECT_EQ(dictionary.remove(key), 1);
    EXPECT_EQ(second->referenceCount(), 1);
    // These are the test's own references, the last ones left, so both tracked values are
    // destroyed here.
    for (P2PObject* object :
        { static_cast<P2PObject*>(key), static_cast<P2PObject*>(sameKey), first, second })
        p2pRelease(object);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(P2PDictionaryTest, IntegerKeysOrderAsUnsignedNumbers)
{
    int destroyed = 0;
    SeededLevelSource levels(9);
    {
        P2PIntegerDictionary dictionary;
        dictionary.setLevelSource(&levels);
        // As signed numbers 2^63 and UINT64_MAX would be negative and come before 0. The low byte
        // of the key serves as the weight, which makes it 0 for both 0 and 2^63.
        for (uint64_t key : { uint64_t(1) << 63, uint64_t(1), UINT64_MAX, uint64_t(0) }) {
            P2PObject* value = new Tracked(destroyed, int(key & 0xff));
            dictionary.set(value, key);
            // The dictionary's reference is now the last one, so taking an entry out destroys its
            // value at once.
            p2pRelease(value);
        }
        using Seen = std::vector<std::pair<uint64_t, int>>;
        Seen seen;
        const int result = dictionary.forEach(
            [](uint64_t key, P2PObject* value, void* out) {
                static_cast<Seen*>(out)->emplace_back(key, static_cast<Tracked*>(value)->weight());
                // Returning 0 ends the walk and becomes the result of forEach, so UINT64_MAX,
                // which sorts last, is not visited.
                return key == (uint64_t(1) << 63) ? 0 : 1;
            },
            &seen);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(seen, Seen({ { 0, 0 }, { 1, 1 }, { uint64_t(1) << 63, 0 } }));
        EXPECT_NE(dictionary.get(UINT64_MAX), nullptr);
        EXPECT_EQ(dictionary.get(2), nullptr);

        // The safe walk may take entries out as it goes.
        struct Walk {
            P2PIntegerDictionary* dictionary;
            std::vector<uint64_t> keys;
        } walk { &dictionary, {} };
        dictionary.forEachSafely(
            [](uint64_t key, P2PObject*, void* data) {
                Walk& w = *static_cast<Walk*>(data);
                w.keys.push_back(key);
                // Removes the very entry being visited, so the walk must not depend on it
                // afterwards. Returning false at key 1 stops with 0 and 1 removed and two entries
                // left.
                w.dictionary->remove(key);
                return key != 1;
            },
            &walk);
        EXPECT_EQ(walk.keys, std::vector<uint64_t>({ 0, 1 }));
        EXPECT_EQ(dictionary.count(), 2);
        EXPECT_EQ(destroyed, 2);
    }
    // The other two values go when the dictionary is destroyed at the end of the inner scope.
    EXPECT_EQ(destroyed, 4);
}

} // namespace
} // namespace p2p
