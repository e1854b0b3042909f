// runtime/builtins/tests/VectorObjectTest.cpp: typed vector storage: the
// element conversions, names and limits, fixed vectors, the natives that
// move elements, and enumeration.
#include <cmath>

#include <gtest/gtest.h>

#include "runtime/builtins/tests/VectorTestSupport.h"

namespace tvmplus::vector_test {
namespace {

// Builds vectors through make, drives them by indexed stores and reads, by name, or by dispatch id
// as script does, and compares the outcome. The calls expected to raise go through run or method,
// which hand back an Outcome holding the error id, message and value, so one table can mix
// successes and failures. An errorId of 0 stands for success. The fixture clears the compatibility
// bits before each test, and a test that sets them has to clear them again before checks that rely
// on the default.
class VectorObjectTest : public VectorFixture { };

// Every store converts to the element type; an object vector's element
// type may refuse a value.
TEST_F(VectorObjectTest, StoresConvertToTheElementType)
{
    struct Case {
        const char* name;
        BaseVectorClass* cls;
        Atom value;
        Atom expected;
        // Where this is nonzero the row's expected value is not read, so the refused row can put 0
        // there.
        int32_t errorId;
    };
    // Worked values: 4294967301 less 2^32 leaves 5; -1 as a uint is 2^32 - 1 = 4294967295; -2.7
    // goes to -2, where rounding down would give -3.
    const Case cases[] = {
        { "int wraps modulo 2^32", vectorClass(kIntVector), num(4294967296.0 + 5), intToAtom(5), 0 },
        { "int NaN is 0", vectorClass(kIntVector), num(std::nan("")), intToAtom(0), 0 },
        { "int truncates", vectorClass(kIntVector), num(-2.7), intToAtom(-2), 0 },
        { "uint -1", vectorClass(kUIntVector), intToAtom(-1), num(4294967295.0), 0 },
        { "Number of a string", vectorClass(kDoubleVector), str("2.5"), num(2.5), 0 },
        { "* undefined is null", vectorClass(kObjectVector), kUndefinedAtom, kNullObjectAtom, 0 },
        { "String of a number", vectorOf(builtinlib::classes::String), intToAtom(5), str("5"), 0 },
        { "a class refuses a number", vectorOf(builtinlib::classes::Array), intToAtom(5), 0, 1034 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector starts empty, so the store at index 0 is an append and a refused value can be
        // told from the length.
        BaseVectorObject* v = make(c.cls, {});
        const Outcome out = run([&] {
            v->setUintProperty(0, c.value);
            return v->getUintProperty(0);
        });
        EXPECT_EQ(out.errorId, c.errorId) << out.message;
        if (c.errorId == 0) {
            // Strict equality compares the values, so the check does not depend on how a number
            // such as 4294967295 is held in its atom.
            EXPECT_EQ(core()->strictEquals(out.value, c.expected), kTrueAtom) << text(out.value);
            EXPECT_EQ(atomIsString(out.value), atomIsString(c.expected));
        } else {
            EXPECT_EQ(v->elementCount(), 0u) << "a refused value is not stored";
        }
    }
}

// Names: indexes, invalid numbers (flag 4 turns them into range errors)
// and ordinary names, which only the prototype chain can answer.
TEST_F(VectorObjectTest, NamesAndLimits)
{
    // Length 3 is the number the range messages below end with.
    BaseVectorObject* v = make(kIntVector, ints({ 10, 11, 12 }));
    struct Case {
        const char* name;
        uint32_t flags;
        bool write;
        int32_t errorId;
        const char* message;
    };
    // Flag 4 changes the reads of "1.5" and "-1" from 1069 to 1125, but a write of "foo" stays
    // 1056 with or without it. A write at 5 is refused because only an index below the length, or
    // equal to it as an append, is accepted.
    const Case cases[] = {
        { "1.5", 0, false, 1069, nullptr },
        { "1.5", 4, false, 1125, "The index 1.5 is out of range 3." },
        { "1.5", 0, true, 1056, nullptr },
        { "-1", 0, false, 1069, nullptr },
        { "-1", 4, false, 1125, nullptr },
        { "foo", 0, true, 1056, nullptr },
        { "foo", 4, true, 1056, nullptr },
        { "7", 0, false, 1125, "The index 7 is out of range 3." },
        { "5", 0, true, 1125, "The index 5 is out of range 3." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.name) + (c.write ? " write" : " read") + " flags " + std::to_string(c.flags));
        // Set before each access, since the bits decide which error the same name raises.
        core()->setDefaultCompatibilityBits(c.flags);
        const Outcome out = run([&] {
            if (c.write)
                v->setAtomProperty(str(c.name), intToAtom(1));
            else
                return v->getAtomProperty(str(c.name));
            return kUndefinedAtom;
        });
        EXPECT_EQ(out.errorId, c.errorId) << out.message;
        if (c.message) {
            EXPECT_TRUE(prototype_test::PrototypeFixture::namesOrBare(out, c.message)) << out.message;
        }
    }
    // The checks below expect the default naming rules, whichever row ran last.
    core()->setDefaultCompatibilityBits(0);

    // "1e3" and "-0" are indexes; "01" is index 1 read as a number.
    EXPECT_EQ(v->getAtomProperty(str("-0")), intToAtom(10));
    EXPECT_EQ(v->getAtomProperty(str("01")), intToAtom(11));
    EXPECT_TRUE(v->hasAtomProperty(str("2")));
    EXPECT_FALSE(v->hasAtomProperty(str("3")));
    // The has query answers false for an invalid number, where the read of the same name raises
    // 1069.
    EXPECT_FALSE(v->hasAtomProperty(str("1.5")));
    // "1e3" is index 1000, past length 3. Error 1125 rather than 1069 shows it was taken as an
    // index.
    EXPECT_EQ(run([&] { return v->getAtomProperty(str("1e3")); }).errorId, 1125);

    // "-1" is an ordinary name first: a prototype may answer it.
    ScriptObject* prototype = classOf(kIntVector)->prototypePtr();
    // This has to follow the table: the property stays on the prototype, and the "-1" rows above
    // expect that nothing answers the name.
    prototype->setAtomProperty(str("-1"), str("from the prototype"));
    EXPECT_EQ(text(v->getAtomProperty(str("-1"))), "from the prototype");

    // Writing index 2 of an empty vector.
    BaseVectorObject* empty = make(kDoubleVector, {});
    // With length 0 only index 0 would append; index 2 would leave a gap and is refused.
    const Outcome out = run([&] {
        empty->setUintProperty(2, intToAtom(1));
        return kUndefinedAtom;
    });
    EXPECT_EQ(out.errorId, 1125);
    EXPECT_TRUE(prototype_test::PrototypeFixture::namesOrBare(out, "The index 2 is out of range 0."))
        << out.message;
}

// A fixed vector refuses every native that changes its length; element
// writes below the length and splice still work.
TEST_F(VectorObjectTest, FixedVectorsKeepTheirLength)
{
    for (uint32_t number : { kIntVector, kUIntVector, kDoubleVector, kObjectVector }) {
        SCOPED_TRACE(number);
        // make stores the three values first and sets the fixed flag last, since these appends
        // would be refused on a fixed vector.
        BaseVectorObject* v = make(number, ints({ 1, 2, 3 }), true);
        struct Call {
            uint32_t id;
            std::vector<Atom> args;
        };
        const Call calls[] = { { Dispatch::push, { intToAtom(4) } }, { Dispatch::pop, {} },
            { Dispatch::shift, {} }, { Dispatch::unshift, { intToAtom(0) } },
            { Dispatch::insertAt, { intToAtom(0), intToAtom(9) } }, { Dispatch::removeAt, { intToAtom(0) } },
            { Dispatch::length_set, { intToAtom(5) } } };
        for (const Call& c : calls) {
            // Seven refused calls run on the same vector. The later text "7,2,3" also shows that
            // none of them left a partial change behind.
            const Outcome out = method(v, c.id, c.args);
            EXPECT_EQ(out.errorId, 1126) << c.id;
            EXPECT_TRUE(prototype_test::PrototypeFixture::namesOrBare(
                out, "Cannot change the length of a fixed Vector."))
                << out.message;
        }
        // Index 3 equals the length, so on a growable vector this would append. On a fixed one it
        // is a range error, 1125, not the 1126 of the natives.
        EXPECT_EQ(run([&] {
            v->setUintProperty(3, intToAtom(4));
            return kUndefinedAtom;
        }).errorId,
            1125);
        v->setUintProperty(0, intToAtom(7));
        EXPECT_EQ(elements(v), "7,2,3");
        // Removes two elements from index 1 and puts 9 there, so the length goes from 3 to 2 even
        // though the vector is fixed.
        const Outcome spliced = method(v, Dispatch::splice, { intToAtom(1), intToAtom(2), intToAtom(9) });
        ASSERT_EQ(spliced.errorId, 0) << spliced.message;
        EXPECT_EQ(elements(v), "7,9");
    }
}

// Gives each kind a plain function pointer for the table below. The cast is unchecked, so V must
// be the object type that matches the vector's class.
template <class V> bool listInvariants(BaseVectorObject* v)
{
    return static_cast<V*>(v)->list().checkInvariants();
}

// Stores at the length append, into room or by growing: past a million
// bytes of storage (pages, then a region of its own) every element stays,
// the storage past the length stays empty, and set length, a shrink and a
// regrow read the kind's empty value, after which appends go on from the
// length.
TEST_F(VectorObjectTest, AppendsAtTheLengthKeepEveryElementAcrossGrowth)
{
    const struct {
        uint32_t number;
        bool (*invariants)(BaseVectorObject*);
    } kinds[] = { { kIntVector, listInvariants<IntVectorObject> },
        { kUIntVector, listInvariants<UIntVectorObject> },
        { kDoubleVector, listInvariants<DoubleVectorObject> },
        { kObjectVector, listInvariants<ObjectVectorObject> } };
    // Even at four bytes an element this is 1,200,000 bytes, enough to pass the million the test
    // is meant to cross.
    constexpr uint32_t kCount = 300000;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.number);
        BaseVectorObject* sized = make(kind.number, {});
        // Growing from empty makes an entry that was not stored to, so reading it gives the kind's
        // own empty value without a table of them.
        sized->changeLength(1);
        const Atom empty = sized->getUintProperty(0);

        BaseVectorObject* v = make(kind.number, {});
        // Each i equals the current length, so each store is an append. Values start at 1, so none
        // is zero and a lost element cannot pass for a zeroed one.
        for (uint32_t i = 0; i < kCount; ++i)
            v->setUintProperty(i, intToAtom(int32_t(i) + 1));
        ASSERT_EQ(v->elementCount(), kCount);
        EXPECT_TRUE(kind.invariants(v));
        // Read back only after all growth is done, so an element damaged by a later move is still
        // noticed.
        for (uint32_t i = 0; i < kCount; ++i)
            ASSERT_EQ(v->getUintProperty(i), intToAtom(int32_t(i) + 1)) << "element " << i;

        v->changeLength(kCount + 100);
        for (uint32_t i = kCount; i < kCount + 100; ++i)
            ASSERT_EQ(v->getUintProperty(i), empty) << "grown entry " << i;
        // The shrink drops positions that held values and the regrow exposes them again. A slot
        // not cleared on the way would show its old number, such as 11 at index 10.
        v->changeLength(10);
        EXPECT_TRUE(kind.invariants(v));
        v->changeLength(kCount);
        EXPECT_EQ(v->getUintProperty(9), intToAtom(10));
        for (uint32_t i = 10; i < kCount; ++i)
            ASSERT_EQ(v->getUintProperty(i), empty) << "regrown entry " << i;
        // An append after the regrow must land at 300000, and the store at 5 must overwrite in
        // place, so the length rises by one only.
        v->setUintProperty(kCount, intToAtom(-7));
        v->setUintProperty(5, intToAtom(-5));
        EXPECT_EQ(v->elementCount(), kCount + 1);
        // The uint kind reads -7 back as 4294967289; the others keep the sign.
        EXPECT_EQ(v->getUintProperty(kCount),
            kind.number == kUIntVector ? uintToAtom(uint32_t(-7)) : intToAtom(-7));
        EXPECT_EQ(
            v->getUintProperty(5), kind.number == kUIntVector ? uintToAtom(uint32_t(-5)) : intToAtom(-5));
        EXPECT_TRUE(kind.invariants(v));
    }
}

// insertAt and removeAt count a negative index from the end.
TEST_F(VectorObjectTest, InsertAtAndRemoveAt)
{
    BaseVectorObject* v = make(kObjectVector, { str("a"), str("b"), str("c") });
    // With length 3, -1 means index 2, so "x" goes in front of "c" and not after it.
    ASSERT_EQ(method(v, Dispatch::insertAt, { intToAtom(-1), str("x") }).errorId, 0);
    EXPECT_EQ(elements(v), "a,b,x,c");
    // An index past the end is brought back to the length, 4 here, so "y" is appended.
    ASSERT_EQ(method(v, Dispatch::insertAt, { intToAtom(10), str("y") }).errorId, 0);
    EXPECT_EQ(elements(v), "a,b,x,c,y");
    EXPECT_EQ(text(method(v, Dispatch::removeAt, { intToAtom(-1) }).value), "y");
    EXPECT_EQ(text(method(v, Dispatch::removeAt, { intToAtom(0) }).value), "a");
    EXPECT_EQ(elements(v), "b,x,c");

    BaseVectorObject* empty = make(kIntVector, {});
    // Unlike insertAt, removeAt does not clamp: index 0 of an empty vector has nothing to remove
    // and raises.
    const Outcome out = method(empty, Dispatch::removeAt, { intToAtom(0) });
    EXPECT_EQ(out.errorId, 1125);
    EXPECT_TRUE(prototype_test::PrototypeFixture::namesOrBare(out, "The index 0 is out of range 0."))
        << out.message;
}

// push, pop, shift and unshift; an empty vector pops its kind's empty value.
TEST_F(VectorObjectTest, EndsOfTheVector)
{
    BaseVectorObject* v = make(kUIntVector, {});
    // Returns the new length. The arguments are converted on the way in: 2.9 is stored as 2 and
    // "3" as 3.
    EXPECT_EQ(method(v, Dispatch::push, { intToAtom(1), num(2.9), str("3") }).value, intToAtom(3));
    EXPECT_EQ(method(v, Dispatch::unshift, { intToAtom(-1) }).value, intToAtom(4));
    EXPECT_EQ(elements(v), "4294967295,1,2,3");
    EXPECT_EQ(method(v, Dispatch::pop).value, intToAtom(3));
    // Compared as a number because the value is above the int range.
    EXPECT_EQ(core()->atomToNumber(method(v, Dispatch::shift).value), 4294967295.0);
    EXPECT_EQ(elements(v), "1,2");

    EXPECT_EQ(method(make(kDoubleVector, {}), Dispatch::pop).value, intToAtom(0));
    EXPECT_EQ(method(make(kDoubleVector, {}), Dispatch::shift).value, intToAtom(0));
    // An object vector pops undefined, while the entries that a longer length adds read null, as
    // the end of this test shows.
    EXPECT_EQ(method(make(kObjectVector, {}), Dispatch::pop).value, kUndefinedAtom);
    EXPECT_EQ(method(make(kObjectVector, {}), Dispatch::shift).value, kUndefinedAtom);

    // Setting the length clears what it drops and zeroes what it adds.
    BaseVectorObject* w = make(kObjectVector, { str("a"), str("b") });
    // Shrinks before growing, so that a "b" left in the dropped slot would reappear at index 1.
    ASSERT_EQ(method(w, Dispatch::length_set, { intToAtom(1) }).errorId, 0);
    ASSERT_EQ(method(w, Dispatch::length_set, { intToAtom(3) }).errorId, 0);
    EXPECT_EQ(elements(w), "a,null,null");
}

// for-in yields exactly the indexes, in order; for-each the elements.
TEST_F(VectorObjectTest, EnumerationYieldsTheIndexes)
{
    BaseVectorObject* v = make(kDoubleVector, { num(0.5), num(1.5), num(2.5) });
    EXPECT_EQ(ownNames(v), (std::vector<std::string> { "0", "1", "2" }));
    std::string values;
    // Positions count from 1 and 0 ends the walk, so position i stands for element i - 1: position
    // 1 yields 0.5.
    for (int32_t i = v->nextNameIndex(0); i > 0; i = v->nextNameIndex(i))
        values += text(v->nextValue(i)) + ";";
    EXPECT_EQ(values, "0.5;1.5;2.5;");
    // Position 4 is one past the last of three elements and answers undefined without raising.
    EXPECT_EQ(v->nextValue(4), kUndefinedAtom);
}

} // namespace
} // namespace tvmplus::vector_test
