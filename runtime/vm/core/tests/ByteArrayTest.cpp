// runtime/vm/core/tests/ByteArrayTest.cpp: the byte store: its growth rule,
// the length setter's steps, refusals that leave it unchanged, writes from
// its own bytes, copy-on-write, domain memory, atomics and its guards.
#include "runtime/vm/core/tests/DomainFixture.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"

#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "runtime/vm/core/ByteArray.h"

namespace tvmplus {
namespace {

using error_test::raisedErrorOf;

// A store in memory the collector scans, as the script object that embeds
// it will be.
struct ScannedStore {
    // The root covers this whole struct. It is declared after the store, so it is constructed once
    // the store exists and destroyed before it.
    explicit ScannedStore(Toplevel* toplevel)
        : store(toplevel)
        , root(toplevel->core()->gc(), this, sizeof(ScannedStore))
    {
    }
    ByteArray store;
    VHgc::GCRoot root;
};

class ByteArrayTest : public DomainFixture {
protected:
    // The store member is a reference into the scanned object, so errors, scanned and store must
    // stay declared in this order: each one is initialised from the one before.
    ByteArrayTest()
        : errors(core())
        , scanned(std::make_unique<ScannedStore>(errors.get()))
        , store(scanned->store)
    {
    }
    // Destroys the store while the toplevel and the collector it was made with still exist.
    ~ByteArrayTest() override { scanned.reset(); }

    // Writes the bytes 1, 2, 3 and so on from position 0, so byte i holds i + 1, wrapping to 0 at
    // byte 255. The position is left at count, which later appends rely on. A store that is
    // already longer keeps its length.
    void fill(uint32_t count)
    {
        std::vector<uint8_t> bytes(count);
        std::iota(bytes.begin(), bytes.end(), uint8_t(1));
        store.setPosition(0);
        store.write(bytes.data(), count);
    }
    // fill(count) into the fixture's store and the same bytes into copies,
    // a second store that takes the plain write path to compare against.
    void fillBoth(ByteArray& copies, uint32_t count)
    {
        fill(count);
        copies.setPosition(0);
        copies.write(store.readableBuffer(), count);
    }
    void expectRaised(const error_test::RaisedScriptError& raised, uint32_t classNumber, int32_t id)
    {
        EXPECT_TRUE(raised.raised);
        EXPECT_EQ(raised.classNumber, classNumber);
        EXPECT_EQ(raised.id, id);
    }

    error_test::ErrorToplevel errors;
    std::unique_ptr<ScannedStore> scanned;
    ByteArray& store;
};

TEST_F(ByteArrayTest, GrowthRuleAndTheLengthSettersSteps)
{
    // The second argument selects the behaviour of the length setter. Without it, growth follows
    // the native rule checked below.
    store.setLength(10, true);
    EXPECT_EQ(store.getCapacity(), 10u) << "the length setter sizes an empty store exactly";

    ScannedStore other(errors.get());
    const uint8_t one = 1;
    other.store.write(&one, 1);
    EXPECT_EQ(other.store.getCapacity(), 4096u) << "a native write has the 4 KB floor";
    // 5000 exceeds the capacity of 4096, and one doubling to 8192 is enough.
    other.store.setLength(5000);
    EXPECT_EQ(other.store.getCapacity(), 8192u) << "doubling";

    // One step of 24 MiB is 25165824 bytes, less than 30000000, so the capacity becomes two steps.
    store.setLength(30000000, true);
    EXPECT_EQ(store.getCapacity(), 50331648u) << "two 24 MiB steps";
    EXPECT_EQ(store.getLength(), 30000000u);
    // The capacity falls back to one step and not to 100 bytes, so the exact sizing above holds
    // for the empty store only.
    store.setLength(100, true);
    EXPECT_EQ(store.getCapacity(), 25165824u) << "shrinking from a large length reallocates";
    EXPECT_EQ(store.getLength(), 100u);
}

// Refusals leave length, capacity, position and bytes as they were.
TEST_F(ByteArrayTest, ImpossibleSizesRaiseMemoryErrorBeforeAnyChange)
{
    fill(10);
    store.setPosition(2);
    // Kept to notice a reallocation: a refused call must leave the same storage in place, not an
    // equal copy of it.
    const uint8_t* before = store.readableBuffer();
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // The write starts at position 2, and 2 + 0xFFFFFFFF wraps to 1 in 32 bits, so a wrapped sum
    // would look like a tiny write. Its source has far fewer bytes than the count, so the refusal
    // must come before any copying. The byte at 0xFFFFFFFF would need a length of 2^32, which 32
    // bits cannot hold.
    const Case cases[] = {
        { "length 0xFFFFE000", [&] { store.setLength(0xFFFFE000); } },
        { "length setter 0xFFFFFFFF", [&] { store.setLength(0xFFFFFFFF, true); } },
        { "capacity 0xFFFFE000", [&] { store.ensureCapacity(0xFFFFE000); } },
        { "position + count past 32 bits", [&] { store.write(before, 0xFFFFFFFF); } },
        { "byte at 0xFFFFFFFF", [&] { store.writableByteAt(0xFFFFFFFF); } },
    };
    // The cases share one store without a reset. That works because each refusal must leave the
    // state the next case starts from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRaised(raisedErrorOf(c.run), kClassMemoryError, 1000);
        EXPECT_EQ(store.getLength(), 10u);
        EXPECT_EQ(store.getCapacity(), 4096u);
        EXPECT_EQ(store.getPosition(), 2u);
        EXPECT_EQ(store.readableBuffer(), before);
        EXPECT_EQ(store.readableBuffer()[9], 10);
    }
}

TEST_F(ByteArrayTest, ReadsPastTheLengthRaiseEOFAndConsumeNothing)
{
    fill(4);
    // The position may lie past the length. The available count is then 0, not 4 - 10 wrapped to a
    // huge unsigned number.
    store.setPosition(10);
    EXPECT_EQ(store.bytesAvailable(), 0u);
    uint8_t b = 0;
    expectRaised(raisedErrorOf([&] { store.read(&b, 1); }), kClassEOFError, 2030);
    // Three of the four bytes remain after position 1, so a read of four fails as a whole. The
    // position stays at 1, and the next single read yields the second byte, 2.
    store.setPosition(1);
    expectRaised(raisedErrorOf([&] { store.read(&b, 4); }), kClassEOFError, 2030);
    EXPECT_EQ(store.getPosition(), 1u);
    store.read(&b, 1);
    EXPECT_EQ(b, 2);

    store.setPosition(5);
    store.setLength(2);
    EXPECT_EQ(store.getPosition(), 2u) << "the position follows a shrinking length";
}

TEST_F(ByteArrayTest, BytesPastTheLengthAreAlwaysZero)
{
    fill(10);
    const uint8_t* storage = store.readableBuffer();
    // Both lengths fit the capacity, so the storage stays. Bytes 2 to 9 held 3 to 10 before the
    // cut and must read as zero once the length covers them again.
    store.setLength(2);
    store.setLength(10);
    EXPECT_EQ(store.readableBuffer(), storage) << "no reallocation";
    EXPECT_EQ(store.readableBuffer()[1], 2);
    for (uint32_t i = 2; i < 10; ++i)
        ASSERT_EQ(store.readableBuffer()[i], 0) << "what the shorter length cut off stays gone: " << i;
    // Writing at 100 with a length of 10 makes bytes 10 to 99 part of the store, although nobody
    // wrote them.
    store.setPosition(100);
    const uint8_t one = 1;
    store.write(&one, 1);
    EXPECT_EQ(store.getLength(), 101u);
    for (uint32_t i = 10; i < 100; ++i)
        ASSERT_EQ(store.readableBuffer()[i], 0) << i;
}

// The source lies in the bytes the write replaces: they stay until the
// write has copied them.
TEST_F(ByteArrayTest, WriteOfTheStoreIntoItselfPastItsCapacity)
{
    // Leaves the position at 4096, which is also the capacity. The write below is therefore an
    // append that needs 8192 bytes, and its source is the storage being outgrown.
    fill(4096);
    ASSERT_EQ(store.getCapacity(), 4096u);
    // A separate copy, because the store's buffer may be replaced by the write under test.
    std::vector<uint8_t> expected(store.readableBuffer(), store.readableBuffer() + 4096);
    store.write(store.readableBuffer(), 4096);
    ASSERT_EQ(store.getLength(), 8192u);
    EXPECT_EQ(0, std::memcmp(store.readableBuffer(), expected.data(), 4096));
    EXPECT_EQ(0, std::memcmp(store.readableBuffer() + 4096, expected.data(), 4096));
}

TEST_F(ByteArrayTest, CopyOnWriteBytesAreCopiedAtTheFirstWrite)
{
    auto* owner = static_cast<uint8_t*>(gc()->alloc(64));
    for (int i = 0; i < 64; ++i)
        owner[i] = uint8_t(i);
    // Taken before the store gets the bytes, as the baseline for what the store itself reports to
    // the collector.
    const uint64_t external = gc()->externalBytes(0);
    // The same block is given as both the bytes and the object that owns them.
    store.setCopyOnWriteData(owner, owner, 64);
    EXPECT_TRUE(store.isCopyOnWrite());
    EXPECT_EQ(store.ownedStorageSize(), 0u);
    EXPECT_EQ(store.readableBuffer(), owner) << "reads use the owner's bytes";
    EXPECT_EQ(gc()->externalBytes(0), external) << "the owner's bytes are not reported";

    const uint8_t x = 0xAA;
    store.write(&x, 1);
    EXPECT_EQ(owner[0], 0) << "the owner's bytes are unchanged";
    EXPECT_FALSE(store.isCopyOnWrite());
    // The copy keeps the 64 bytes of capacity, so the 4 KB floor of native writes does not apply
    // here.
    EXPECT_EQ(store.getCapacity(), 64u) << "a private copy of the same capacity";
    EXPECT_EQ(store.readableBuffer()[0], 0xAA);
    // The write touched only byte 0. The last byte shows that the rest was carried over from the
    // owner.
    EXPECT_EQ(store.readableBuffer()[63], 63);
    EXPECT_EQ(store.copyOnWriteOwner(), nullptr);
    // The private copy belongs to the store, so its 64 bytes are now reported, and clearing the
    // store takes them off again.
    EXPECT_EQ(gc()->externalBytes(0), external + 64);

    store.clear();
    EXPECT_EQ(gc()->externalBytes(0), external);
}

TEST_F(ByteArrayTest, DomainMemoryCannotShrinkBelow1024OrClear)
{
    store.setLength(4096);
    DomainEnv* env = newEnv(domains[kRoot], nullptr);
    ASSERT_TRUE(env->setDomainMemory(&store));
    expectRaised(raisedErrorOf([&] { store.setLength(1023); }), kClassRangeError, 1506);
    expectRaised(raisedErrorOf([&] { store.clear(); }), kClassRangeError, 1506);
    // The expected length matches, so only the domain memory rule can stop this swap. It raises
    // the same id as the other two calls, but with class Error instead of RangeError.
    expectRaised(raisedErrorOf([&] { store.compareAndSwapLength(4096, 100); }), kClassError, 1506);
    EXPECT_EQ(store.getLength(), 4096u);
    // The environment keeps a base address of its own. It has to go on matching the store's buffer
    // after the refused calls.
    EXPECT_EQ(env->memoryBase(), store.readableBuffer());

    // Once the store is no longer domain memory, the same shrink and clear succeed, and clearing
    // gives up the capacity too.
    ASSERT_TRUE(env->setDomainMemory(nullptr));
    store.setLength(1023);
    store.clear();
    EXPECT_EQ(store.getLength(), 0u);
    EXPECT_EQ(store.getCapacity(), 0u);
}

// Writes that fit the capacity take the inline path; one that lengthens
// domain memory must still tell its environment, a write within the length
// or into a gap must not disturb the bytes around it.
TEST_F(ByteArrayTest, WritesWithinTheCapacityKeepSubscribersAndBytesRight)
{
    store.setLength(2000);
    // Guarantees that the ten-byte append below needs no growth, so a missing notification could
    // not be hidden by a reallocation.
    ASSERT_GT(store.getCapacity(), 2010u);
    DomainEnv* env = newEnv(domains[kRoot], nullptr);
    ASSERT_TRUE(env->setDomainMemory(&store));
    const uint8_t bytes[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    store.setPosition(2000);
    store.write(bytes, 10);
    EXPECT_EQ(store.getLength(), 2010u);
    EXPECT_EQ(env->memorySize(), 2010u) << "the environment is told the longer length";
    EXPECT_EQ(store.getPosition(), 2010u);
    ASSERT_TRUE(env->setDomainMemory(nullptr));

    // The rows run in order on one store, and each builds on the length left by the one before:
    // 2010, then 2008 + 4 = 2012, then unchanged, then 2020 + 2 = 2022 with a gap from 2012 to
    // 2019.
    const struct {
        uint32_t position;
        uint32_t count;
        uint32_t length; // after the write
    } kCases[] = {
        { 0, 4, 2010 }, // within the length
        { 2008, 4, 2012 }, // across the end
        { 2012, 0, 2012 }, // nothing at the end
        { 2020, 2, 2022 }, // past the end: the gap stays zero
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.position);
        store.setPosition(c.position);
        store.write(bytes, c.count);
        EXPECT_EQ(store.getLength(), c.length);
        EXPECT_EQ(store.getPosition(), c.position + c.count);
        EXPECT_EQ(0, std::memcmp(store.readableBuffer() + c.position, bytes, c.count));
    }
    for (uint32_t i = 2012; i < 2020; ++i)
        ASSERT_EQ(store.readableBuffer()[i], 0) << i;
    // The append at 2000 put 5 at byte 2004. The later rows touch bytes 0 to 3 and 2008 onwards,
    // so it must survive them.
    EXPECT_EQ(store.readableBuffer()[2004], 5) << "what the first write put beside the others stays";
}

// One byte written alone leaves the store as a one-byte write does: within
// the length, at the end, past it, at the capacity, over copy-on-write
// bytes and at the end of domain memory (whose environment is told).
TEST_F(ByteArrayTest, OneByteWritesMatchOneByteCopies)
{
    ScannedStore other(errors.get());
    ByteArray& copies = other.store;
    fillBoth(copies, 100);
    ASSERT_EQ(store.getCapacity(), copies.getCapacity());
    const uint32_t capacity = store.getCapacity();
    // The order matters, since every write may move the end. After the write at 100 the end is
    // 101, so 101 is another append, while 120 leaves a gap from 102 to 119. Writing at capacity
    // forces growth, and capacity + 5 then leaves a gap inside the grown storage.
    const uint32_t kPositions[] = { 0, 50, 99, 100, 101, 120, capacity - 1, capacity, capacity + 5 };
    uint8_t value = 0x40;
    for (const uint32_t position : kPositions) {
        SCOPED_TRACE(position);
        // A fresh value for every position, so a byte left from an earlier write cannot pass for
        // the new one.
        ++value;
        store.setPosition(position);
        store.writeOneByte(value);
        copies.setPosition(position);
        copies.write(&value, 1);
        ASSERT_EQ(store.getLength(), copies.getLength());
        EXPECT_EQ(store.getPosition(), position + 1);
        EXPECT_EQ(store.getCapacity(), copies.getCapacity());
        // Compares the whole length, which also covers the gaps and the bytes around the written
        // one.
        EXPECT_EQ(0, std::memcmp(store.readableBuffer(), copies.readableBuffer(), store.getLength()));
    }

    auto* owner = static_cast<uint8_t*>(gc()->alloc(64));
    owner[1] = 7;
    store.setCopyOnWriteData(owner, owner, 64);
    // The loop left the position past the old capacity, far beyond these 64 bytes.
    store.setPosition(0);
    store.writeOneByte(0xAA);
    EXPECT_EQ(owner[0], 0) << "the owner's bytes are unchanged";
    EXPECT_FALSE(store.isCopyOnWrite());
    EXPECT_EQ(store.readableBuffer()[0], 0xAA);
    EXPECT_EQ(store.readableBuffer()[1], 7);

    store.setLength(2000);
    DomainEnv* env = newEnv(domains[kRoot], nullptr);
    ASSERT_TRUE(env->setDomainMemory(&store));
    // Position 2000 is the end, so this single byte lengthens the watched memory to 2001.
    store.setPosition(2000);
    store.writeOneByte(1);
    EXPECT_EQ(env->memorySize(), 2001u) << "the environment is told the longer length";
    ASSERT_TRUE(env->setDomainMemory(nullptr));
}

// Room claimed for a value and filled leaves the store as writing the value
// does; where the write needs its general path (growth, a gap, bytes that
// are not the store's own, an append to watched memory) nothing is claimed
// and the store is unchanged.
TEST_F(ByteArrayTest, ClaimedRoomMatchesWrites)
{
    ScannedStore other(errors.get());
    ByteArray& copies = other.store;
    fillBoth(copies, 100);
    const uint32_t capacity = store.getCapacity();
    const uint8_t value[9] = { 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99 };
    // The rows depend on each other through the length: 100, 104, 113, 114, then 122 after a gap
    // the claim refuses. The sixth row fills the store exactly to its capacity. The eighth, at
    // capacity - 2, crosses it by two bytes, and its fallback write grows the store for the last
    // two rows.
    const struct {
        uint32_t position;
        uint32_t count;
        bool inPlace;
    } kCases[] = {
        { 0, 4, true }, // within the length
        { 96, 8, true }, // across the end
        { 104, 9, true }, // an append
        { 113, 1, true }, { 120, 2, false }, // past the end: the gap is the general path's
        { 122, capacity - 122, true }, // an append up to the capacity
        { capacity - 4, 4, true }, // within the length again
        { capacity - 2, 4, false }, // across the capacity: growth
        { capacity + 2, 8, true }, // an append within the grown capacity
        { capacity + 20, 2, false }, // a gap within it
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.position);
        // One row is almost as long as the capacity, so the nine values are repeated to the length
        // needed.
        std::vector<uint8_t> bytes(c.count);
        for (uint32_t i = 0; i < c.count; ++i)
            bytes[i] = value[i % 9];
        const uint32_t lengthBefore = store.getLength();
        store.setPosition(c.position);
        // A successful claim already moves the length and the position, and the caller only fills
        // the returned room. Null means the caller must take the ordinary write instead, as the
        // else branch does.
        uint8_t* room = store.claimInPlace(c.count);
        ASSERT_EQ(room != nullptr, c.inPlace);
        if (room) {
            std::memcpy(room, bytes.data(), c.count);
        } else {
            EXPECT_EQ(store.getLength(), lengthBefore) << "nothing claimed, nothing changed";
            EXPECT_EQ(store.getPosition(), c.position);
            // The refused bytes are still written, so both stores reach the same state before the
            // next row.
            store.write(bytes.data(), c.count);
        }
        copies.setPosition(c.position);
        copies.write(bytes.data(), c.count);
        ASSERT_EQ(store.getLength(), copies.getLength());
        EXPECT_EQ(store.getPosition(), c.position + c.count);
        EXPECT_EQ(store.getCapacity(), copies.getCapacity());
        EXPECT_EQ(0, std::memcmp(store.readableBuffer(), copies.readableBuffer(), store.getLength()));
    }

    auto* owner = static_cast<uint8_t*>(gc()->alloc(64));
    store.setCopyOnWriteData(owner, owner, 64);
    store.setPosition(0);
    EXPECT_EQ(store.claimInPlace(4), nullptr) << "copy-on-write bytes are made the store's own first";
    EXPECT_TRUE(store.isCopyOnWrite());

    store.setLength(2000);
    DomainEnv* env = newEnv(domains[kRoot], nullptr);
    ASSERT_TRUE(env->setDomainMemory(&store));
    // The first claim ends at 1998, within the 2000 bytes, and leaves the position there. The
    // second would end at 2002 and lengthen the memory, so it is refused and the length stays.
    store.setPosition(1990);
    EXPECT_NE(store.claimInPlace(8), nullptr) << "within domain memory nothing moves";
    EXPECT_EQ(store.claimInPlace(4), nullptr) << "an append to domain memory tells its environment";
    EXPECT_EQ(store.getLength(), 2000u);
    ASSERT_TRUE(env->setDomainMemory(nullptr));
}

TEST_F(ByteArrayTest, AtomicsCheckAlignmentAndRange)
{
    store.setLength(8);
    // Offsets 2 and 5 are not multiples of four. Offset 8 is aligned, but its four bytes start at
    // the end. 0xFFFFFFFC is aligned too, and adding 4 wraps to 0, so a range check on the 32-bit
    // sum would accept it.
    for (uint32_t offset : { 2u, 8u - 3u, 8u, 0xFFFFFFFCu }) {
        SCOPED_TRACE(offset);
        expectRaised(raisedErrorOf([&] { store.compareAndSwapInt(offset, 0, 1); }), kClassRangeError, 1506);
    }
    EXPECT_EQ(store.compareAndSwapInt(4, 0, 7), 0) << "swapped: answers the expected value";
    // The caller sees whether it swapped by comparing the answer with the value it expected: 7 is
    // not 0, so 9 was not stored.
    EXPECT_EQ(store.compareAndSwapInt(4, 0, 9), 7) << "not swapped: answers the value read";
    EXPECT_EQ(store.readableBuffer()[4], 7);

    // Both calls answer the old length, 8. The first expected 3 and changes nothing, the second
    // expected 8 and sets 100.
    EXPECT_EQ(store.compareAndSwapLength(3, 100), 8u);
    EXPECT_EQ(store.getLength(), 8u);
    EXPECT_EQ(store.compareAndSwapLength(8, 100), 8u);
    EXPECT_EQ(store.getLength(), 100u);
}

TEST_F(ByteArrayTest, ExternalMemoryFollowsTheCapacity)
{
    const uint64_t before = gc()->externalBytes(0);
    store.setLength(5000);
    EXPECT_EQ(gc()->externalBytes(0), before + store.getCapacity());
    {
        // The copy gets storage of its own with the same capacity, so the reported amount doubles.
        // The inner scope destroys it, and its share must be gone before the last check.
        ByteArray duplicate(errors.get(), store);
        EXPECT_EQ(duplicate.getLength(), 5000u);
        EXPECT_NE(duplicate.readableBuffer(), store.readableBuffer());
        EXPECT_EQ(gc()->externalBytes(0), before + 2 * uint64_t(store.getCapacity()));
    }
    store.clear();
    EXPECT_EQ(gc()->externalBytes(0), before);
}

TEST_F(ByteArrayTest, ShareableCopiesHoldOneStorage)
{
    // Must come before the copy: in the previous test a store that was not made shareable got
    // separate storage when copied.
    store.makeShareable();
    store.setLength(16);
    ByteArray second(errors.get(), store);
    EXPECT_TRUE(second.isShareable());
    EXPECT_TRUE(store.isShared());
    EXPECT_EQ(second.readableBuffer(), store.readableBuffer());
    *second.writableByteAt(3) = 0x33;
    // A write through one store is visible through the other, unlike copy-on-write bytes, which
    // are copied at the first write.
    EXPECT_EQ(store.readableBuffer()[3], 0x33);
}

using ByteArrayDeathTest = ByteArrayTest;

// The suite name ends in DeathTest, so googletest runs it ahead of the ordinary suites.
TEST_F(ByteArrayDeathTest, AGuardMismatchStopsTheProcess)
{
    store.setLength(10);
    // EXPECT_DEATH runs its statement in a child process, so this process survives with the record
    // still mismatched. The same call at the end undoes the change. Without it, destroying the
    // store would meet the mismatch.
    store.bufferRecord()->corruptCapacityCheckForTest();
    EXPECT_DEATH(store.getCapacity(), "");
    // The length setter reaches the guard as well as the plain capacity read above.
    EXPECT_DEATH(store.setLength(100000), "");
    store.bufferRecord()->corruptCapacityCheckForTest(); // mended, for the store's destruction
}

} // namespace
} // namespace tvmplus
