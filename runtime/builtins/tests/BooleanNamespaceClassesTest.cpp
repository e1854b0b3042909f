// runtime/builtins/tests/BooleanNamespaceClassesTest.cpp: the class
// initialisers of Boolean and Namespace on a booted library: their
// constants, the functions they put on the prototypes, and what those
// functions do without the classes' natives and instance methods.
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/PrototypeCallSupport.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::boolean_namespace_classes_test {
namespace {

using prototype_call_test::Outcome;

class BooleanNamespaceClassesTest : public prototype_call_test::PrototypeFixture {};

TEST_F(BooleanNamespaceClassesTest, InitialisersSetLengthAndHideTheirFunctions)
{
    for (const std::string& skipped : skippedInitialisers()) {
        EXPECT_EQ(skipped.find("Boolean"), std::string::npos) << skipped;
        EXPECT_EQ(skipped.find("Namespace"), std::string::npos) << skipped;
    }
    EXPECT_EQ(static_cast<BooleanClass*>(classOf(builtinlib::classes::Boolean))->m_slots.m_length, 1);
    EXPECT_EQ(static_cast<NamespaceClass*>(classOf(builtinlib::classes::Namespace))->m_slots.m_length, intToAtom(2));
    expectHiddenFunctions(builtinlib::classes::Boolean, { "toString", "valueOf" });
    expectHiddenFunctions(builtinlib::classes::Namespace, { "valueOf", "toString" });
}

struct ReceiverCase {
    uint32_t cls;
    const char* function;
    enum Receiver { OwnPrototype, True, False, Five, PlainObject, NamespaceValue } receiver;
    const char* result; // the result as text, when it succeeds
    int32_t errorId;    // else the error it raises
    const char* named;  // and a text its message names
};

TEST_F(BooleanNamespaceClassesTest, PrototypeFunctionsCheckTheirReceivers)
{
    constexpr uint32_t B = builtinlib::classes::Boolean, NS = builtinlib::classes::Namespace;
    const ReceiverCase cases[] = {
        { B, "toString", ReceiverCase::OwnPrototype, "false", 0, "" },
        { B, "valueOf", ReceiverCase::OwnPrototype, "false", 0, "" },
        { B, "toString", ReceiverCase::True, "true", 0, "" },
        { B, "toString", ReceiverCase::False, "false", 0, "" },
        { B, "valueOf", ReceiverCase::True, "true", 0, "" },
        { B, "toString", ReceiverCase::Five, nullptr, 1004, "Boolean.prototype.toString" },
        { B, "valueOf", ReceiverCase::PlainObject, nullptr, 1004, "Boolean.prototype.valueOf" },
        { NS, "valueOf", ReceiverCase::OwnPrototype, "", 0, "" },
        { NS, "toString", ReceiverCase::OwnPrototype, "", 0, "" },
        { NS, "valueOf", ReceiverCase::Five, nullptr, 1034, "" },
        { NS, "toString", ReceiverCase::PlainObject, nullptr, 1034, "" },
        // Past the receiver test, each reaches a target not written yet.
        { NS, "toString", ReceiverCase::NamespaceValue, nullptr, 1001, "Namespace.toString" },
        { NS, "valueOf", ReceiverCase::NamespaceValue, nullptr, 1001, "Namespace.uri" },
    };
    for (const ReceiverCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cls) + " " + c.function + " receiver " + std::to_string(int(c.receiver)));
        Atom receiver = kUndefinedAtom;
        switch (c.receiver) {
        case ReceiverCase::OwnPrototype: receiver = classOf(c.cls)->prototypePtr()->toAtom(); break;
        case ReceiverCase::True: receiver = kTrueAtom; break;
        case ReceiverCase::False: receiver = kFalseAtom; break;
        case ReceiverCase::Five: receiver = intToAtom(5); break;
        case ReceiverCase::PlainObject: receiver = classOf(builtinlib::classes::Object)->newPlainInstance()->toAtom(); break;
        case ReceiverCase::NamespaceValue:
            receiver = core()->newNamespace(str("urn:x"), Namespace::kPublic)->toAtom();
            break;
        }
        ScriptObject* f = prototypeFunction(c.cls, c.function);
        ASSERT_NE(f, nullptr);
        const Outcome out = call(f, receiver);
        if (c.result) {
            EXPECT_EQ(out.errorId, 0) << out.message;
            EXPECT_EQ(text(out.value), c.result);
        } else {
            EXPECT_EQ(out.errorId, c.errorId);
            EXPECT_TRUE(namesOrBare(out, c.named)) << out.message;
        }
    }
}

} // namespace
} // namespace tvmplus::boolean_namespace_classes_test
