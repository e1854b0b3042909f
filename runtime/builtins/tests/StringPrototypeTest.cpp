// runtime/builtins/tests/StringPrototypeTest.cpp: String's class
// initialiser after a boot of the builtin library: String.length,
// String.fromCharCode on the class object and the functions of
// String.prototype, and what those functions do that needs nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/builtin/String.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"

namespace tvmplus::string_prototype_test {
namespace {

using prototype_test::Outcome;
using prototype_test::PrototypeFixture;

class StringPrototypeTest : public PrototypeFixture {
protected:
    void SetUp() override
    {
        PrototypeFixture::SetUp();
        if (HasFatalFailure())
            return;
        stringClass = static_cast<StringClass*>(builtinlib::String_class<ClassClosure>(toplevel()));
        ASSERT_NE(stringClass, nullptr);
        proto = stringClass->prototypePtr();
        ASSERT_NE(proto, nullptr);
    }

    StringClass* stringClass = nullptr;
    ScriptObject* proto = nullptr;
};

TEST_F(StringPrototypeTest, ClassInitialiserSetsLengthAndFromCharCode)
{
    for (const std::string& skipped : skippedInitialisers())
        EXPECT_EQ(skipped.find("String$"), std::string::npos) << skipped;
    EXPECT_EQ(stringClass->m_slots.m_length, 1);

    EXPECT_NE(dynamic_cast<FunctionObject*>(functionOf(stringClass, "fromCharCode")), nullptr);
}

TEST_F(StringPrototypeTest, ToStringAndValueOfAnswerOnlyForStrings)
{
    struct Case {
        const char* function;
        Atom receiver;
        const char* expected; // null: TypeError 1004
    };
    const Atom abc = str("abc");
    const Case cases[] = {
        { "toString", proto->toAtom(), "" },
        { "valueOf", proto->toAtom(), "" },
        { "toString", abc, "abc" },
        { "valueOf", abc, "abc" },
        { "toString", intToAtom(5), nullptr },
        { "valueOf", intToAtom(5), nullptr },
        { "toString", stringClass->toAtom(), nullptr },
        { "valueOf", kTrueAtom, nullptr },
    };
    for (const Case& c : cases) {
        const Outcome out = call(functionOf(proto, c.function), c.receiver);
        if (c.expected) {
            EXPECT_EQ(out.errorId, 0) << c.function;
            EXPECT_EQ(text(out.value), c.expected) << c.function;
        } else {
            EXPECT_EQ(out.errorId, 1004) << c.function;
        }
    }
    // The same String comes back, not a copy.
    EXPECT_EQ(call(functionOf(proto, "valueOf"), abc).value, abc);
}

TEST_F(StringPrototypeTest, FromCharCodeWithoutCodesIsEmpty)
{
    const Outcome out = call(functionOf(stringClass, "fromCharCode"), kUndefinedAtom);
    EXPECT_EQ(out.errorId, 0);
    EXPECT_EQ(text(out.value), "");
}

// The functions reach their targets: fromCharCode on the class object and
// the TX3 methods, with the receiver converted to a String first.
TEST_F(StringPrototypeTest, CallsReachTheirTargets)
{
    const Outcome one = call(functionOf(stringClass, "fromCharCode"), kUndefinedAtom, { intToAtom(65) });
    EXPECT_EQ(one.errorId, 0) << one.message;
    EXPECT_EQ(text(one.value), "A");

    const Outcome index = call(functionOf(proto, "indexOf"), str("abc"), { str("b") });
    EXPECT_EQ(index.errorId, 0) << index.message;
    EXPECT_EQ(index.value, intToAtom(1));
    const Outcome converted = call(functionOf(proto, "toLowerCase"), intToAtom(12), {});
    EXPECT_EQ(text(converted.value), "12");
}

} // namespace
} // namespace tvmplus::string_prototype_test
