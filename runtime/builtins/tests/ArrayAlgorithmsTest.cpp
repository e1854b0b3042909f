// runtime/builtins/tests/ArrayAlgorithmsTest.cpp: Array's private statics
// through the prototype functions and the TX3 methods' natives: join,
// concat, slice, splice, indexOf and the iterations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/builtin/Array.h"
#include "runtime/builtins/tests/ArrayTestSupport.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::array_algorithms_test {
namespace {

class ArrayAlgorithmsTest : public array_test::ArrayFixture {
protected:
    prototype_test::Outcome run(const char* name, Atom receiver, std::vector<Atom> args = {})
    {
        return call(function(arrayClass(), name), receiver, std::move(args));
    }
    ArrayObject* resultArray(const prototype_test::Outcome& out)
    {
        EXPECT_EQ(out.errorId, 0) << out.thrown;
        return atomIsObject(out.value) ? atomPointer<ScriptObject>(out.value)->asArray() : nullptr;
    }
};

TEST_F(ArrayAlgorithmsTest, JoinSkipsNullAndUndefined)
{
    ArrayObject* a = array({ intToAtom(1), kNullObjectAtom, kUndefinedAtom, intToAtom(4) });
    EXPECT_EQ(text(run("join", a->toAtom()).value), "1,,,4");
    EXPECT_EQ(text(run("join", a->toAtom(), { kUndefinedAtom }).value), "1,,,4");
    EXPECT_EQ(text(run("join", a->toAtom(), { str("-") }).value), "1---4");
    EXPECT_EQ(text(run("join", array()->toAtom()).value), "");
    EXPECT_EQ(text(run("toString", ints({ 1, 2 })->toAtom()).value), "1,2");
}

// A dense source keeps its holes on the fast path; a sparse one gives
// undefined values for its missing elements.
TEST_F(ArrayAlgorithmsTest, ConcatKeepsHolesOnlyOnTheDensePath)
{
    ArrayObject* dense = ints({ 1 });
    dense->setUintProperty(2, intToAtom(3));
    ArrayObject* sparse = ints({ 1 });
    sparse->setUintProperty(40, intToAtom(3));
    ASSERT_FALSE(sparse->isDense());

    ArrayObject* fromDense = resultArray(run("concat", array()->toAtom(), { dense->toAtom() }));
    ASSERT_NE(fromDense, nullptr);
    EXPECT_EQ(elements(fromDense), "1,_,3");
    ArrayObject* fromSparse = resultArray(run("concat", array()->toAtom(), { sparse->toAtom() }));
    ASSERT_NE(fromSparse, nullptr);
    EXPECT_EQ(fromSparse->getLength(), 41u);
    EXPECT_TRUE(fromSparse->hasUintProperty(1));
    EXPECT_EQ(fromSparse->getUintProperty(1), kUndefinedAtom);

    // Values that are not Arrays are one element each, objects included;
    // a non-Array receiver contributes nothing.
    ScriptObject* o = plainObject();
    ArrayObject* mixed = resultArray(
        run("concat", array()->toAtom(), { intToAtom(1), ints({ 2 })->toAtom(), intToAtom(3), o->toAtom() }));
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->getLength(), 4u);
    EXPECT_EQ(mixed->getUintProperty(3), o->toAtom());
    EXPECT_EQ(elements(resultArray(run("concat", o->toAtom(), { intToAtom(5) }))), "5");
}

TEST_F(ArrayAlgorithmsTest, SliceAndSpliceBounds)
{
    auto five = [&] { return ints({ 0, 1, 2, 3, 4 }); };
    struct SliceCase {
        std::vector<Atom> args;
        const char* expected;
    };
    const SliceCase slices[] = {
        { { core()->doubleToAtom(-1.5) }, "3,4" },
        { { intToAtom(-2) }, "3,4" },
        { { intToAtom(2), intToAtom(1) }, "" },
        { { intToAtom(1), intToAtom(3) }, "1,2" },
        { {}, "0,1,2,3,4" },
    };
    for (const SliceCase& c : slices)
        EXPECT_EQ(elements(resultArray(run("slice", five()->toAtom(), c.args))), c.expected);
    EXPECT_EQ(run("slice", intToAtom(5)).value, kNullObjectAtom) << "slice of a number gives null";

    ArrayObject* a = five();
    EXPECT_EQ(elements(resultArray(run("splice", a->toAtom(), { intToAtom(1), intToAtom(-3) }))), "");
    EXPECT_EQ(elements(a), "0,1,2,3,4");
    EXPECT_EQ(
        elements(resultArray(run("splice", a->toAtom(), { intToAtom(1), intToAtom(2), str("x") }))), "1,2");
    EXPECT_EQ(elements(a), "0,x,3,4");
    EXPECT_EQ(elements(resultArray(run("splice", a->toAtom(), { intToAtom(1) }))), "x,3,4");
    EXPECT_EQ(elements(a), "0");

    // A sparse array moves its missing elements as undefined values and
    // deletes the vacated indexes at the top.
    ArrayObject* s = ints({ 0, 1 });
    s->setUintProperty(40, intToAtom(40));
    ASSERT_FALSE(s->isDense());
    EXPECT_EQ(elements(resultArray(run("splice", s->toAtom(), { intToAtom(0), intToAtom(1) }))), "0");
    EXPECT_EQ(s->getLength(), 40u);
    EXPECT_EQ(s->getUintProperty(0), intToAtom(1));
    EXPECT_TRUE(s->hasUintProperty(1));
    EXPECT_EQ(s->getUintProperty(39), intToAtom(40));
    EXPECT_FALSE(s->hasUintProperty(40));
}

TEST_F(ArrayAlgorithmsTest, IndexOfFindsHolesAsUndefined)
{
    ArrayObject* a = ints({ 1, 2 });
    a->setUintProperty(3, intToAtom(4));
    EXPECT_EQ(run("indexOf", a->toAtom(), { kUndefinedAtom }).value, intToAtom(2));
    EXPECT_EQ(run("indexOf", a->toAtom(), { intToAtom(4), intToAtom(-1) }).value, intToAtom(3));
    EXPECT_EQ(run("indexOf", a->toAtom(), { core()->doubleToAtom(1.0) }).value, intToAtom(0));
    EXPECT_EQ(run("lastIndexOf", a->toAtom(), { intToAtom(1), intToAtom(-100) }).value, intToAtom(0));
    EXPECT_EQ(run("lastIndexOf", a->toAtom(), { str("1") }).value, intToAtom(-1));
}

// Only results that are exactly true count; the count is read once.
TEST_F(ArrayAlgorithmsTest, IterationsCountOnlyTrue)
{
    std::vector<Atom> seen;
    auto answering = [&](Atom r) {
        return native([&seen, r](Atom, const std::vector<Atom>& args) {
            seen.push_back(args.at(1));
            return r;
        });
    };
    ArrayObject* a = ints({ 1, 2, 3 });
    struct Case {
        const char* name;
        Atom answer;
        const char* expected;
    };
    const Case cases[] = {
        { "every", kTrueAtom, "true" },
        { "every", intToAtom(1), "false" },
        { "some", intToAtom(1), "false" },
        { "some", kTrueAtom, "true" },
        { "filter", intToAtom(1), "" },
        { "filter", kTrueAtom, "1,2,3" },
        { "map", str("m"), "m,m,m" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " answering " + text(c.answer));
        const auto out = run(c.name, a->toAtom(), { answering(c.answer)->toAtom() });
        ASSERT_EQ(out.errorId, 0) << out.thrown;
        ArrayObject* made
            = atomIsObject(out.value) ? atomPointer<ScriptObject>(out.value)->asArray() : nullptr;
        EXPECT_EQ(made ? elements(made) : text(out.value), c.expected);
    }

    // A callback that pushes onto the array does not extend the iteration.
    seen.clear();
    ArrayObject* grows = ints({ 1, 2 });
    auto* pusher = native([&seen, grows](Atom, const std::vector<Atom>& args) {
        seen.push_back(args.at(1));
        grows->push(args.at(0));
        return kUndefinedAtom;
    });
    ASSERT_EQ(run("forEach", grows->toAtom(), { pusher->toAtom() }).errorId, 0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(elements(grows), "1,2,1,2");

    // A null callback gives the fixed results.
    EXPECT_EQ(run("every", a->toAtom(), { kNullObjectAtom }).value, kTrueAtom);
    EXPECT_EQ(run("some", a->toAtom(), { kNullObjectAtom }).value, kFalseAtom);
}

// A method of a class as callback takes its own receiver: every, some,
// forEach and filter refuse any this argument but a null one (undefined
// counts as one given); map makes no check.
TEST_F(ArrayAlgorithmsTest, MethodCallbacksRefuseAThisArgument)
{
    ArrayObject* sink = ints({});
    MethodEnv* push = sink->vtable()->methodEnv(builtinlib::ArrayDispatch::push);
    const Atom method = ObjectCreators::current()->makeMethodClosure(push, sink->toAtom());
    ASSERT_NE(atomPointer<ScriptObject>(method)->asMethodClosure(), nullptr);
    const Atom a = ints({ 7 })->toAtom();
    const Atom other = ints({})->toAtom();
    for (const char* name : { "every", "some", "forEach", "filter" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(name, a, { method, other }).errorId, 1510);
        EXPECT_EQ(run(name, a, { method, kUndefinedAtom }).errorId, 1510);
        EXPECT_EQ(run(name, a, { method, kNullObjectAtom }).errorId, 0);
        EXPECT_EQ(run(name, a, { method }).errorId, 0);
    }
    // Each allowed call pushed (value, index, array) onto the bound array.
    EXPECT_EQ(sink->getLengthProperty(), 4u * 2u * 3u);
    EXPECT_EQ(run("map", a, { method, other }).errorId, 0);
    EXPECT_EQ(sink->getLengthProperty(), 4u * 2u * 3u + 3u);
}

} // namespace
} // namespace tvmplus::array_algorithms_test
