// runtime/builtins/tests/QNameTest.cpp: QName on a booted library: what
// constructing and calling the class make, the getters, toString and
// enumeration, and how the object model takes QNames as names (run-time
// property names, attribute names, namespaces, equality).
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"

namespace tvmplus::qname_test {
namespace {

using prototype_test::Outcome;

// Makes QNames from many argument lists, reads them back through their getters and toString, then
// passes them to the core and toplevel wherever a name or namespace is accepted. make() is the
// common way in: it constructs or calls the class and reports errors as an Outcome, and qname()
// builds on it where no error is expected. The readers go through the instance vtable by dispatch
// id, so they test the methods that scripts reach. Expected values are compared by identity where
// the same object must come back and by text elsewhere.
class QNameTest : public prototype_test::PrototypeFixture {
protected:
    QNameClass* qnameClass() { return static_cast<QNameClass*>(classOf(builtinlib::classes::QName)); }
    // Slot 0 of argv holds the class itself as receiver and is left out of argc, so two arguments
    // give three atoms and an argc of 2.
    Outcome make(bool construct, std::vector<Atom> args)
    {
        std::vector<Atom> argv { qnameClass()->toAtom() };
        argv.insert(argv.end(), args.begin(), args.end());
        const int32_t argc = int32_t(args.size());
        return outcomeOf([&] {
            return construct ? qnameClass()->construct(argc, argv.data())
                             : qnameClass()->call(argc, argv.data());
        });
    }
    Atom qname(std::vector<Atom> args)
    {
        const Outcome out = make(true, std::move(args));
        // A failed EXPECT lets the function go on and return a value; gtest's ASSERT can be used
        // only in functions that return void.
        EXPECT_EQ(out.errorId, 0) << out.message;
        return out.value;
    }
    Atom member(Atom q, uint32_t dispatchId)
    {
        return callMethod(qnameClass()->ivtable(), dispatchId, q).value;
    }
    // Returned as an atom and not as text, so that a test can tell a null URI from a String.
    Atom uri(Atom q) { return member(q, builtinlib::QNameDispatch::uri_get); }
    std::string localName(Atom q) { return text(member(q, builtinlib::QNameDispatch::localName_get)); }
    std::string printed(Atom q) { return text(member(q, builtinlib::QNameDispatch::toString)); }
    Atom ns(const char* uri) { return core()->newNamespace(str(uri), Namespace::kPublic)->toAtom(); }
    // Takes UTF-16 because the version marks used below lie outside Latin-1.
    Atom wide(std::u16string text)
    {
        return core()->newStringUTF16(text.data(), int32_t(text.size()))->toAtom();
    }
};

struct MadeCase {
    const char* what;
    std::vector<Atom> args;
    const char* localName;
    const char* uri; // nullptr: the null URI
    const char* printed;
};

TEST_F(QNameTest, ConstructedNamesPrintAsTheirUriAndLocalName)
{
    // A single argument is the name; with two, the namespace comes first. A null namespace gives a
    // null URI, printed as *::x, while an undefined one takes the default namespace and prints
    // plain x. With three arguments the third is ignored.
    const MadeCase cases[] = {
        // The default XML namespace of code without frames is the public one.
        { "no arguments", {}, "", "", "" },
        { "the any-name", { str("*") }, "*", nullptr, "*::*" },
        { "one name", { str("x") }, "x", "", "x" },
        { "namespace null", { kNullObjectAtom, str("x") }, "x", nullptr, "*::x" },
        { "namespace undefined", { kUndefinedAtom, str("x") }, "x", "", "x" },
        { "empty namespace", { str(""), str("x") }, "x", "", "x" },
        { "namespace text", { str("urn:u"), str("x") }, "x", "urn:u", "urn:u::x" },
        { "a Namespace and *", { ns("urn:n"), str("*") }, "*", "urn:n", "urn:n::*" },
        { "undefined name", { ns("urn:n"), kUndefinedAtom }, "", "urn:n", "urn:n::" },
        { "extra arguments", { str("urn:u"), str("x"), str("y") }, "x", "urn:u", "urn:u::x" },
        // A final API-version mark is not printed; a mark alone leaves the name.
        { "version mark", { wide(u"urn:v\uE002"), str("x") }, "x", "urn:v\xEE\x80\x82", "urn:v::x" },
        { "mark alone", { wide(u"\uE002"), str("x") }, "x", "\xEE\x80\x82", "x" },
    };
    for (const MadeCase& c : cases) {
        // Constructing and calling the class must agree, so each row runs both ways.
        for (bool construct : { true, false }) {
            SCOPED_TRACE(std::string(c.what) + (construct ? " constructed" : " called"));
            const Outcome out = make(construct, c.args);
            ASSERT_EQ(out.errorId, 0) << out.message;
            EXPECT_EQ(localName(out.value), c.localName);
            // A null URI is checked on the atom, since as text it could be mistaken for a String.
            if (c.uri) {
                EXPECT_EQ(text(uri(out.value)), c.uri);
            } else {
                EXPECT_TRUE(atomIsNull(uri(out.value)));
            }
            EXPECT_EQ(printed(out.value), c.printed);
            // valueOf must give back the same object, not an equal copy.
            EXPECT_EQ(
                callMethod(qnameClass()->ivtable(), builtinlib::QNameDispatch::valueOf, out.value).value,
                out.value);
        }
    }
}

TEST_F(QNameTest, ALoneQNameComesBackItself)
{
    const Atom q = qname({ str("urn:u"), str("x") });
    // Identity is compared: no copy is made, neither by construction nor by a call.
    EXPECT_EQ(make(true, { q }).value, q);
    EXPECT_EQ(make(false, { q }).value, q);
    // With a namespace the QName gives its local name only.
    const Atom moved = qname({ ns("urn:n"), q });
    // The QName given as the name brings only x along; its own urn:u gives way to urn:n, so a new
    // object is needed.
    EXPECT_NE(moved, q);
    EXPECT_EQ(localName(moved), "x");
    EXPECT_EQ(text(uri(moved)), "urn:n");
}

TEST_F(QNameTest, ForInGivesNamesForEachGivesValues)
{
    auto* q = atomPointer<ScriptObject>(qname({ str("urn:u"), str("x") }));
    // Names are expected as uri, then localName, but the values below as x, then urn:u, which is
    // the local name first. Both orders are pinned here.
    EXPECT_EQ(ownNames(q), (std::vector<std::string> { "uri", "localName" }));
    std::vector<std::string> values;
    for (int32_t i = q->nextNameIndex(0); i > 0; i = q->nextNameIndex(i))
        values.push_back(text(q->nextValue(i)));
    EXPECT_EQ(values, (std::vector<std::string> { "x", "urn:u" }));
}

TEST_F(QNameTest, TheObjectModelTakesQNamesAsNames)
{
    TvmCore* c = core();
    Toplevel* top = toplevel();

    // A run-time name: the QName's local name in its namespace.
    const Atom publicX = qname({ c->publicNamespace()->toAtom(), str("x") });
    Multiname record;
    // Both parts are left open in the record, so the name and the namespace have to come from the
    // QName given at run time.
    record.setFlags(Multiname::kRuntimeName | Multiname::kRuntimeNamespace);
    Multiname name;
    fillRuntimeName(top, record, publicX, name);
    EXPECT_EQ(name.name(), c->internStringLatin1("x"));
    EXPECT_EQ(name.singleNamespace()->uri(), c->publicNamespace()->uri());
    // Once filled in, the name must no longer be marked as run-time in either part, or a later
    // lookup would take it as unresolved.
    EXPECT_FALSE(name.isRuntimeName() || name.isRuntimeNamespace());
    ScriptObject* o = classOf(builtinlib::classes::Object)->newPlainInstance();
    // Written under the filled-in name and read back under the plain String x: both must reach the
    // same public property.
    o->setMultinameProperty(&name, intToAtom(5));
    EXPECT_EQ(o->getAtomProperty(str("x")), intToAtom(5));
    const Atom otherX = qname({ str("urn:u"), str("x") });
    // The same Multiname is filled again, so this also shows that the second QName's namespace
    // replaces the first.
    fillRuntimeName(top, record, otherX, name);
    EXPECT_EQ(text(name.singleNamespace()->uri()->toAtom()), "urn:u");

    // Attribute names: 5 is refused; an attribute QName passes unchanged,
    // another QName is copied with the flag.
    EXPECT_EQ(outcomeOf([&] { return top->toAttributeName(intToAtom(5))->toAtom(); }).errorId, 1010);
    EXPECT_EQ(outcomeOf([&] { return top->toAttributeName(kNullObjectAtom)->toAtom(); }).errorId, 1010);
    // otherX has no attribute flag, so a new object is expected and otherX stays as it was.
    // Passing the result in again must return it unchanged, as it already has the flag.
    ScriptObject* attribute = top->toAttributeName(otherX);
    EXPECT_NE(attribute->toAtom(), otherX);
    EXPECT_EQ(top->toAttributeName(attribute->toAtom()), attribute);
    // The attribute flag does not show in the printed form; it is seen by turning the QName into a
    // Multiname, as done next.
    EXPECT_EQ(printed(attribute->toAtom()), "urn:u::x");
    top->toXmlName(attribute->toAtom(), name);
    EXPECT_TRUE(name.isAttribute());
    EXPECT_EQ(name.name(), c->internStringLatin1("x"));
    EXPECT_EQ(localName(top->toAttributeName(str("id"))->toAtom()), "id");
    // A Namespace given as an attribute name supplies its URI as the local name.
    EXPECT_EQ(localName(top->toAttributeName(ns("urn:n"))->toAtom()), "urn:n");

    // Equality compares URI and local name; namespaces take a QName's URI.
    EXPECT_EQ(c->equals(otherX, qname({ ns("urn:u"), str("x") })), kTrueAtom);
    // The attribute flag plays no part in equality: the flagged copy still equals its source.
    EXPECT_EQ(c->equals(otherX, attribute->toAtom()), kTrueAtom);
    // Both local names are x; the differing URIs alone make these unequal.
    EXPECT_EQ(c->equals(otherX, publicX), kFalseAtom);
    // Two null URIs count as the same URI.
    EXPECT_EQ(
        c->equals(qname({ kNullObjectAtom, str("x") }), qname({ kNullObjectAtom, str("x") })), kTrueAtom);
    EXPECT_EQ(textOf(c->newNamespace(otherX, Namespace::kPublic)->uri()), "urn:u");
    Namespace* prefixed = c->newNamespacePrefixed(str("p"), otherX, Namespace::kPublic);
    // Asserted, not just expected, because the lines below read through the pointer.
    ASSERT_NE(prefixed, nullptr);
    EXPECT_EQ(textOf(prefixed->uri()), "urn:u");
    EXPECT_EQ(prefixed->prefix(), str("p"));
    EXPECT_EQ(c->newNamespacePrefixed(str("p"), str(""), Namespace::kPublic), nullptr);
}

} // namespace
} // namespace tvmplus::qname_test
