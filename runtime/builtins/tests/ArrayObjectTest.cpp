// runtime/builtins/tests/ArrayObjectTest.cpp: Array storage (dense part,
// sparse fallback, density rule), length rules, the instance natives, the
// constructor, and the VM's ways of making and indexing arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/builtins/tests/ArrayTestSupport.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/AotIndexed.h"
#include "runtime/vm/exec/AotLiterals.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::array_object_test {
namespace {

class ArrayObjectTest : public array_test::ArrayFixture { };

// The density rule decides where an element store lands.
TEST_F(ArrayObjectTest, StoresKeepTheArrayDenseWhileTheRuleHolds)
{
    struct Case {
        const char* what;
        std::vector<int32_t> start;
        uint32_t index;
        int32_t denseStart; // -1: sparse
        uint32_t length;
    };
    const Case cases[] = {
        { "index 100 into an empty array starts the dense part there", {}, 100, 100, 101 },
        { "index 40 into one element: 41 entries with 2 used fail the rule", { 7 }, 40, -1, 41 },
        { "index 20 into one element: 21 entries may be holes", { 7 }, 20, 0, 21 },
        { "index 2^32 - 2 goes sparse and makes the length 2^32 - 1", {}, 4294967294u, -1, 4294967295u },
        { "index 2^32 - 1 is a name: the length stays", { 7 }, 4294967295u, -1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrayObject* a = ints(c.start);
        a->setUintProperty(c.index, intToAtom(9));
        EXPECT_EQ(a->denseStart(), c.denseStart);
        EXPECT_EQ(a->getLength(), c.length);
        EXPECT_EQ(a->getUintProperty(c.index), intToAtom(9));
        if (!c.start.empty()) {
            EXPECT_EQ(a->getUintProperty(0), intToAtom(7));
        }
    }

    // Filling backwards extends the dense part into its spare room at once
    // and never turns it sparse.
    ArrayObject* backwards = array();
    for (uint32_t i = 100; i-- > 0;)
        backwards->setUintProperty(i, intToAtom(int32_t(i)));
    EXPECT_EQ(backwards->denseStart(), 0);
    EXPECT_EQ(backwards->denseUsed(), 100u);
    EXPECT_EQ(backwards->getUintProperty(57), intToAtom(57));

    // A dynamic read of "length" gives the unsigned length.
    ArrayObject* longest = array();
    longest->setUintProperty(4294967294u, intToAtom(1));
    EXPECT_EQ(core()->atomToNumber(longest->getAtomProperty(str("length"))), 4294967295.0);
}

// The dense entries as a collected copy for spreading: holes read as
// undefined, an empty list gives none.
TEST_F(ArrayObjectTest, CopyDenseAtoms)
{
    ArrayObject* a = ints({ 1, 2, 3 });
    a->deleteUintProperty(1);
    ASSERT_EQ(a->denseLength(), 3u);
    const Atom* copy = a->copyDenseAtoms();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], intToAtom(1));
    EXPECT_EQ(copy[1], kUndefinedAtom);
    EXPECT_EQ(copy[2], intToAtom(3));
    EXPECT_EQ(array()->copyDenseAtoms(), nullptr);
}

TEST_F(ArrayObjectTest, DeletesAndLengthWrites)
{
    ArrayObject* a = ints({ 1, 2, 3, 4 });
    EXPECT_TRUE(a->deleteUintProperty(1));
    EXPECT_EQ(a->getLength(), 4u) << "a delete never changes the length";
    EXPECT_EQ(elements(a), "1,_,3,4");
    a->setLength(2);
    EXPECT_EQ(elements(a), "1,_");
    EXPECT_FALSE(a->hasUintProperty(3));
    a->deleteUintProperty(0);
    EXPECT_EQ(a->denseStart(), 0) << "the only element gone: the dense part restarts at 0";
    EXPECT_EQ(a->denseLength(), 0u);

    ArrayObject* empty = array();
    empty->setLength(100);
    EXPECT_TRUE(empty->isDense());
    EXPECT_EQ(empty->denseLength(), 0u);

    ArrayObject* one = ints({ 5 });
    one->setLength(100);
    EXPECT_EQ(one->denseStart(), ArrayObject::kSparse);
    EXPECT_EQ(one->getUintProperty(0), intToAtom(5));

    // Sparse: a shorter length drops the index keys at and past it, never
    // the named properties. The dynamic "length" write is ToUint32.
    one->setUintProperty(50, intToAtom(6));
    one->setAtomProperty(str("name"), intToAtom(7));
    one->setAtomProperty(str("length"), intToAtom(10));
    EXPECT_EQ(one->getLength(), 10u);
    EXPECT_FALSE(one->hasUintProperty(50));
    EXPECT_EQ(one->getUintProperty(0), intToAtom(5));
    EXPECT_EQ(one->getAtomProperty(str("name")), intToAtom(7));
}

TEST_F(ArrayObjectTest, EnumerationGivesDenseElementsThenDynamicProperties)
{
    ArrayObject* a = ints({ 1, 2, 3, 4 });
    a->deleteUintProperty(0);
    a->deleteUintProperty(2);
    a->setAtomProperty(str("x"), intToAtom(9));
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (int32_t i = a->nextNameIndex(0); i > 0; i = a->nextNameIndex(i)) {
        names.push_back(text(a->nextName(i)));
        values.push_back(text(a->nextValue(i)));
    }
    EXPECT_EQ(names, (std::vector<std::string> { "1", "3", "x" }));
    EXPECT_EQ(values, (std::vector<std::string> { "2", "4", "9" }));
}

TEST_F(ArrayObjectTest, InstanceNatives)
{
    // pop past the dense part: undefined, and the length falls by one.
    ArrayObject* a = array();
    a->setLength(5);
    a->setUintProperty(0, intToAtom(1));
    EXPECT_EQ(a->pop(), kUndefinedAtom);
    EXPECT_EQ(a->getLength(), 4u);
    EXPECT_EQ(a->getUintProperty(0), intToAtom(1));

    // push extends the dense part to the length with holes first.
    EXPECT_EQ(a->push(intToAtom(2)), 5u);
    EXPECT_EQ(elements(a), "1,_,_,_,2");
    EXPECT_EQ(a->pop(), intToAtom(2));

    ArrayObject* b = ints({ 3, 4 });
    const Atom front[] = { intToAtom(1), intToAtom(2) };
    EXPECT_EQ(b->unshift(front, 2), 4u);
    EXPECT_EQ(elements(b), "1,2,3,4");
    b->insertAt(-1, intToAtom(9));
    EXPECT_EQ(elements(b), "1,2,3,9,4");
    b->insertAt(100, intToAtom(8));
    EXPECT_EQ(elements(b), "1,2,3,9,4,8");
    EXPECT_EQ(b->removeAt(-3), intToAtom(9));
    EXPECT_EQ(b->removeAt(0), intToAtom(1));
    EXPECT_EQ(elements(b), "2,3,4,8");
    EXPECT_EQ(b->removeAt(100), kUndefinedAtom);

    // The same on a sparse array goes through the element operations.
    ArrayObject* s = ints({ 1 });
    s->setUintProperty(60, intToAtom(2));
    ASSERT_FALSE(s->isDense());
    const Atom zero = intToAtom(0);
    EXPECT_EQ(s->unshift(&zero, 1), 62u);
    EXPECT_EQ(s->getUintProperty(61), intToAtom(2));
    EXPECT_EQ(s->getUintProperty(1), intToAtom(1));
    EXPECT_EQ(s->pop(), intToAtom(2));
    EXPECT_EQ(s->getLength(), 61u);
    EXPECT_EQ(s->removeAt(0), zero);
    EXPECT_EQ(s->getUintProperty(0), intToAtom(1));
}

TEST_F(ArrayObjectTest, ConstructorTakesALengthOrTheElements)
{
    auto construct = [&](std::vector<Atom> args) {
        std::vector<Atom> argv { kNullObjectAtom };
        argv.insert(argv.end(), args.begin(), args.end());
        prototype_test::Outcome out;
        try {
            out.value = arrayClass()->construct(int32_t(args.size()), argv.data());
        } catch (const ScriptException& e) {
            out.errorId = library_boot_test::errorIdOf(e);
            out.thrown = text(e.atom());
        }
        return out;
    };
    auto made = [](const prototype_test::Outcome& out) {
        return static_cast<ArrayObject*>(atomPointer<ScriptObject>(out.value));
    };
    auto three = construct({ intToAtom(3) });
    ASSERT_EQ(three.errorId, 0) << three.thrown;
    EXPECT_EQ(made(three)->getLength(), 3u);
    EXPECT_EQ(elements(made(three)), "_,_,_");

    for (Atom bad : { core()->doubleToAtom(3.5), intToAtom(-1) }) {
        const auto out = construct({ bad });
        EXPECT_EQ(out.errorId, 1005) << out.thrown;
        EXPECT_NE(out.thrown.find("RangeError"), std::string::npos) << out.thrown;
    }
    EXPECT_EQ(elements(made(construct({ str("3") }))), "3");
    EXPECT_EQ(elements(made(construct({ intToAtom(1), str("b") }))), "1,b");

    // Called as a function it constructs.
    Atom argv[2] = { kNullObjectAtom, intToAtom(2) };
    const Atom called = arrayClass()->call(1, argv);
    ASSERT_TRUE(atomIsObject(called));
    EXPECT_EQ(atomPointer<ScriptObject>(called)->getLengthProperty(), 2u);
    EXPECT_NE(atomPointer<ScriptObject>(called)->asArray(), nullptr);
}

// Rest arrays, argument arrays and array literals are Arrays holding the
// values; the array element entries use the Array's own index rules.
TEST_F(ArrayObjectTest, VmPathsMakeAndIndexArrays)
{
    auto* join = static_cast<FunctionObject*>(function(arrayClass(), "join"));
    MethodEnv* env = join->env();
    Atom argv[4] = { kNullObjectAtom, str("sep"), intToAtom(1), intToAtom(2) };
    ScriptObject* rest = env->createRest(argv, 3);
    ASSERT_NE(rest, nullptr);
    ASSERT_NE(rest->asArray(), nullptr);
    EXPECT_EQ(elements(rest), "1,2");
    ScriptObject* arguments = env->createArguments(argv, 3);
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(elements(arguments), "sep,1,2");
    const Atom literal = aotNewArrayEnv(env, argv + 1, 3);
    EXPECT_EQ(elements(atomPointer<ScriptObject>(literal)), "sep,1,2");

    ArrayObject* a = ints({ 10, 11 });
    a->setAtomProperty(str("-1"), intToAtom(5));
    EXPECT_EQ(aotArrayGetInt(nullptr, -1, a), intToAtom(5));
    EXPECT_EQ(aotArrayGetInt(nullptr, 1, a), intToAtom(11));
    EXPECT_EQ(aotArrayGetUint(nullptr, 0, a), intToAtom(10));
    EXPECT_EQ(aotArrayGetDouble(nullptr, a, -0.0), intToAtom(10));
    aotArraySetDouble(nullptr, 1.5, a, intToAtom(6));
    EXPECT_EQ(a->getAtomProperty(str("1.5")), intToAtom(6));
    aotArraySetInt(nullptr, 2, a, intToAtom(12));
    aotArraySetUint(nullptr, 3, a, intToAtom(13));
    EXPECT_EQ(elements(a), "10,11,12,13");
    EXPECT_EQ(aotArrayGetDouble(nullptr, a, 3.0), intToAtom(13));
}

// An Array made for a known count holds room for it at once (at least
// the list's minimum of 4), so filling it never replaces its storage; it
// delegates to Array.prototype, counted, and starts dense and empty.
TEST_F(ArrayObjectTest, NewArrayHoldsItsCapacityFromTheStart)
{
    ScriptObject* prototype = arrayClass()->prototypePtr();
    for (const uint32_t capacity : { 0u, 1u, 4u, 5u, 37u, 1000u }) {
        SCOPED_TRACE(capacity);
        const uint32_t countBefore = prototype->refCount();
        ArrayObject* a = arrayClass()->newArray(capacity);
        EXPECT_EQ(a->getDelegate(), prototype);
        EXPECT_EQ(prototype->refCount(), countBefore + 1);
        EXPECT_TRUE(a->isDense());
        EXPECT_EQ(a->getLength(), 0u);
        const uint64_t made = a->memorySize();
        const uint32_t room = std::max(capacity, 4u);
        EXPECT_GE(made, uint64_t(a->traits()->totalSize()) + uint64_t(room) * sizeof(Atom));
        for (uint32_t i = 0; i < room; ++i)
            a->push(intToAtom(int32_t(i)));
        EXPECT_EQ(a->memorySize(), made);
        EXPECT_EQ(a->getLength(), room);
        EXPECT_EQ(a->getUintProperty(room - 1), intToAtom(int32_t(room - 1)));
        a->setDelegate(nullptr);
        EXPECT_EQ(prototype->refCount(), countBefore);
    }
}

} // namespace
} // namespace tvmplus::array_object_test
