// runtime/builtins/tests/ProxyTest.cpp: Proxy's default bodies, and the
// property operations of Proxy subclasses from the reflection test block
// forwarded to their overrides.
#include <gtest/gtest.h>

#include <string>

#include "gen/builtin/Proxy.h"
#include "gen/builtin/QName.h"
#include "runtime/builtins/classes/ProxyObject.h"
#include "runtime/builtins/classes/QNameObject.h"
#include "runtime/builtins/tests/ReflectionProgramFixture.h"

namespace tvmplus::proxy_test {
namespace {

using prototype_test::Outcome;
using Dispatch = builtinlib::ProxyDispatch;

// Runs property reads, writes, calls, deletes and enumeration on Proxy instances and checks what
// comes back or which error is raised. A test makes its object through proxy(), from a class of
// the loaded script program, and hands each operation to on(), which keeps the program's method
// frame live and turns a thrown script error into an Outcome. The names passed in come from
// programName(), so that they match the program's definitions. Expected name values are read with
// qnameLocalName(), which tells a QName from a String that prints the same.
class ProxyTest : public reflection_program::ReflectionProgramFixture {
protected:
    // The named class must extend Proxy: the result is taken as a ProxyObject without a look at
    // its class.
    ProxyObject* proxy(const char* className) { return atomPointer<ProxyObject>(make(className)); }
    // A property operation on p; the program's frame makes its names visible.
    template <class Run> Outcome on(Run&& run)
    {
        MethodFrameGuard frame(entry());
        return outcomeOf(std::forward<Run>(run));
    }
    // The local name of a QName value, or "" for anything else.
    std::string qnameLocalName(Atom value)
    {
        // The tests run left to right, so traits() is read only from a non-null object.
        if (!atomIsObject(value) || atomIsNull(value)
            || atomPointer<ScriptObject>(value)->traits()->builtinType() != kBuiltinQName)
            return "";
        return textOf(atomPointer<QNameObject>(value)->name().name());
    }
};

TEST_F(ProxyTest, DefaultBodiesRaiseIllegalOperationErrors)
{
    // One row for each default body: the method to dispatch, arguments to fill its parameters, and
    // the error expected. setProperty takes a name and a value, hence its two atoms.
    const struct {
        const char* method;
        uint32_t dispatchId;
        std::vector<Atom> args;
        int32_t errorId;
    } cases[] = {
        { "getProperty", Dispatch::getProperty, { kUndefinedAtom }, 2088 },
        { "setProperty", Dispatch::setProperty, { kUndefinedAtom, kUndefinedAtom }, 2089 },
        { "callProperty", Dispatch::callProperty, { kUndefinedAtom }, 2090 },
        { "hasProperty", Dispatch::hasProperty, { kUndefinedAtom }, 2091 },
        { "deleteProperty", Dispatch::deleteProperty, { kUndefinedAtom }, 2092 },
        { "getDescendants", Dispatch::getDescendants, { kUndefinedAtom }, 2093 },
        { "nextNameIndex", Dispatch::nextNameIndex, { intToAtom(0) }, 2105 },
        { "nextName", Dispatch::nextName, { intToAtom(0) }, 2106 },
        { "nextValue", Dispatch::nextValue, { intToAtom(0) }, 2107 },
    };
    // The argument count leaves out the receiver slot, so a call with 0 arguments still passes an
    // array of one atom.
    Atom noArgs[1] = { kNullObjectAtom };
    const Atom plain = builtinlib::Proxy_new(toplevel(), 0, noArgs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Each body is run twice. This call gives the error's id and message; the second one,
        // below, catches the exception itself, because the class of the error has to be tested on
        // the thrown atom.
        const Outcome out
            = callMethod(atomPointer<ScriptObject>(plain)->vtable(), c.dispatchId, plain, c.args);
        EXPECT_EQ(out.errorId, c.errorId);
        // The receiver goes first and is not counted: for setProperty argv holds three atoms while
        // the count passed is 2.
        std::vector<Atom> argv { plain };
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        try {
            callDispatchedMethod(atomPointer<ScriptObject>(plain)->vtable(), c.dispatchId,
                int32_t(c.args.size()), argv.data());
            ADD_FAILURE() << "no error";
        } catch (const ScriptException& e) {
            EXPECT_TRUE(classOf(builtinlib::classes::IllegalOperationError)->isInstance(e.atom()));
        }
        // For the first row this expects "Error #2088: The Proxy class does not implement
        // getProperty. It must be overridden by a subclass."
        EXPECT_EQ(out.message,
            "Error #" + std::to_string(c.errorId) + ": The Proxy class does not implement " + c.method
                + ". It must be overridden by a subclass.");
    }
}

TEST_F(ProxyTest, OnlyGetPropertyOverridden)
{
    ProxyObject* p = proxy("OnlyGet");
    const Multiname foo = programName("foo");
    // A compile-time name arrives as a QName, a run-time one unchanged, an
    // index as its String.
    EXPECT_EQ(qnameLocalName(on([&] { return p->getMultinameProperty(&foo); }).value), "foo");
    // A read as script code makes it, through the class's bindings first.
    EXPECT_EQ(
        qnameLocalName(on([&] { return toplevel()->getProperty(p->toAtom(), &foo, p->vtable()); }).value),
        "foo");
    EXPECT_EQ(text(on([&] { return p->getAtomProperty(str("bar")); }).value), "bar");
    // The kind is checked as well as the text, so that the result is pinned to a String and not to
    // anything that prints as 3.
    const Atom three = on([&] { return p->getUintProperty(3); }).value;
    EXPECT_EQ(atomKind(three), kStringKind);
    EXPECT_EQ(text(three), "3");

    // Operations the class leaves alone end in Proxy's default bodies, with the ids of the table
    // above. The lambda returns undefined because the setter gives no value.
    EXPECT_EQ(on([&] {
        p->setMultinameProperty(&foo, intToAtom(1));
        return kUndefinedAtom;
    }).errorId,
        2089);
    EXPECT_EQ(on([&] { return booleanToAtom(p->hasMultinameProperty(&foo)); }).errorId, 2091);
    EXPECT_EQ(on([&] { return intToAtom(p->nextNameIndex(0)); }).errorId, 2105);
}

TEST_F(ProxyTest, OperationsReachTheOverrides)
{
    ProxyObject* p = proxy("FullProxy");
    const Multiname m = programName("m");
    Atom argv[3] = { p->toAtom(), intToAtom(1), intToAtom(2) };
    // The override returns a list of the name followed by the arguments: one QName plus the two
    // integers makes the length of 3 asserted below. The 2 passed here leaves out the receiver in
    // argv[0].
    const Atom called = on([&] { return p->callProperty(&m, 2, argv); }).value;
    auto* list = atomPointer<ScriptObject>(called);
    ASSERT_EQ(list->getLengthProperty(), 3u);
    EXPECT_EQ(qnameLocalName(list->getUintProperty(0)), "m");
    EXPECT_EQ(list->getUintProperty(1), intToAtom(1));
    EXPECT_EQ(list->getUintProperty(2), intToAtom(2));

    // deleteProperty and hasProperty answer false.
    EXPECT_EQ(on([&] { return booleanToAtom(p->deleteMultinameProperty(&m)); }).value, kFalseAtom);
    EXPECT_EQ(on([&] { return booleanToAtom(p->hasUintProperty(0)); }).value, kFalseAtom);

    EXPECT_EQ(qnameLocalName(on([&] { return p->getDescendants(&m); }).value), "m");
    std::string walk;
    // Index 0 asks for the first entry, each later call passes the index before it, and a result
    // that is not positive ends the walk. The outcome is not looked at: an error on the way would
    // leave walk short and fail the comparison.
    on([&] {
        for (int32_t i = p->nextNameIndex(0); i > 0; i = p->nextNameIndex(i))
            walk += text(p->nextName(i)) + "=" + text(p->nextValue(i)) + ";";
        return kUndefinedAtom;
    });
    EXPECT_EQ(walk, "n1=10;n2=20;");
}

TEST_F(ProxyTest, IsAttribute)
{
    ProxyObject* p = proxy("OnlyGet");
    // p.@a hands getProperty an attribute QName.
    Multiname attribute = programName("a");
    // The flag is added to those the name already has. Its text is the same as plainName's, so the
    // flag alone separates the two reads.
    attribute.setFlags(attribute.flags() | Multiname::kAttribute);
    const Atom fromAttribute = on([&] { return p->getMultinameProperty(&attribute); }).value;
    const Multiname plainName = programName("a");
    const Atom fromPlain = on([&] { return p->getMultinameProperty(&plainName); }).value;
    // OnlyGet's getProperty hands back the name it was given, so these values are the very QNames
    // made for the two reads.
    EXPECT_TRUE(p->isAttribute(fromAttribute));
    EXPECT_FALSE(p->isAttribute(fromPlain));
    // A String that begins with @ is no attribute name; the mark is carried by the QName, not by
    // its text.
    EXPECT_FALSE(p->isAttribute(str("@a")));
    EXPECT_FALSE(p->isAttribute(kNullObjectAtom));
}

} // namespace
} // namespace tvmplus::proxy_test
