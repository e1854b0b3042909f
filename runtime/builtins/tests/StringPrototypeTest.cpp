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

using prototype_test_support::callFunction;
using prototype_test_support::textOfValue;
using prototype_test_support::PrototypeFixture;
using Outcome = prototype_test_support::CallOutcome;

class StringPrototypeTest : public PrototypeFixture {
protected:
    void SetUp() override
    {
        if (const std::string why = bootFailure(); !why.empty())
            GTEST_SKIP() << why;
        stringClass = static_cast<StringClass*>(builtinlib::String_class<ClassClosure>(toplevel()));
        ASSERT_NE(stringClass, nullptr);
        proto = stringClass->prototypePtr();
        ASSERT_NE(proto, nullptr);
    }

    Atom functionOf(ScriptObject* holder, const char* name) { return holder->getAtomProperty(str(name)); }

    Outcome call(Atom function, Atom receiver, const std::vector<Atom>& args = {})
    {
        return callFunction(function, receiver, args);
    }
    static std::string text(Atom a) { return textOfValue(a); }

    StringClass* stringClass = nullptr;
    ScriptObject* proto = nullptr;
};

// The prototype's functions; a pair names one function object.
const std::vector<std::vector<const char*>> kPrototypeFunctions = {
    {"indexOf"}, {"lastIndexOf"}, {"charAt"}, {"charCodeAt"}, {"concat"}, {"localeCompare"},
    {"match"}, {"replace"}, {"search"}, {"slice"}, {"split"}, {"substring"}, {"substr"},
    {"toLocaleLowerCase", "toLowerCase"}, {"toLocaleUpperCase", "toUpperCase"}, {"toString"}, {"valueOf"},
};

TEST_F(StringPrototypeTest, ClassInitialiserSetsLengthAndFromCharCode)
{
    for (const std::string& skipped : skippedInitialisers())
        EXPECT_EQ(skipped.find("String$"), std::string::npos) << skipped;
    EXPECT_EQ(stringClass->m_slots.m_length, 1);

    const Atom fromCharCode = functionOf(stringClass, "fromCharCode");
    ASSERT_TRUE(atomIsObject(fromCharCode));
    EXPECT_NE(dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(fromCharCode)), nullptr);
}

TEST_F(StringPrototypeTest, PrototypeHoldsEveryFunctionHidden)
{
    std::vector<Atom> seen;
    for (const auto& names : kPrototypeFunctions) {
        const Atom f = functionOf(proto, names[0]);
        ASSERT_TRUE(atomIsObject(f)) << names[0];
        EXPECT_NE(dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(f)), nullptr) << names[0];
        for (const char* name : names) {
            EXPECT_EQ(functionOf(proto, name), f) << name;
            EXPECT_FALSE(proto->getPropertyIsEnumerable(str(name))) << name;
        }
        for (Atom other : seen)
            EXPECT_NE(f, other) << names[0] << " shares a function object";
        seen.push_back(f);
    }
    // A for-in loop over the prototype yields nothing.
    EXPECT_EQ(proto->nextNameIndex(0), 0);
}

TEST_F(StringPrototypeTest, ToStringAndValueOfAnswerOnlyForStrings)
{
    struct Case {
        const char* function;
        Atom receiver;
        const char* expected;  // null: TypeError 1004
    };
    const Atom abc = str("abc");
    const Case cases[] = {
        {"toString", proto->toAtom(), ""}, {"valueOf", proto->toAtom(), ""},
        {"toString", abc, "abc"},          {"valueOf", abc, "abc"},
        {"toString", intToAtom(5), nullptr}, {"valueOf", intToAtom(5), nullptr},
        {"toString", stringClass->toAtom(), nullptr}, {"valueOf", kTrueAtom, nullptr},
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

// Calls that reach a target not written yet stop with Error 1001 naming it.
TEST_F(StringPrototypeTest, CallsReachTheirTargets)
{
    const Outcome one = call(functionOf(stringClass, "fromCharCode"), kUndefinedAtom, {intToAtom(65)});
    EXPECT_EQ(one.errorId, 1001);
    EXPECT_NE(one.unwritten.find("fromCharCode"), std::string::npos) << one.unwritten;

    const Outcome index = call(functionOf(proto, "indexOf"), str("abc"), {str("b")});
    EXPECT_EQ(index.errorId, 1001);
    EXPECT_FALSE(index.unwritten.empty());
}

} // namespace
} // namespace tvmplus::string_prototype_test
