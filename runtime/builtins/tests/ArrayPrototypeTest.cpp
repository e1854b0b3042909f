// runtime/builtins/tests/ArrayPrototypeTest.cpp: Array's class initialiser
// and the functions it puts on Array.prototype, in a booted toplevel.
#include <gtest/gtest.h>

#include "gen/builtin/Array.h"
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"

namespace tvmplus::array_prototype_test {
namespace {

using prototype_test::Outcome;
using prototype_test::PrototypeFixture;

class ArrayPrototypeTest : public PrototypeFixture {
protected:
    ClassClosure* array() { return classOf(builtinlib::classes::Array); }
};

// The constants are the declared values (the functions are checked against
// the declarations in DeclaredFunctionsTest).
TEST_F(ArrayPrototypeTest, InitialiserSetsConstants)
{
    auto* arrayClass = static_cast<ArrayClass*>(array());
    builtinlib::ArrayClassSlotsAccess<> slots(arrayClass);
    EXPECT_EQ(slots.CASEINSENSITIVE(), 1u);
    EXPECT_EQ(slots.DESCENDING(), 2u);
    EXPECT_EQ(slots.UNIQUESORT(), 4u);
    EXPECT_EQ(slots.RETURNINDEXEDARRAY(), 8u);
    EXPECT_EQ(slots.NUMERIC(), 16u);
    EXPECT_EQ(slots.length(), 1);
}

// toString and toLocaleString take only Arrays; the others take any value.
TEST_F(ArrayPrototypeTest, ReceiverChecksAndGenericPush)
{
    ScriptObject* plain = classOf(builtinlib::classes::Object)->newPlainInstance();
    for (const char* name : { "toString", "toLocaleString" }) {
        const auto out = call(functionOf(array()->prototypePtr(), name), plain->toAtom());
        EXPECT_EQ(out.errorId, 1034) << name << ": " << out.thrown;
    }

    // push on a plain object: stores from its length (absent: 0) on and
    // writes the new length, which it answers as computed.
    ScriptObject* push = functionOf(array()->prototypePtr(), "push");
    auto out = call(push, plain->toAtom(), { str("a"), intToAtom(7) });
    ASSERT_EQ(out.errorId, 0) << out.thrown;
    EXPECT_EQ(out.value, intToAtom(2));
    EXPECT_EQ(plain->getUintProperty(0), str("a"));
    EXPECT_EQ(plain->getUintProperty(1), intToAtom(7));
    EXPECT_EQ(plain->getAtomProperty(str("length")), intToAtom(2));
    out = call(push, plain->toAtom(), { kNullObjectAtom });
    EXPECT_EQ(out.value, intToAtom(3));
    EXPECT_EQ(plain->getUintProperty(2), kNullObjectAtom);
}

// unshift on a plain object moves present elements up, deletes where an
// absent one would land, and puts the arguments in front.
TEST_F(ArrayPrototypeTest, GenericUnshiftKeepsHoles)
{
    ScriptObject* o = classOf(builtinlib::classes::Object)->newPlainInstance();
    o->setUintProperty(0, str("x"));
    o->setUintProperty(3, str("stale"));
    o->setAtomProperty(str("length"), intToAtom(2));
    const auto out
        = call(functionOf(array()->prototypePtr(), "unshift"), o->toAtom(), { intToAtom(1), intToAtom(2) });
    ASSERT_EQ(out.errorId, 0) << out.thrown;
    EXPECT_EQ(out.value, intToAtom(4));
    EXPECT_EQ(o->getUintProperty(0), intToAtom(1));
    EXPECT_EQ(o->getUintProperty(1), intToAtom(2));
    EXPECT_EQ(o->getUintProperty(2), str("x"));
    EXPECT_FALSE(o->hasUintProperty(3));
    EXPECT_EQ(o->getAtomProperty(str("length")), intToAtom(4));
}

// Functions that hand the receiver to a private static work on any object
// through its length and indexed properties.
TEST_F(ArrayPrototypeTest, StaticsWorkOnAnyObject)
{
    ScriptObject* o = classOf(builtinlib::classes::Object)->newPlainInstance();
    o->setUintProperty(0, str("a"));
    o->setUintProperty(1, str("b"));
    o->setAtomProperty(str("length"), intToAtom(2));
    auto run = [&](const char* name, std::vector<Atom> args = {}) {
        return call(functionOf(array()->prototypePtr(), name), o->toAtom(), std::move(args));
    };

    EXPECT_EQ(text(run("join").value), "a,b");
    EXPECT_EQ(run("indexOf", { str("b") }).value, intToAtom(1));
    EXPECT_EQ(run("lastIndexOf", { str("a") }).value, intToAtom(0));
    const Outcome slice = run("slice");
    ASSERT_EQ(slice.errorId, 0) << slice.thrown;
    EXPECT_EQ(text(slice.value), "a,b");
    EXPECT_EQ(run("reverse").value, o->toAtom());
    EXPECT_EQ(o->getUintProperty(0), str("b"));
    EXPECT_EQ(run("shift").value, str("b"));
    EXPECT_EQ(run("pop").value, str("a"));
    EXPECT_EQ(o->getAtomProperty(str("length")), intToAtom(0));
    EXPECT_FALSE(o->hasUintProperty(0));
    // After a collection (which may drop the functions' signatures) they
    // still take any receiver.
    core()->gc()->collect();
    EXPECT_EQ(run("join").errorId, 0);
    // splice without arguments answers undefined and calls nothing.
    const auto none = run("splice");
    EXPECT_EQ(none.errorId, 0) << none.thrown;
    EXPECT_EQ(none.value, kUndefinedAtom);
}

} // namespace
} // namespace tvmplus::array_prototype_test
