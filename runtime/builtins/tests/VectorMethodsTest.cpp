// runtime/builtins/tests/VectorMethodsTest.cpp: the vector methods and the
// functions on the vector prototypes, through the booted library.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/builtins/tests/VectorTestSupport.h"

namespace tvmplus::vector_test {
namespace {

// Runs the vector methods in two ways, directly through the dispatch table and through the
// functions on the prototypes, and compares results, error numbers and the receiver afterwards.
// Vectors are made by the fixture, and callbacks are native lambdas wrapped as function atoms. Two
// compatibility bits change what concat and the direct map answer. The tests concerned first check
// the behaviour without the bit and then set it on the core, so the order of their statements
// matters.
constexpr uint32_t k504525 = 0x8; // concat appends each item at the end
constexpr uint32_t k574600 = 0x1000; // map answers the mapped vector

class VectorMethodsTest : public VectorFixture {
protected:
    // A callback answering its element's floor.
    Atom floor()
    {
        // The lambda keeps a pointer to the fixture, so the function must not be called after the
        // test ends. The at(0) access requires the iteration to pass the element as first
        // argument.
        return native([this](Atom, const std::vector<Atom>& args) {
            return num(std::floor(core()->atomToNumber(args.at(0))));
        });
    }
};

TEST_F(VectorMethodsTest, ClampNormalisesIndexes)
{
    // An empty receiver shows that clamp works from the length passed as its second argument, 5
    // here, and not from the vector's own length.
    BaseVectorObject* v = make(kIntVector, {});
    const double inf = std::numeric_limits<double>::infinity();
    // A negative value counts from the end: -1 + 5 is 4, and -7 + 5 is below zero and becomes 0.
    // The length is added before truncation: -2.5 + 5 is 2.5, giving 2, whereas truncating first
    // would give 3. NaN becomes 0, and values past the end stop at 5.
    const struct {
        double value;
        int32_t expected;
    } cases[] = { { -1, 4 }, { -7, 0 }, { 7, 5 }, { std::nan(""), 0 }, { 2.9, 2 }, { -2.5, 2 }, { inf, 5 },
        { -inf, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(method(v, Dispatch::clamp, { num(c.value), intToAtom(5) }).value, intToAtom(c.expected))
            << c.value;
}

TEST_F(VectorMethodsTest, SliceAndSplice)
{
    for (uint32_t number : { kIntVector, kDoubleVector, kObjectVector }) {
        SCOPED_TRACE(number);
        BaseVectorObject* v = make(number, ints({ 1, 2, 3, 4 }));
        // Starts at index 1, takes out two elements, 2 and 3, and puts 9 in their place, so the
        // receiver goes from 1,2,3,4 to 1,9,4. The removed elements come back in a new vector of
        // the receiver's class.
        const Outcome removed = method(v, Dispatch::splice, { intToAtom(1), intToAtom(2), intToAtom(9) });
        ASSERT_EQ(removed.errorId, 0) << removed.message;
        EXPECT_EQ(elements(removed.value), "2,3");
        EXPECT_EQ(atomPointer<BaseVectorObject>(removed.value)->vectorClass(), v->vectorClass());
        EXPECT_EQ(elements(v), "1,9,4");

        // A fresh vector is needed because splice has changed v.
        BaseVectorObject* w = make(number, ints({ 1, 2, 3, 4 }));
        EXPECT_EQ(elements(method(w, Dispatch::slice, { intToAtom(-2) }).value), "3,4");
        // A start beyond the end gives an empty vector, not an error and not a reversed range.
        EXPECT_EQ(elements(method(w, Dispatch::slice, { intToAtom(3), intToAtom(1) }).value), "");
        // The prototype's: undefined bounds are the whole vector.
        EXPECT_EQ(elements(prototypeCall(number, "slice", w->toAtom()).value), "1,2,3,4");
        EXPECT_EQ(
            elements(prototypeCall(number, "splice", w->toAtom(), { intToAtom(0), intToAtom(1) }).value),
            "1");
    }
    // Both numbers are required.
    EXPECT_EQ(method(make(kIntVector, {}), Dispatch::splice, { intToAtom(0) }).errorId, 1063);
}

// Without the fix every item goes in at the receiver's length, so later
// items come first.
TEST_F(VectorMethodsTest, ConcatOrderFollowsTheSwitch)
{
    BaseVectorObject* a = make(kIntVector, ints({ 1 }));
    BaseVectorObject* b = make(kIntVector, ints({ 2 }));
    BaseVectorObject* c = make(kIntVector, ints({ 3 }));
    // Both items are inserted at index 1, the receiver's length: 1 becomes 1,2 with b, then 1,3,2
    // with c. The receiver itself stays unchanged, which lets the following calls reuse it.
    EXPECT_EQ(elements(method(a, Dispatch::concat, { b->toAtom(), c->toAtom() }).value), "1,3,2");
    core()->setDefaultCompatibilityBits(k504525);
    EXPECT_EQ(elements(method(a, Dispatch::concat, { b->toAtom(), c->toAtom() }).value), "1,2,3");
    EXPECT_EQ(elements(prototypeCall(kIntVector, "concat", a->toAtom(), { b->toAtom() }).value), "1,2");

    // A null item gives 1009. A Vector.<uint> gives 1034 even though it is empty, so the vector
    // type is checked and not just its elements.
    EXPECT_EQ(method(a, Dispatch::concat, { kNullObjectAtom }).errorId, 1009);
    EXPECT_EQ(method(a, Dispatch::concat, { make(kUIntVector, {})->toAtom() }).errorId, 1034);

    // Object vectors take any object vector and convert its elements, up
    // to the first the receiver's element type refuses.
    BaseVectorObject* strings = make(vectorOf(builtinlib::classes::String), { str("s") });
    BaseVectorObject* any = make(kObjectVector, { intToAtom(5) });
    // The int 5 is converted to the string "5" on its way into the String vector. An Array vector
    // cannot convert it, so the same argument is refused below.
    EXPECT_EQ(elements(method(strings, Dispatch::concat, { any->toAtom() }).value), "s,5");
    BaseVectorObject* arrays = make(vectorOf(builtinlib::classes::Array), {});
    EXPECT_EQ(method(arrays, Dispatch::concat, { any->toAtom() }).errorId, 1034);
}

TEST_F(VectorMethodsTest, MapFollowsTheSwitchButThePrototypeMapDoesNot)
{
    BaseVectorObject* v = make(kDoubleVector, { num(1.5), num(2) });
    const Atom floor = this->floor();
    // Without the bit the direct method answers undefined, while the prototype's map already
    // returns the mapped vector.
    EXPECT_EQ(method(v, Dispatch::map, { floor }).value, kUndefinedAtom);
    EXPECT_EQ(elements(prototypeCall(kDoubleVector, "map", v->toAtom(), { floor }).value), "1,2");
    core()->setDefaultCompatibilityBits(k574600);
    EXPECT_EQ(elements(method(v, Dispatch::map, { floor }).value), "1,2");
    // The callback answers the numbers 1 and 2. Neither is the boolean true, so filter keeps
    // nothing.
    EXPECT_EQ(elements(method(v, Dispatch::filter, { floor }).value), "") << "only true selects";
}

TEST_F(VectorMethodsTest, IndexOfComparesByElementType)
{
    // NaN is not equal to itself, so a search for it fails even at index 0. Negative zero equals
    // zero, so a search for 0 finds index 1.
    BaseVectorObject* d = make(kDoubleVector, { num(std::nan("")), num(-0.0), num(1) });
    EXPECT_EQ(method(d, Dispatch::indexOf, { num(std::nan("")) }).value, intToAtom(-1));
    EXPECT_EQ(method(d, Dispatch::indexOf, { intToAtom(0) }).value, intToAtom(1));
    // A start of -100 is still below zero once the length is added and becomes 0, so element 0 is
    // the one examined. That is NaN here, hence -1; in the int vector below it is 7, hence 0.
    EXPECT_EQ(method(d, Dispatch::lastIndexOf, { intToAtom(1), intToAtom(-100) }).value, intToAtom(-1));
    EXPECT_EQ(method(d, Dispatch::lastIndexOf, { num(std::nan("")), intToAtom(-100) }).value, intToAtom(-1));
    BaseVectorObject* first = make(kIntVector, ints({ 7, 8, 7 }));
    EXPECT_EQ(method(first, Dispatch::lastIndexOf, { intToAtom(7), intToAtom(-100) }).value, intToAtom(0));
    EXPECT_EQ(method(first, Dispatch::lastIndexOf, { intToAtom(7) }).value, intToAtom(2));
    EXPECT_EQ(method(first, Dispatch::indexOf, { intToAtom(7), intToAtom(1) }).value, intToAtom(2));
    // The string "8" is converted to the element type before comparing, so it matches the int 8.
    EXPECT_EQ(prototypeCall(kIntVector, "indexOf", first->toAtom(), { str("8") }).value, intToAtom(1));
    // An object vector looks for null where undefined is given.
    BaseVectorObject* o = make(kObjectVector, { str("a"), kNullObjectAtom });
    EXPECT_EQ(method(o, Dispatch::indexOf, { kUndefinedAtom }).value, intToAtom(1));
    EXPECT_EQ(method(o, Dispatch::indexOf, { str("a") }).value, intToAtom(0));
    // Vector.<int>'s prototype refuses a Vector.<uint>.
    EXPECT_EQ(prototypeCall(kIntVector, "indexOf", make(kUIntVector, {})->toAtom(), { intToAtom(1) }).errorId,
        1034);
}

TEST_F(VectorMethodsTest, TextForms)
{
    BaseVectorObject* v = make(kIntVector, ints({ 1, 2 }));
    // A null separator is turned into the text "null" and placed between the elements. Leaving the
    // separator out gives a comma.
    EXPECT_EQ(text(method(v, Dispatch::join, { kNullStringAtom }).value), "1null2");
    EXPECT_EQ(text(prototypeCall(kIntVector, "join", v->toAtom(), { kNullObjectAtom }).value), "1null2");
    EXPECT_EQ(text(prototypeCall(kIntVector, "join", v->toAtom()).value), "1,2");
    EXPECT_EQ(text(method(v, Dispatch::toString).value), "1,2");
    // The element type decides the text: -1 stored as uint wraps to 4294967295, which is 2^32 - 1.
    EXPECT_EQ(text(method(make(kUIntVector, { intToAtom(-1) }), Dispatch::toString).value), "4294967295");
    EXPECT_EQ(text(method(make(kDoubleVector, { num(0.5) }), Dispatch::join, { str("-") }).value), "0.5");
    EXPECT_EQ(text(method(make(kIntVector, {}), Dispatch::join).value), "");

    BaseVectorObject* o = make(kObjectVector, { str("a"), kNullObjectAtom, intToAtom(3) });
    EXPECT_EQ(text(method(o, Dispatch::join).value), "a,null,3");
    BaseVectorObject* n = make(kObjectVector, { num(1.5), kNullObjectAtom, intToAtom(3) });
    // toLocaleString leaves a null element empty, where join above writes it as "null".
    EXPECT_EQ(text(method(n, Dispatch::toLocaleString).value), "1.5,,3");
}

TEST_F(VectorMethodsTest, ReverseSortAndTheGenericIterations)
{
    BaseVectorObject* v = make(kIntVector, ints({ 3, 1, 2 }));
    // reverse and sort work in place and answer the receiver itself, so both the returned atom and
    // the contents of v are checked. From here on v changes with each step: 3,1,2, then 2,1,3,
    // then 1,2,3.
    EXPECT_EQ(method(v, Dispatch::reverse).value, v->toAtom());
    EXPECT_EQ(elements(v), "2,1,3");
    EXPECT_EQ(method(v, Dispatch::sort, { intToAtom(16) }).value, v->toAtom());
    EXPECT_EQ(elements(v), "1,2,3");
    EXPECT_EQ(method(v, Dispatch::sort).errorId, 1063);

    // Only the boolean true counts, as for Arrays.
    EXPECT_EQ(method(v, Dispatch::every, { floor() }).value, kFalseAtom);
    // Over 1,2,3 this answers false, true, true, so some is true and every is false.
    const Atom aboveOne = native([this](Atom, const std::vector<Atom>& args) {
        return booleanToAtom(core()->atomToNumber(args.at(0)) > 1);
    });
    EXPECT_EQ(method(v, Dispatch::some, { aboveOne }).value, kTrueAtom);
    EXPECT_EQ(method(v, Dispatch::every, { aboveOne }).value, kFalseAtom);
    std::string seen;
    // Writes to seen by reference. The text shows both the order of the visits and the arguments:
    // value first, then index.
    const Atom record = native([&](Atom, const std::vector<Atom>& args) {
        seen += text(args.at(0)) + "@" + text(args.at(1)) + ";";
        return kUndefinedAtom;
    });
    EXPECT_EQ(method(v, Dispatch::forEach, { record }).errorId, 0);
    EXPECT_EQ(seen, "1@0;2@1;3@2;");
    // A number is not callable and gives 1034, but a null callback is accepted and some simply
    // answers false.
    EXPECT_EQ(method(v, Dispatch::some, { intToAtom(1) }).errorId, 1034);
    EXPECT_EQ(method(v, Dispatch::some, { kNullObjectAtom }).value, kFalseAtom);
}

// The prototype unshift calls the vector's TX3 unshift through apply.
TEST_F(VectorMethodsTest, PrototypeUnshiftAndPush)
{
    for (uint32_t number : { kIntVector, kUIntVector, kDoubleVector, kObjectVector }) {
        SCOPED_TRACE(number);
        BaseVectorObject* v = make(number, ints({ 3 }));
        // unshift answers the new length, 3, and keeps the order of its arguments: 1 and 2 go in
        // front of 3 as 1,2 and not as 2,1.
        const Outcome out = prototypeCall(number, "unshift", v->toAtom(), { intToAtom(1), intToAtom(2) });
        ASSERT_EQ(out.errorId, 0) << out.message;
        EXPECT_EQ(out.value, intToAtom(3));
        EXPECT_EQ(elements(v), "1,2,3");
        EXPECT_EQ(prototypeCall(number, "push", v->toAtom(), { intToAtom(4) }).value, intToAtom(4));
        EXPECT_EQ(elements(v), "1,2,3,4");
        // pop takes the 4 off again and answers the element, not the length.
        EXPECT_EQ(text(prototypeCall(number, "pop", v->toAtom()).value), "4");
        // The flag is set only after the calls that change the length, because a fixed vector
        // refuses to grow with 1126.
        v->setFixedFlag(true);
        EXPECT_EQ(prototypeCall(number, "push", v->toAtom(), { intToAtom(4) }).errorId, 1126);
        // The method's own refusal comes back through apply.
        EXPECT_EQ(prototypeCall(number, "unshift", v->toAtom(), { intToAtom(4) }).errorId, 1126);
    }
}

} // namespace
} // namespace tvmplus::vector_test
