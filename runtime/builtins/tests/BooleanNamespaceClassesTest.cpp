// runtime/builtins/tests/BooleanNamespaceClassesTest.cpp: Boolean and
// Namespace on a booted library: their constants, the functions they put
// on the prototypes, their TX3 methods and getters, and what calling and
// constructing the classes makes.
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::boolean_namespace_classes_test {
namespace {

using prototype_test::Outcome;

// Checks Boolean and Namespace on a booted library by three routes: functions looked up on the
// prototypes, methods dispatched through the instance vtable, and the Namespace class object
// called or constructed. The prototype route tests which receivers are accepted, while the vtable
// route is given receivers of the right type. Results mostly compare as text, with atoms compared
// where type or identity matters.
class BooleanNamespaceClassesTest : public prototype_test::PrototypeFixture { };

// (Their declared functions are checked in DeclaredFunctionsTest.)
TEST_F(BooleanNamespaceClassesTest, InitialisersSetLength)
{
    // The length slots below are filled by the class initialisers, so neither class may appear
    // among those the boot skipped. The match is on a substring of each entry.
    for (const std::string& skipped : skippedInitialisers()) {
        EXPECT_EQ(skipped.find("Boolean"), std::string::npos) << skipped;
        EXPECT_EQ(skipped.find("Namespace"), std::string::npos) << skipped;
    }
    EXPECT_EQ(static_cast<BooleanClass*>(classOf(builtinlib::classes::Boolean))->m_slots.m_length, 1);
    // This slot holds an atom, so the expected 2 is boxed, whereas Boolean's length above compares
    // with a plain integer.
    EXPECT_EQ(static_cast<NamespaceClass*>(classOf(builtinlib::classes::Namespace))->m_slots.m_length,
        intToAtom(2));
}

// One row of the receiver table. A non-null result selects the success checks and leaves the error
// fields unread; a null result selects the error checks.
struct ReceiverCase {
    uint32_t cls;
    const char* function;
    // Receivers are named here and turned into atoms inside the test, since the prototype, the
    // plain object and the namespace exist only once the library has booted.
    enum Receiver { OwnPrototype, True, False, Five, PlainObject, NamespaceValue } receiver;
    const char* result; // the result as text, when it succeeds
    int32_t errorId; // else the error it raises
    const char* named; // and a text its message names
};

TEST_F(BooleanNamespaceClassesTest, PrototypeFunctionsCheckTheirReceivers)
{
    constexpr uint32_t B = builtinlib::classes::Boolean, NS = builtinlib::classes::Namespace;
    // Boolean.prototype is itself an accepted receiver and reads as false. For a wrong receiver
    // the two classes differ: Boolean's functions raise 1004 with the function's name, Namespace's
    // raise 1034.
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
        // Past the receiver test, the TX3 method and the uri getter.
        { NS, "toString", ReceiverCase::NamespaceValue, "urn:x", 0, "" },
        { NS, "valueOf", ReceiverCase::NamespaceValue, "urn:x", 0, "" },
    };
    for (const ReceiverCase& c : cases) {
        // The receiver prints as its enumerator's number, counted from 0, so 3 in a failure
        // message means Five.
        SCOPED_TRACE(
            std::to_string(c.cls) + " " + c.function + " receiver " + std::to_string(int(c.receiver)));
        Atom receiver = kUndefinedAtom;
        switch (c.receiver) {
        case ReceiverCase::OwnPrototype:
            // The prototype comes from the row's own class, so one enumerator serves both Boolean
            // and Namespace.
            receiver = classOf(c.cls)->prototypePtr()->toAtom();
            break;
        case ReceiverCase::True:
            receiver = kTrueAtom;
            break;
        case ReceiverCase::False:
            receiver = kFalseAtom;
            break;
        case ReceiverCase::Five:
            receiver = intToAtom(5);
            break;
        case ReceiverCase::PlainObject:
            receiver = classOf(builtinlib::classes::Object)->newPlainInstance()->toAtom();
            break;
        case ReceiverCase::NamespaceValue:
            receiver = core()->newNamespace(str("urn:x"), Namespace::kPublic)->toAtom();
            break;
        }
        ScriptObject* f = prototypeFunction(c.cls, c.function);
        // Ends the test before a missing prototype function could be called through a null
        // pointer.
        ASSERT_NE(f, nullptr);
        const Outcome out = call(f, receiver);
        if (c.result) {
            EXPECT_EQ(out.errorId, 0) << out.message;
            // Converting to text lets valueOf and toString share one table, but it cannot tell the
            // boolean true from the text "true".
            EXPECT_EQ(text(out.value), c.result);
        } else {
            EXPECT_EQ(out.errorId, c.errorId);
            EXPECT_TRUE(namesOrBare(out, c.named)) << out.message;
        }
    }
}

TEST_F(BooleanNamespaceClassesTest, BooleanTx3Methods)
{
    ClassClosure* boolean = classOf(builtinlib::classes::Boolean);
    using builtinlib::BooleanDispatch;
    EXPECT_EQ(text(callMethod(boolean->ivtable(), BooleanDispatch::toString, kTrueAtom).value), "true");
    EXPECT_EQ(text(callMethod(boolean->ivtable(), BooleanDispatch::toString, kFalseAtom).value), "false");
    // Comparing the atom itself shows that valueOf yields the boolean, not its text.
    EXPECT_EQ(callMethod(boolean->ivtable(), BooleanDispatch::valueOf, kTrueAtom).value, kTrueAtom);
}

// Adds calling and constructing the Namespace class, and reading a namespace's parts through its
// getters.
class NamespaceClassTest : public BooleanNamespaceClassesTest {
protected:
    NamespaceClass* nsClass()
    {
        return static_cast<NamespaceClass*>(classOf(builtinlib::classes::Namespace));
    }
    // Runs the same arguments through construct or call. The class object takes argv[0] as
    // receiver and is not counted in argc: two arguments give an argc of 2 and three atoms.
    Outcome make(bool construct, std::vector<Atom> args)
    {
        std::vector<Atom> argv { nsClass()->toAtom() };
        argv.insert(argv.end(), args.begin(), args.end());
        const int32_t argc = int32_t(args.size());
        return outcomeOf([&] {
            return construct ? nsClass()->construct(argc, argv.data()) : nsClass()->call(argc, argv.data());
        });
    }
    // The getters prefix and uri as script reads them.
    Atom prefixOf(Atom ns)
    {
        return callMethod(nsClass()->ivtable(), builtinlib::NamespaceDispatch::prefix_get, ns).value;
    }
    std::string uriOf(Atom ns)
    {
        return text(callMethod(nsClass()->ivtable(), builtinlib::NamespaceDispatch::uri_get, ns).value);
    }
};

TEST_F(NamespaceClassTest, ConstructedNamespacesHaveTheirPrefixAndUri)
{
    struct Case {
        std::vector<Atom> args;
        const char* prefix; // nullptr: undefined
        const char* uri;
    };
    // A URI alone leaves the prefix undefined, and so does an explicit undefined in first place.
    // With two arguments the prefix comes first: "p", "urn:a".
    const Case cases[] = {
        { {}, "", "" },
        { { str("urn:a") }, nullptr, "urn:a" },
        { { str("") }, "", "" },
        { { str("p"), str("urn:a") }, "p", "urn:a" },
        { { kUndefinedAtom, str("urn:a") }, nullptr, "urn:a" },
        { { str(""), str("") }, "", "" },
    };
    // For arguments that are not namespaces, calling the class must give the same outcome as
    // constructing it, so each row runs both ways.
    for (bool construct : { true, false }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                << (construct ? "new" : "call") << " with " << c.args.size() << " arguments, uri " << c.uri);
            const Outcome out = make(construct, c.args);
            ASSERT_EQ(out.errorId, 0) << out.message;
            // The getters and methods below take the result as their receiver, so the test stops
            // here if it is not a namespace.
            ASSERT_TRUE(atomIsNamespace(out.value));
            const Atom prefix = prefixOf(out.value);
            if (c.prefix)
                EXPECT_EQ(text(prefix), c.prefix);
            else
                EXPECT_EQ(prefix, kUndefinedAtom);
            EXPECT_EQ(uriOf(out.value), c.uri);
            using builtinlib::NamespaceDispatch;
            // Both toString and valueOf must agree with the uri getter; the prefix never shows in
            // them.
            EXPECT_EQ(
                text(callMethod(nsClass()->ivtable(), NamespaceDispatch::toString, out.value).value), c.uri);
            EXPECT_EQ(
                text(callMethod(nsClass()->ivtable(), NamespaceDispatch::valueOf, out.value).value), c.uri);
        }
    }
}

TEST_F(NamespaceClassTest, APrefixNeedsAUri)
{
    for (bool construct : { true, false }) {
        // Both forms are refused with 1098, and the expected message carries the offending prefix.
        const Outcome out = make(construct, { str("p"), str("") });
        EXPECT_EQ(out.errorId, 1098);
        EXPECT_TRUE(namesOrBare(out, "Illegal prefix p for no namespace.")) << out.message;
    }
}

TEST_F(NamespaceClassTest, CallingWithANamespaceGivesItBackConstructingCopies)
{
    const Atom original = make(true, { str("p"), str("urn:a") }).value;
    ASSERT_TRUE(atomIsNamespace(original));
    // Equal atoms mean that the very same namespace came back, not one with equal parts.
    EXPECT_EQ(make(false, { original }).value, original);
    const Atom copy = make(true, { original }).value;
    ASSERT_TRUE(atomIsNamespace(copy));
    // Constructing must make a distinct namespace, so its atom differs while prefix and URI carry
    // over from the original.
    EXPECT_NE(copy, original);
    EXPECT_EQ(text(prefixOf(copy)), "p");
    EXPECT_EQ(uriOf(copy), "urn:a");
}

} // namespace
} // namespace tvmplus::boolean_namespace_classes_test
