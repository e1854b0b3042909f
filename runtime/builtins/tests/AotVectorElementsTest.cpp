// runtime/builtins/tests/AotVectorElementsTest.cpp: the element entries of
// compiled code for the numeric vectors: limits and the text of their
// errors for unsigned, int and double indexes.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/builtins/classes/AotVectorElements.h"
#include "runtime/builtins/tests/VectorTestSupport.h"

namespace tvmplus::vector_test {
namespace {

// Calls the element entries for int, unsigned and double vectors directly, passing a null first
// argument throughout. One test follows accepted reads and writes through to the stored elements.
// The other turns each refused access into an Outcome with refusal and compares its error number
// and, where one is listed, its text.
class AotVectorElementsTest : public VectorFixture {
protected:
    // The downcast is unchecked, so the class constant given to make must stay the int vector's.
    IntVectorObject* intVector(std::initializer_list<int32_t> values, bool fixed = false)
    {
        return static_cast<IntVectorObject*>(make(kIntVector, ints(values), fixed));
    }
    // Runs an access for its error alone. The lambda drops whatever f returns and answers
    // undefined, so getters and setters fit the same helper.
    template <class F> Outcome refusal(F f)
    {
        return run([&] {
            f();
            return kUndefinedAtom;
        });
    }
};

// Each append moves the limit for the next one: the int vector starts at length 2, so the writes
// at 2, 3 and 4 are accepted only in this order.
TEST_F(AotVectorElementsTest, ReadsAndWritesWithinTheLimits)
{
    IntVectorObject* v = intVector({ 10, 11 });
    EXPECT_EQ(aotIntVectorGet(nullptr, 1, v), 11);
    EXPECT_EQ(aotIntVectorGetUint(nullptr, 0, v), 10);
    EXPECT_EQ(aotIntVectorGetByDouble(nullptr, v, 1.0), 11);
    aotIntVectorSet(nullptr, 2, v, 12); // appends at the length
    aotIntVectorSetUint(nullptr, 3, v, 13);
    aotIntVectorSetByDouble(nullptr, v, 4.0, 14);
    // Negative zero counts as index 0, so this replaces the 10 and appends nothing.
    aotIntVectorSetByDouble(nullptr, v, -0.0, 9);
    EXPECT_EQ(elements(v), "9,11,12,13,14");

    auto* u = static_cast<UIntVectorObject*>(make(kUIntVector, {}));
    aotUIntVectorSetUint(nullptr, 0, u, 4294967295u);
    EXPECT_EQ(aotUIntVectorGet(nullptr, 0, u), 4294967295u);
    EXPECT_EQ(aotUIntVectorGetUint(nullptr, 0, u), 4294967295u);

    auto* d = static_cast<DoubleVectorObject*>(make(kDoubleVector, {}));
    // The vector starts empty, so index 0 is already an append. Both stored values are exact in
    // binary, which lets the reads compare for equality.
    aotDoubleVectorSet(nullptr, 0, d, 0.5);
    aotDoubleVectorSetUint(nullptr, 1, d, 1.5);
    EXPECT_EQ(aotDoubleVectorGet(nullptr, 1, d), 1.5);
    EXPECT_EQ(aotDoubleVectorGetUint(nullptr, 0, d), 0.5);
    EXPECT_EQ(aotDoubleVectorGetByDouble(nullptr, d, 1.0), 1.5);
}

TEST_F(AotVectorElementsTest, RefusalsNameTheIndexAsGiven)
{
    // With five elements, index 5 would still be a legal append, so the refused int write below
    // has to use 6.
    IntVectorObject* v = intVector({ 1, 2, 3, 4, 5 });
    IntVectorObject* fixed = intVector({ 1 }, true);
    const double nan = std::nan("");
    const struct {
        const char* name;
        // The closures capture by reference and run only in the loop, so the vectors and nan must
        // outlive the table.
        std::function<void()> access;
        int32_t errorId;
        // Null means that only the error number is compared.
        const char* message;
    } cases[] = {
        { "int read -1", [&] { aotIntVectorGet(nullptr, -1, v); }, 1125, "The index -1 is out of range 5." },
        { "uint read", [&] { aotIntVectorGetUint(nullptr, 4294967295u, v); }, 1125,
            "The index 4294967295 is out of range 5." },
        { "int write past", [&] { aotIntVectorSet(nullptr, 6, v, 0); }, 1125,
            "The index 6 is out of range 5." },
        { "fixed write at length", [&] { aotIntVectorSetUint(nullptr, 1, fixed, 0); }, 1125,
            "The index 1 is out of range 1." },
        { "double read whole", [&] { aotIntVectorGetByDouble(nullptr, v, 3e9); }, 1125,
            "The index 3000000000 is out of range 5." },
        { "double read fraction", [&] { aotIntVectorGetByDouble(nullptr, v, 1.5); }, 1069, nullptr },
        { "double read NaN", [&] { aotIntVectorGetByDouble(nullptr, v, nan); }, 1069, nullptr },
        // Writes print the write limit: one past the length unless fixed.
        { "double write whole", [&] { aotIntVectorSetByDouble(nullptr, v, 7.0, 0); }, 1125,
            "The index 7 is out of range 6." },
        { "double write fixed", [&] { aotIntVectorSetByDouble(nullptr, fixed, 1.0, 0); }, 1125,
            "The index 1 is out of range 1." },
        { "double write negative", [&] { aotIntVectorSetByDouble(nullptr, v, -1.0, 0); }, 1056, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = refusal(c.access);
        EXPECT_EQ(out.errorId, c.errorId) << out.message;
        if (c.message) {
            EXPECT_TRUE(prototype_test::PrototypeFixture::namesOrBare(out, c.message)) << out.message;
        }
    }
    // Under flag 4 the remaining values are range errors too.
    core()->setDefaultCompatibilityBits(BaseVectorObject::kRangeErrorForInvalidNames);
    // The same two accesses gave 1069 and 1056 in the table, before the flag was set.
    EXPECT_EQ(refusal([&] { aotIntVectorGetByDouble(nullptr, v, 1.5); }).errorId, 1125);
    EXPECT_EQ(refusal([&] { aotIntVectorSetByDouble(nullptr, v, -1.0, 0); }).errorId, 1125);
    core()->setDefaultCompatibilityBits(0);
    // The refused writes all carried 0, so a store that slipped through to v would show up here as
    // a changed or extra element.
    EXPECT_EQ(elements(v), "1,2,3,4,5");
}

} // namespace
} // namespace tvmplus::vector_test
