// runtime/builtins/tests/ArrayPrototypeTest.cpp: Array's class initialiser
// and the functions it puts on Array.prototype, in a booted toplevel.
#include <gtest/gtest.h>

#include "gen/builtin/Array.h"
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/ArrayVectorTestSupport.h"

namespace tvmplus::array_prototype_test {
namespace {

using prototype_test::PrototypeFixture;

class ArrayPrototypeTest : public PrototypeFixture {
protected:
    ClassClosure* array() { return cls(builtinlib::classes::Array); }
};

const char* const kFunctions[] = {"join", "pop", "toString", "toLocaleString", "push", "reverse", "concat",
                                  "shift", "slice", "unshift", "splice", "sort", "sortOn", "indexOf",
                                  "lastIndexOf", "every", "filter", "forEach", "map", "some"};

TEST_F(ArrayPrototypeTest, InitialiserSetsConstantsAndHiddenFunctionsInOrder)
{
    auto* arrayClass = static_cast<ArrayClass*>(array());
    builtinlib::ArrayClassSlotsAccess<> slots(arrayClass);
    EXPECT_EQ(slots.CASEINSENSITIVE(), 1u);
    EXPECT_EQ(slots.DESCENDING(), 2u);
    EXPECT_EQ(slots.UNIQUESORT(), 4u);
    EXPECT_EQ(slots.RETURNINDEXEDARRAY(), 8u);
    EXPECT_EQ(slots.NUMERIC(), 16u);
    EXPECT_EQ(slots.length(), 1);

    ScriptObject* proto = array()->prototypePtr();
    // Nothing a for-in loop would see, and each function is a distinct
    // function object stored under its name.
    EXPECT_TRUE(ownNames(proto).empty());
    std::vector<ScriptObject*> seen;
    for (const char* name : kFunctions) {
        ScriptObject* f = function(array(), name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_FALSE(proto->getPropertyIsEnumerable(str(name))) << name;
        for (ScriptObject* g : seen)
            EXPECT_NE(f, g) << name;
        seen.push_back(f);
    }
}

// toString and toLocaleString take only Arrays; the others take any value.
TEST_F(ArrayPrototypeTest, ReceiverChecksAndGenericPush)
{
    ScriptObject* plain = cls(builtinlib::classes::Object)->newPlainInstance();
    for (const char* name : {"toString", "toLocaleString"}) {
        const auto out = call(function(array(), name), plain->toAtom());
        EXPECT_EQ(out.errorId, 1034) << name << ": " << out.thrown;
    }

    // push on a plain object: stores from its length (absent: 0) on and
    // writes the new length, which it answers as computed.
    ScriptObject* push = function(array(), "push");
    auto out = call(push, plain->toAtom(), {str("a"), intToAtom(7)});
    ASSERT_EQ(out.errorId, 0) << out.thrown;
    EXPECT_EQ(out.result, intToAtom(2));
    EXPECT_EQ(plain->getUintProperty(0), str("a"));
    EXPECT_EQ(plain->getUintProperty(1), intToAtom(7));
    EXPECT_EQ(plain->getAtomProperty(str("length")), intToAtom(2));
    out = call(push, plain->toAtom(), {kNullObjectAtom});
    EXPECT_EQ(out.result, intToAtom(3));
    EXPECT_EQ(plain->getUintProperty(2), kNullObjectAtom);
}

// unshift on a plain object moves present elements up, deletes where an
// absent one would land, and puts the arguments in front.
TEST_F(ArrayPrototypeTest, GenericUnshiftKeepsHoles)
{
    ScriptObject* o = cls(builtinlib::classes::Object)->newPlainInstance();
    o->setUintProperty(0, str("x"));
    o->setUintProperty(3, str("stale"));
    o->setAtomProperty(str("length"), intToAtom(2));
    const auto out = call(function(array(), "unshift"), o->toAtom(), {intToAtom(1), intToAtom(2)});
    ASSERT_EQ(out.errorId, 0) << out.thrown;
    EXPECT_EQ(out.result, intToAtom(4));
    EXPECT_EQ(o->getUintProperty(0), intToAtom(1));
    EXPECT_EQ(o->getUintProperty(1), intToAtom(2));
    EXPECT_EQ(o->getUintProperty(2), str("x"));
    EXPECT_FALSE(o->hasUintProperty(3));
    EXPECT_EQ(o->getAtomProperty(str("length")), intToAtom(4));
}

// Functions that hand the receiver to a private static reach it: the
// statics are not written yet and raise Error 1001. (The error's text
// carries no method name in builds without the message table, so only the
// id is checked.) indexOf and lastIndexOf require their search element.
TEST_F(ArrayPrototypeTest, StaticsAreReachedWithTheReceiver)
{
    ScriptObject* plain = cls(builtinlib::classes::Object)->newPlainInstance();
    struct Case {
        const char* function;
        std::vector<Atom> args;
    };
    const Case cases[] = {{"join", {}},    {"pop", {}},   {"reverse", {}},
                          {"shift", {}},   {"slice", {}}, {"indexOf", {intToAtom(1)}},
                          {"lastIndexOf", {intToAtom(1)}}};
    for (const Case& c : cases) {
        const auto out = call(function(array(), c.function), plain->toAtom(), c.args);
        EXPECT_EQ(out.errorId, 1001) << c.function << ": " << out.thrown;
    }
    // splice without arguments answers undefined and calls nothing.
    const auto none = call(function(array(), "splice"), plain->toAtom());
    EXPECT_EQ(none.errorId, 0) << none.thrown;
    EXPECT_EQ(none.result, kUndefinedAtom);
}

} // namespace
} // namespace tvmplus::array_prototype_test
