// runtime/vm/core/tests/DomainEnvMemoryTest.cpp: the domain memory of a
// DomainEnv, the byte stores it subscribes to, its guard, and the
// environment chain's toplevel.
#include "runtime/vm/core/tests/DomainFixture.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"

#include "runtime/vm/core/ByteArray.h"

namespace tvmplus {
namespace {

// Byte stores in memory the collector scans, as the script objects that
// embed them will be.
struct ScannedStores {
    // The root spans the whole struct, so the collector finds the pointers held inside both byte
    // arrays. It is declared last, and so is registered after the arrays are built and removed
    // before they are destroyed. The toplevel must not be null, as its core is read here.
    explicit ScannedStores(Toplevel* toplevel)
        : a(toplevel)
        , b(toplevel)
        , root(toplevel->core()->gc(), this, sizeof(ScannedStores))
    {
    }
    ByteArray a;
    ByteArray b;
    VHgc::GCRoot root;
};

// Gives each test one environment on the root domain and two byte stores to use as its memory. The
// order of the members matters: errors comes before stores because the stores are built with its
// toplevel.
class DomainEnvMemoryTest : public DomainFixture {
protected:
    DomainEnvMemoryTest()
        : errors(core())
        , stores(std::make_unique<ScannedStores>(errors.get()))
    {
        env = newEnv(domains[kRoot], nullptr);
    }
    // The stores go while the toplevel and the core they were built with still exist.
    ~DomainEnvMemoryTest() override { stores.reset(); }

    // Compares the base address as well as the size, since a store of exactly 1,024 bytes would
    // pass a check of the size alone.
    void expectDefaultRange(DomainEnv* e)
    {
        EXPECT_EQ(e->memoryBase(), e->defaultMemory());
        EXPECT_EQ(e->memorySize(), DomainEnv::kDefaultMemorySize);
    }

    error_test::ErrorToplevel errors;
    std::unique_ptr<ScannedStores> stores;
    DomainEnv* env = nullptr;
};

TEST_F(DomainEnvMemoryTest, StoreIsRefusedBelow1024BytesAndNullReturnsToTheDefault)
{
    expectDefaultRange(env);
    ByteArray& small = stores->a;
    ByteArray& large = stores->b;
    small.setLength(512);
    large.setLength(4096);

    // A store of 512 bytes is turned down without a trace: no subscription is made and the store
    // is not marked as domain memory.
    EXPECT_FALSE(env->setDomainMemory(&small));
    expectDefaultRange(env);
    EXPECT_FALSE(small.hasSubscribers());
    EXPECT_FALSE(small.wasDomainMemory());

    EXPECT_TRUE(env->setDomainMemory(&large));
    EXPECT_EQ(env->memoryBase(), large.getBuffer());
    EXPECT_EQ(env->memorySize(), 4096u);
    EXPECT_TRUE(large.wasDomainMemory());

    // A refusal leaves the chosen store in place.
    EXPECT_FALSE(env->setDomainMemory(&small));
    EXPECT_EQ(env->memoryBase(), large.getBuffer());
    EXPECT_EQ(env->domainMemory(), &large);

    // Null is a valid choice and reports success. It also ends the subscription, which clears the
    // mark on the store.
    EXPECT_TRUE(env->setDomainMemory(nullptr));
    expectDefaultRange(env);
    EXPECT_EQ(env->domainMemory(), nullptr);
    EXPECT_FALSE(large.hasSubscribers());
    EXPECT_FALSE(large.wasDomainMemory());
}

TEST_F(DomainEnvMemoryTest, RangeIsNeverShorterThanTheDefaultNorLongerThan2GB)
{
    uint8_t bytes[2048] = {};
    struct Case {
        const char* name;
        uint8_t* base;
        uint32_t size;
        bool isDefault;
        uint32_t expectedSize;
    };
    // The cases sit on both sides of the limit: 1023 falls back to the default, 1024 is accepted.
    // A null base selects the default even with a size of 4096.
    const Case cases[] = {
        { "100 bytes select the default", bytes, 100, true, 1024 },
        { "1023 bytes select the default", bytes, 1023, true, 1024 },
        { "no bytes select the default", nullptr, 4096, true, 1024 },
        { "1024 bytes are taken", bytes, 1024, false, 1024 },
        { "2048 bytes are taken", bytes, 2048, false, 2048 },
        { "sizes are capped at 2^31 - 1", bytes, 0xFFFFFFFF, false, 0x7FFFFFFF },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case claims far more than the 2048 bytes that exist. That works here because
        // the test only compares the base and the size and never reads through them.
        env->setDomainMemoryRange(c.base, c.size);
        EXPECT_EQ(env->memoryBase(), c.isDefault ? env->defaultMemory() : c.base);
        EXPECT_EQ(env->memorySize(), c.expectedSize);
    }
}

// Every environment using a store follows its bytes when they move; the
// store cannot shrink below 1,024 bytes while it is domain memory, and
// stops telling an environment that moved on.
TEST_F(DomainEnvMemoryTest, SubscribersFollowTheStoreAsItMoves)
{
    ByteArray& store = stores->a;
    ByteArray& other = stores->b;
    store.setLength(2048);
    other.setLength(2048);
    DomainEnv* second = newEnv(domains[kMiddle], env);
    ASSERT_TRUE(env->setDomainMemory(&store));
    ASSERT_TRUE(second->setDomainMemory(&store));

    // A marker byte, read back through both environments after the move, shows that the contents
    // moved along with the address.
    store.getBuffer()[7] = 0x5A;
    store.setLength(100000); // beyond the capacity: new storage
    for (DomainEnv* e : { env, second }) {
        EXPECT_EQ(e->memoryBase(), store.getBuffer());
        EXPECT_EQ(e->memorySize(), 100000u);
        EXPECT_EQ(e->memoryBase()[7], 0x5A);
    }
    // One byte under the limit raises a RangeError, and the length stays at 100000 for the store
    // and its environment alike.
    const error_test::RaisedScriptError refused = error_test::raisedErrorOf([&] { store.setLength(1023); });
    EXPECT_EQ(refused.classNumber, kClassRangeError);
    EXPECT_EQ(refused.id, 1506);
    EXPECT_EQ(store.getLength(), 100000u);
    EXPECT_EQ(env->memorySize(), 100000u);

    // Choosing another store drops the subscription to the first, so the resize to 5000 reaches
    // env alone and second keeps its 2048 bytes.
    ASSERT_TRUE(second->setDomainMemory(&other));
    store.setLength(5000);
    EXPECT_EQ(env->memorySize(), 5000u);
    EXPECT_EQ(second->memoryBase(), other.getBuffer());
    EXPECT_EQ(second->memorySize(), 2048u);

    ASSERT_TRUE(env->setDomainMemory(nullptr));
    // With the last environment gone the limit of 1,024 no longer applies, and a length of 10 is
    // accepted.
    store.setLength(10);
    EXPECT_EQ(store.getLength(), 10u);
}

// A subscriber that died is dropped at the next notification.
TEST_F(DomainEnvMemoryTest, DeadSubscriberIsDroppedOnTheNextMove)
{
    ByteArray& store = stores->a;
    store.setLength(4096);
    // Not kept: only the store's weak list refers to it.
    ASSERT_TRUE(DomainEnv::create(core(), domains[kRoot], nullptr)->setDomainMemory(&store));
    // The subscription is still listed before the collection; only the resize after it clears the
    // list and the mark.
    ASSERT_TRUE(store.hasSubscribers());
    collect();
    store.setLength(8192);
    EXPECT_FALSE(store.hasSubscribers());
    EXPECT_FALSE(store.wasDomainMemory());
}

TEST_F(DomainEnvMemoryTest, CorruptedGuardStopsTheProcess)
{
    env->corruptGuardForTest();
    // EXPECT_DEATH runs its statement in a child process, so the test goes on and the second check
    // meets the same damaged guard. Merely asking for the base address is enough to test the
    // guard.
    EXPECT_DEATH(env->memoryBase(), "");
    EXPECT_DEATH(env->checkMemory(), "");
}

TEST_F(DomainEnvMemoryTest, ToplevelIsTheNearestOneAlongTheChain)
{
    DomainEnv* middle = newEnv(domains[kMiddle], env);
    DomainEnv* leaf = newEnv(domains[kLeaf], middle);
    // No environment in the chain has a toplevel yet, so the search ends in null.
    EXPECT_EQ(leaf->toplevel(), nullptr);
    error_test::ErrorToplevel rootOwner(core());
    error_test::ErrorToplevel middleOwner(core());
    Toplevel* rootToplevel = rootOwner.get();
    Toplevel* middleToplevel = middleOwner.get();
    env->setToplevel(rootToplevel);
    // The leaf and the middle have none of their own, so the search goes on to the root's.
    EXPECT_EQ(leaf->toplevel(), rootToplevel);
    middle->setToplevel(middleToplevel);
    // A toplevel set on the middle now hides the root's from the leaf, while the root environment
    // still answers with its own.
    EXPECT_EQ(leaf->toplevel(), middleToplevel);
    EXPECT_EQ(env->toplevel(), rootToplevel);
    EXPECT_EQ(leaf->chainLength(), 3u);
    // The chain is counted from the leaf upwards: of its three environments, index 2 is the
    // root's.
    EXPECT_EQ(leaf->chainAt(2), env);
}

} // namespace
} // namespace tvmplus
