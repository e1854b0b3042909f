// runtime/vm/exec/tests/VerboseOnlyRulesTest.cpp
//
// The verbose-only rule text limits verbose output to the methods its rules
// select: by global method number, by name pattern; each rule is reported
// once, a refused one with a warning.
#include <string>
#include <vector>

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/VerboseOptions.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/tests/VerifierFixture.h"

namespace tvmplus::verifier_test {
namespace {

class VerboseOnlyRulesTest : public VerifierFixture {
protected:
    VerboseOnlyRulesTest()
        : VerifierFixture("debugger_library")
    {
    }
    void setRules(const char* text)
    {
        core()->config().verbose = kVerboseInterp;
        core()->config().verboseOnlyRuleText = text;
        console.text.clear();
    }
    // The global numbers of the methods isVerbose selects for flags.
    std::vector<uint32_t> selected(uint32_t flags)
    {
        std::vector<uint32_t> numbers;
        for (uint32_t i = 0; i < pool->methodCount(); ++i)
            if (MethodInfo* m = pool->getMethodInfo(i); m && core()->isVerbose(flags, m))
                numbers.push_back(pool->methodIdBase() + i);
        return numbers;
    }
    uint32_t numberOf(const std::string& name)
    {
        return pool->methodIdBase() + uint32_t(method(name)->methodId());
    }
};

TEST_F(VerboseOnlyRulesTest, ARangeSelectsItsMethodNumbers)
{
    setRules("2-3");
    EXPECT_EQ(selected(kVerboseInterp), (std::vector<uint32_t> { 2, 3 }));
    EXPECT_EQ(console.text, "verbose only for methods processed in the range 2-3\n"); // once
    // A flag that is not set selects nothing; without a method only the
    // flags count.
    EXPECT_TRUE(selected(kVerboseVerify).empty());
    EXPECT_TRUE(core()->isVerbose(kVerboseInterp));
}

TEST_F(VerboseOnlyRulesTest, ARefusedRuleIsReportedAndTheRestApply)
{
    setRules("\"99999999999,%sources%\"");
    EXPECT_EQ(
        selected(kVerboseInterp), (std::vector<uint32_t> { numberOf("sourcesA"), numberOf("sourcesB") }));
    EXPECT_EQ(console.text,
        "warning: not able to parse verbose only rule :99,%sources%\"\n"
        "verbose only for methods with names matching 'sources'\n");
}

TEST_F(VerboseOnlyRulesTest, TheInterpreterTracesOnlySelectedMethods)
{
    setRules("%framed%");
    const Atom receiver = ScriptObject::create(scriptVTable, nullptr)->toAtom();
    for (const char* name : { "sourcesB", "framed" }) {
        Atom argv[3] = { receiver, intToAtom(1), intToAtom(2) };
        callAtoms(envOf(name), name == std::string("framed") ? 2 : 0, argv);
    }
    EXPECT_NE(console.text.find("interp global/framed\n"), std::string::npos) << console.text;
    EXPECT_EQ(console.text.find("sourcesB"), std::string::npos) << console.text;
}

TEST_F(VerboseOnlyRulesTest, TheCoreHasItsOwnExecutionManager)
{
    ASSERT_NE(core()->execMgr(), nullptr);
    EXPECT_EQ(ExecutionManager::of(core()), core()->execMgr());
    EXPECT_EQ(ExecutionManager::forObject(method("framed")), core()->execMgr());
    EXPECT_NE(ExecutionManager::of(nullptr), core()->execMgr()); // a core without one: the shared policy
}

} // namespace
} // namespace tvmplus::verifier_test
