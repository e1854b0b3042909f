// runtime/builtins/tests/RegExpPrototypeTest.cpp: RegExp's class
// initialiser after a boot of the builtin library: RegExp.length and the
// functions of RegExp.prototype and their receiver check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/BuiltinDeclaredFunctions.h"
#include "gen/builtin/RegExp.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"

namespace tvmplus::regexp_prototype_test {
namespace {

using prototype_test::Outcome;
using prototype_test::PrototypeFixture;

class RegExpPrototypeTest : public PrototypeFixture {
protected:
    void SetUp() override
    {
        PrototypeFixture::SetUp();
        if (HasFatalFailure())
            return;
        regExpClass = static_cast<RegExpClass*>(builtinlib::RegExp_class<ClassClosure>(toplevel()));
        ASSERT_NE(regExpClass, nullptr);
        proto = regExpClass->prototypePtr();
        ASSERT_NE(proto, nullptr);
    }

    ScriptObject* function(const char* name) { return functionOf(proto, name); }

    RegExpClass* regExpClass = nullptr;
    ScriptObject* proto = nullptr;
};

TEST_F(RegExpPrototypeTest, ClassInitialiserRan)
{
    for (const std::string& skipped : skippedInitialisers())
        EXPECT_EQ(skipped.find("RegExp$"), std::string::npos) << skipped;
    EXPECT_EQ(regExpClass->m_slots.m_length, 1);
}

// Every function refuses a receiver that is not a RegExp with TypeError
// 1034; a null or undefined receiver is the global object by then.
TEST_F(RegExpPrototypeTest, FunctionsRefuseOtherReceivers)
{
    const Atom receivers[]
        = { intToAtom(5), str("/a/"), regExpClass->toAtom(), kNullObjectAtom, kUndefinedAtom };
    for (const builtinlib::DeclaredFunction& d : builtinlib::kDeclaredFunctions) {
        if (d.classIndex != builtinlib::classes::RegExp)
            continue;
        for (Atom receiver : receivers) {
            const Outcome out = call(function(d.name), receiver, { str("a") });
            EXPECT_EQ(out.errorId, 1034) << d.name << " on atom kind " << (receiver & 7);
        }
    }
}

} // namespace
} // namespace tvmplus::regexp_prototype_test
