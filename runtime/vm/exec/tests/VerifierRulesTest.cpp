// runtime/vm/exec/tests/VerifierRulesTest.cpp
//
// Opcode rules as a writer sees them: the early-bound forms the verifier
// reports for slots, calls and conversions, and the refusals of the rules.
#include <algorithm>

#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/exec/tests/VerifierFixture.h"

namespace tvmplus::verifier_test {
namespace {

class VerifierRulesTest : public VerifierFixture { };

// Whether want appears in log in this order (other lines may lie between).
bool containsInOrder(const std::vector<std::string>& log, const std::vector<std::string>& want)
{
    auto at = log.begin();
    for (const std::string& line : want) {
        at = std::find(at, log.end(), line);
        if (at == log.end())
            return false;
        ++at;
    }
    return true;
}

std::string joined(const std::vector<std::string>& log)
{
    std::string out;
    for (const std::string& line : log)
        out += line + "\n";
    return out;
}

TEST_F(VerifierRulesTest, NamesAndCallsAreBoundEarly)
{
    const struct {
        const char* method;
        std::vector<std::string> expected;
    } kCases[] = {
        // A property of a declared slot is read from the slot.
        { "slotOfPoint", { "getslot 0 : int", "returnvalue : int" } },
        // int(x) through the global slot that holds the int class.
        { "intOfX", { "convert_i : int", "drop 1", "returnvalue : int" } },
        // A call of a bound method whose result is dropped.
        { "callMove", { "coerce 3 int", "coerce 2 Point", "callmethod Point/move", "pop : *" } },
        // Too few arguments: left to the late-bound call.
        { "callMoveMissing", { "callproperty" } },
        // A narrow load with its sign extension.
        { "loadSigned", { "lix8 : int", "sxi8 : int" } },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.method);
        LoggingWriter writer;
        ASSERT_EQ(verify(c.method, &writer).id, 0);
        // Lines are compared by prefix where the test names only the start.
        std::vector<std::string> log;
        for (const std::string& line : writer.log) {
            std::string shown = line;
            for (const std::string& want : c.expected)
                if (line.rfind(want, 0) == 0)
                    shown = want;
            log.push_back(shown);
        }
        EXPECT_TRUE(containsInOrder(log, c.expected)) << joined(writer.log);
    }
    LoggingWriter writer;
    ASSERT_EQ(verify("callMoveMissing", &writer).id, 0);
    EXPECT_EQ(std::count_if(writer.log.begin(), writer.log.end(),
                  [](const std::string& l) { return l.rfind("callmethod", 0) == 0; }),
        0);
}

TEST_F(VerifierRulesTest, RulesRefuseWhatTheyCannotProve)
{
    const struct {
        const char* method;
        int32_t id;
        const char* message;
    } kCases[] = {
        { "callStaticMissing", 1063,
            "Error #1063: Argument count mismatch on global/needsOne. Expected 1, got 0." },
        { "newArrayUnderflow", 1024, "Error #1024: Stack underflow occurred." },
        { "switchOnNumber", 1058, "Error #1058: Illegal operand type: Number must be int." },
        { "hasnext2Same", 1124,
            "Error #1124: OP_hasnext2 requires object and index to be distinct registers." },
        { "Lonely$cinit", 1013, "Error #1013: Cannot call OP_findproperty when scopeDepth is 0." },
        { "functionTwice", 1107, nullptr },
        { "newcatchWithoutHandlers", 1107, nullptr },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.method);
        const error_test::RaisedScriptError e = verify(c.method);
        EXPECT_EQ(e.id, c.id);
        if (c.message) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

class VerifierVectorTest : public VerifierFixture {
protected:
    VerifierVectorTest()
        : VerifierFixture("verifier_vector_library")
    {
    }
};

// An element read of an instantiated object vector has the element type
// only under the compatibility bit that asks for it (from version 5).
TEST_F(VerifierVectorTest, ObjectVectorElementsAreTypedUnderTheirCompatibilityBit)
{
    const struct {
        int32_t contentVersion; // 0: no code context
        const char* expected;
    } kCases[] = { { 0, "getproperty : *" }, { 4, "getproperty : *" }, { 5, "getproperty : Point" } };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.contentVersion);
        CodeContext* context = c.contentVersion
            ? CodeContext::create(gc(), nullptr, core()->createCompatibilityFlags(c.contentVersion))
            : nullptr;
        poolEnv = PoolEnv::create(gc(), pool, context);
        VHgc::GCRoot keep(gc(), &poolEnv, sizeof(poolEnv));
        LoggingWriter writer;
        ASSERT_EQ(verify("elementOfPoints", &writer).id, 0);
        std::vector<std::string> log;
        for (const std::string& line : writer.log)
            log.push_back(
                line.rfind("getproperty", 0) == 0 ? "getproperty" + line.substr(line.find(" :")) : line);
        EXPECT_TRUE(containsInOrder(log, { c.expected })) << joined(writer.log);
    }
}

class VerifierCallsTest : public VerifierFixture {
protected:
    VerifierCallsTest()
        : VerifierFixture("verifier_calls_library")
    {
    }
};

// Math's functions on numbers and String's methods on exactly typed
// arguments bind to their "_" forms; a call of a class without a native
// class of its own is a coercion to its instances.
TEST_F(VerifierCallsTest, CallsBindToIntegerFormsAndClassCallsCoerce)
{
    const struct {
        const char* method;
        const char* expected; // the start of a line the writer sees
    } kCases[] = {
        { "maxOfInts", "callmethod Math$/_max " },
        { "maxOfAny", "callmethod Math$/max " },
        { "indexOfExact", "callmethod String/_indexOf " },
        { "indexOfNumber", "callmethod String/indexOf " },
        { "pointOf", "coerce : Point" },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.method);
        LoggingWriter writer;
        ASSERT_EQ(verify(c.method, &writer).id, 0);
        EXPECT_EQ(std::count_if(writer.log.begin(), writer.log.end(),
                      [&](const std::string& l) { return l.rfind(c.expected, 0) == 0; }),
            1)
            << joined(writer.log);
    }
}

} // namespace
} // namespace tvmplus::verifier_test
