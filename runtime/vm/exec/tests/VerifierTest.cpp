// runtime/vm/exec/tests/VerifierTest.cpp
//
// The bytecode verifier's passes: refusals of malformed bodies with their
// numbers and messages, how two paths' types merge, the trace, and what a
// writer of the chain sees and in which order.
#include <fstream>
#include <sstream>

#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/VerboseOptions.h"
#include "runtime/vm/exec/tests/VerifierFixture.h"

namespace tvmplus::verifier_test {
namespace {

// Verifies small bytecode methods by name through the fixture's verify and compares what comes
// back: the raised error's number, class and text, the console output, or the calls logged by a
// writer passed along. One test skips that path and builds a BytecodeVerifier itself to ask how
// two types merge. An error number of 0 stands for a method that verified.
class VerifierTest : public VerifierFixture { };

TEST_F(VerifierTest, MalformedBodiesAreRefused)
{
    // An id of 0 means the method must verify, and a null message leaves the error's text
    // unchecked. backwardToLabel is the accepted counterpart of backwardToNothing.
    const struct {
        const char* method;
        int32_t id;
        const char* message;
    } kCases[] = {
        { "emptyBody", 1020, "Error #1020: Code cannot fall off the end of a method." },
        { "fallsOff", 1020, "Error #1020: Code cannot fall off the end of a method." },
        { "operandsPastEnd", 1012, "Error #1012: The last instruction exceeded code size." },
        { "backwardToNothing", 1021,
            "Error #1021: At least one branch target was not on a valid instruction in the method." },
        { "unbalanced", 1030, "Error #1030: Stack depth is unbalanced. 1 != 0." },
        { "handlerInsideRange", 1054, "Error #1054: Illegal range or target offsets in exception handler." },
        { "frameTooLarge", 1107, nullptr },
        { "framesPastTheStateBudget", 1107, nullptr },
        { "backwardToLabel", 0, nullptr },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.method);
        const error_test::RaisedScriptError e = verify(c.method);
        EXPECT_EQ(e.id, c.id);
        // The error class is compared only for refusals; with id 0 there is no raised error to
        // have one.
        if (c.id) {
            EXPECT_EQ(e.classNumber, builtinClassNumberOf(ScriptErrorClass::VerifyError));
        }
        if (c.message) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

TEST_F(VerifierTest, TypesOfTwoPathsMerge)
{
    // The signature is resolved first because the verifier is constructed from it. No verification
    // runs here; mergeTypes is called directly.
    MethodInfo* m = method("fallsOff");
    m->resolveSignature(toplevel);
    BytecodeVerifier v(m, m->getSignature(), toplevel, poolEnv);
    const auto type = [&](BuiltinType code) { return core()->builtinTraits(code); };
    // Two different classes meet at Object. Null gives way to String in either argument order, but
    // with int or Object the result is nullptr, as it also is when one side is nullptr already.
    EXPECT_EQ(v.mergeTypes(type(kBuiltinString), type(kBuiltinArray)), type(kBuiltinObject));
    EXPECT_EQ(v.mergeTypes(type(kBuiltinNull), type(kBuiltinString)), type(kBuiltinString));
    EXPECT_EQ(v.mergeTypes(type(kBuiltinString), type(kBuiltinNull)), type(kBuiltinString));
    EXPECT_EQ(v.mergeTypes(type(kBuiltinNull), type(kBuiltinInt)), nullptr);
    EXPECT_EQ(v.mergeTypes(type(kBuiltinNull), type(kBuiltinObject)), nullptr);
    EXPECT_EQ(v.mergeTypes(type(kBuiltinString), nullptr), nullptr);
    EXPECT_EQ(v.mergeTypes(type(kBuiltinInt), type(kBuiltinInt)), type(kBuiltinInt));
}

TEST_F(VerifierTest, TraceMatchesTheStoredOne)
{
    // Set before verify, since the trace is written while the method is verified. The comparison
    // covers the whole text, so a changed space or line break fails too.
    core()->config().verbose = kVerboseVerify;
    EXPECT_EQ(verify("traced").id, 0);
    std::ifstream file(VH_VERIFIER_EXPECTED_TRACE);
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(console.text, expected.str());
}

TEST_F(VerifierTest, FailingMethodPrintsItsTraceOnceThenRaises)
{
    EXPECT_EQ(verify("unbalanced").id, 1030);
    const std::string& out = console.text;
    const size_t first = out.find("\ntypecheck ");
    // Stops here when nothing was found: npos + 1 wraps to 0, and the search below would start
    // over from the beginning.
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("\ntypecheck ", first + 1), std::string::npos);
    EXPECT_NE(out.find("MERGE CURRENT"), std::string::npos);
    // A method that verifies prints nothing with tracing off.
    console.text.clear();
    EXPECT_EQ(verify("backwardToLabel").id, 0);
    EXPECT_EQ(console.text, "");
}

TEST_F(VerifierTest, WriterSeesTheWritingPassInOrder)
{
    // 0 pushtrue, 1 iffalse l, 5 nop, 6 l: label, 7 returnvoid, 8 nop (dead)
    LoggingWriter writer(true);
    // iffalse takes four bytes, 1 to 4, so the next entry is for offset 5. The nop at 8 must leave
    // no entry, as nothing reaches it after returnvoid.
    ASSERT_EQ(verify("blocks", &writer).id, 0);
    const std::vector<std::string> expected = {
        "begin",
        "before 0",
        "pushtrue : Boolean",
        "after 0",
        "before 1",
        "coerce 1 Boolean",
        "iffalse 1 : *",
        "after 1",
        "before 5",
        "nop : *",
        "after 5",
        "before 6", // the block runs into the label: ended without an after
        "block 6",
        "before 6",
        "label : *",
        "after 6",
        "before 7",
        "returnvoid : *",
        "after 7",
        "end",
    };
    EXPECT_EQ(writer.log, expected);
}

} // namespace
} // namespace tvmplus::verifier_test
