// runtime/builtins/tests/RegExpPrototypeTest.cpp: RegExp's class
// initialiser after a boot of the builtin library: RegExp.length and the
// functions of RegExp.prototype and their receiver check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/builtin/RegExp.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"

namespace tvmplus::regexp_prototype_test {
namespace {

using prototype_test_support::callFunction;
using prototype_test_support::CallOutcome;
using prototype_test_support::PrototypeFixture;

const char* const kPrototypeFunctions[] = {"toString", "exec", "test"};

class RegExpPrototypeTest : public PrototypeFixture {
protected:
    void SetUp() override
    {
        if (const std::string why = bootFailure(); !why.empty())
            GTEST_SKIP() << why;
        regExpClass = static_cast<RegExpClass*>(builtinlib::RegExp_class<ClassClosure>(toplevel()));
        ASSERT_NE(regExpClass, nullptr);
        proto = regExpClass->prototypePtr();
        ASSERT_NE(proto, nullptr);
    }

    Atom functionOf(const char* name) { return proto->getAtomProperty(str(name)); }

    RegExpClass* regExpClass = nullptr;
    ScriptObject* proto = nullptr;
};

TEST_F(RegExpPrototypeTest, ClassInitialiserSetsLengthAndHiddenFunctions)
{
    for (const std::string& skipped : skippedInitialisers())
        EXPECT_EQ(skipped.find("RegExp$"), std::string::npos) << skipped;
    EXPECT_EQ(regExpClass->m_slots.m_length, 1);

    std::vector<Atom> seen;
    for (const char* name : kPrototypeFunctions) {
        const Atom f = functionOf(name);
        ASSERT_TRUE(atomIsObject(f)) << name;
        EXPECT_NE(dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(f)), nullptr) << name;
        EXPECT_FALSE(proto->getPropertyIsEnumerable(str(name))) << name;
        for (Atom other : seen)
            EXPECT_NE(f, other) << name;
        seen.push_back(f);
    }
    EXPECT_EQ(proto->nextNameIndex(0), 0);
}

// Every function refuses a receiver that is not a RegExp with TypeError
// 1034; a null or undefined receiver is the global object by then.
TEST_F(RegExpPrototypeTest, FunctionsRefuseOtherReceivers)
{
    const Atom receivers[] = {intToAtom(5), str("/a/"), regExpClass->toAtom(), kNullObjectAtom, kUndefinedAtom};
    for (const char* name : kPrototypeFunctions) {
        for (Atom receiver : receivers) {
            const CallOutcome out = callFunction(functionOf(name), receiver, {str("a")});
            EXPECT_EQ(out.errorId, 1034) << name << " on atom kind " << (receiver & 7);
        }
    }
}

} // namespace
} // namespace tvmplus::regexp_prototype_test
