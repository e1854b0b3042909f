// runtime/builtins/tests/XmlClassInitialiserTest.cpp: the class
// initialisers of XML, XMLList and QName on a booted builtin library, and
// the functions they install on the prototypes and the XML class object.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/QName.h"
#include "gen/builtin/XML.h"
#include "gen/builtin/XMLList.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLListClass.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/vm/core/tests/DebuggerFixture.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus::xml_init_test {
namespace {

using library_boot_test::LibraryBootFixture;

// The family both initialisers install, in their order.
const std::vector<const char*> kFamily = {
    "hasOwnProperty",
    "propertyIsEnumerable",
    "toString",
    "addNamespace",
    "appendChild",
    "attribute",
    "attributes",
    "child",
    "childIndex",
    "children",
    "comments",
    "contains",
    "copy",
    "descendants",
    "elements",
    "hasComplexContent",
    "hasSimpleContent",
    "inScopeNamespaces",
    "insertChildAfter",
    "insertChildBefore",
    "length",
    "localName",
    "name",
    "namespace",
    "namespaceDeclarations",
    "nodeKind",
    "normalize",
    "parent",
    "processingInstructions",
    "prependChild",
    "removeNamespace",
    "replace",
    "setChildren",
    "setLocalName",
    "setName",
    "setNamespace",
    "text",
    "toXMLString",
    "toJSON",
};

// A call either returns, leaving errorClass empty and id 0, or throws, leaving value undefined.
// Check errorClass first, because undefined can also be a proper result.
struct Outcome {
    Atom value = kUndefinedAtom; // what the call returned
    std::string errorClass; // the thrown error's class, "" when none
    int32_t id = 0;
    std::string message;
};

class XmlClassInitialiserTest : public LibraryBootFixture {
protected:
    void SetUp() override
    {
        // With a debugger attached, messages carry their text.
        m_debugger = std::make_unique<RecordingDebugger>(core(), 0);
        core()->setDebugger(m_debugger.get());
        try {
            boot();
        } catch (const ScriptException& e) {
            // FAIL leaves SetUp at once with the text of the script error, rather than letting the
            // exception escape without it.
            FAIL() << "the library does not boot: " << textOf(core()->atomToString(e.atom()));
        }
        ASSERT_NE(toplevel(), nullptr);
        // Their script is initialised on first demand. The fixture lets
        // unwritten class initialisers end early; these three must have
        // run, and to their end.
        for (uint32_t classNumber :
            { builtinlib::classes::XML, builtinlib::classes::XMLList, builtinlib::classes::QName })
            ASSERT_NE(builtin(classNumber), nullptr);
        const std::vector<std::string>& run = classInitialisersRun();
        // Two conditions for each class: its initialiser appears among those run, and it is not
        // among those that ended early.
        for (const char* own : { "XML$cinit", "XMLList$cinit", "QName$cinit" }) {
            EXPECT_NE(std::find(run.begin(), run.end(), std::string(own)), run.end()) << own;
            const std::vector<std::string>& skipped = skippedInitialisers();
            EXPECT_EQ(std::find(skipped.begin(), skipped.end(), std::string(own)), skipped.end()) << own;
        }
    }
    // The core holds a bare pointer to the debugger, so it is cleared while the fixture still owns
    // the object.
    void TearDown() override { core()->setDebugger(nullptr); }

    ClassClosure* builtin(uint32_t classNumber) { return toplevel()->builtinClass(classNumber); }
    // The static length the class initialiser stored, as an atom.
    Atom lengthOf(uint32_t classNumber)
    {
        // The slot accessors differ in type: XML and QName give the length as an atom, XMLList
        // gives an integer that has to be wrapped first. The cast must match the class number.
        ClassClosure* cls = builtin(classNumber);
        switch (classNumber) {
        case builtinlib::classes::XML:
            return builtinlib::XMLClassSlotsAccess<>(static_cast<XMLClass*>(cls)).length();
        case builtinlib::classes::XMLList:
            return intToAtom(builtinlib::XMLListClassSlotsAccess<>(static_cast<XMLListClass*>(cls)).length());
        default:
            return builtinlib::QNameClassSlotsAccess<>(static_cast<QNameClass*>(cls)).length();
        }
    }
    // The name of the method behind a function value, "" for anything else.
    std::string methodNameOf(Atom fn)
    {
        // An atom must be an object and not null before its pointer may be used; the dynamic cast
        // then sorts out objects that are no functions.
        auto* f = atomIsObject(fn) && !atomIsNull(fn)
            ? dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(fn))
            : nullptr;
        // A function object without an environment counts as having no name, like a value that is
        // no function.
        return f && f->env() ? textOf(f->env()->method()->getMethodName()) : std::string();
    }
    Atom get(ScriptObject* object, const char* name) { return object->getAtomProperty(str(name)); }

    // fn called with receiver and args, its result or what it threw.
    Outcome call(Atom fn, Atom receiver, std::vector<Atom> args = {})
    {
        Outcome out;
        // Reports a missing function as an outcome with its own error class, so that a failing
        // lookup shows up in the comparison and does not end the run.
        if (!atomIsObject(fn) || atomIsNull(fn)) {
            out.errorClass = "(not a function)";
            return out;
        }
        // The receiver goes into slot 0 and is not counted. With one argument the array holds two
        // atoms and the count passed is 1. args is a copy, so the caller's vector is unchanged.
        args.insert(args.begin(), receiver);
        try {
            out.value = atomPointer<ScriptObject>(fn)->call(int32_t(args.size() - 1), args.data());
        } catch (const ScriptException& e) {
            // A script may throw any value. If it is no Error object, the class name says so, and
            // the id and message stay empty.
            auto* error = atomIsObject(e.atom())
                ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(e.atom()))
                : nullptr;
            out.errorClass = error ? textOf(error->traits()->name()) : "(not an error)";
            out.id = error ? error->errorID() : 0;
            out.message = error ? textOf(core()->atomToString(error->message())) : "";
        }
        return out;
    }
    // Marks null in a way no ordinary answer does, so that it cannot pass for an empty string.
    std::string text(Atom a) { return atomIsNull(a) ? "(null)" : textOf(core()->atomToString(a)); }
    static std::string notImplemented(const std::string& method)
    {
        return "Error #1001: The method " + method + " is not implemented.";
    }

private:
    std::unique_ptr<RecordingDebugger> m_debugger;
};

TEST_F(XmlClassInitialiserTest, InitialisersSetLengthAndInstallHiddenFunctions)
{
    struct Case {
        uint32_t classNumber;
        int32_t length;
        std::vector<const char*> functions;
    };
    // valueOf is put in front of the shared family here because the initialisers store it too, but
    // it is no function of their own and is checked apart.
    std::vector<const char*> family = { "valueOf" };
    family.insert(family.end(), kFamily.begin(), kFamily.end());
    const Case cases[] = {
        { builtinlib::classes::XML, 1, family },
        { builtinlib::classes::XMLList, 1, family },
        { builtinlib::classes::QName, 2, { "toString" } },
    };
    // The same checks run for the three classes; the trace names the class and then the function,
    // since the expectations themselves say neither.
    for (const Case& c : cases) {
        ClassClosure* cls = builtin(c.classNumber);
        ASSERT_NE(cls, nullptr);
        SCOPED_TRACE(textOf(cls->formatClassString()));
        EXPECT_EQ(lengthOf(c.classNumber), intToAtom(c.length));
        ScriptObject* proto = cls->prototypePtr();
        ASSERT_NE(proto, nullptr);
        // Started afresh for each class: functions are compared within one prototype and not
        // between XML and XMLList.
        std::vector<Atom> seen;
        for (const char* name : c.functions) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(proto->hasAtomProperty(str(name)));
            // Present but hidden: an initialiser that stored the function and left out the step
            // that hides it would pass the check before this one and fail here.
            EXPECT_FALSE(proto->getPropertyIsEnumerable(str(name)));
            // valueOf is shared with Object.prototype, so it is left out of the rule that each
            // name has its own function.
            if (std::string(name) == "valueOf")
                continue;
            const Atom fn = get(proto, name);
            ASSERT_TRUE(atomIsObject(fn) && !atomIsNull(fn));
            // Catches two names stored with one function, which looking at each name alone would
            // not reveal.
            for (Atom other : seen)
                EXPECT_NE(fn, other); // each name has a function of its own
            seen.push_back(fn);
        }
        // valueOf is Object.prototype's own, whatever that holds.
        if (c.classNumber != builtinlib::classes::QName) {
            EXPECT_EQ(
                get(proto, "valueOf"), get(builtin(builtinlib::classes::Object)->prototypePtr(), "valueOf"));
        }
        // for-in over the prototype yields none of them.
        EXPECT_EQ(proto->nextNameIndex(0), 0);
    }
    // The XML class object carries the three settings functions.
    for (const char* name : { "settings", "setSettings", "defaultSettings" }) {
        const Atom fn = get(builtin(builtinlib::classes::XML), name);
        EXPECT_TRUE(atomIsObject(fn) && !atomIsNull(fn)) << name;
    }
}

// Each name holds the function expression of that name (the generated
// forwarders then call the TX3 method they are declared for). A function
// expression's method is named "<declarer>/<name>" whatever created it.
TEST_F(XmlClassInitialiserTest, EachNameHoldsItsOwnFunction)
{
    // Compares the end of the method name alone, so the part before the slash may be anything. For
    // "child" the suffix is "/child", which "/appendChild" does not match.
    auto expectNamed = [this](Atom fn, const char* name) {
        SCOPED_TRACE(name);
        const std::string method = methodNameOf(fn);
        const std::string suffix = std::string("/") + name;
        // Must come before the subtraction on the next line: the sizes are unsigned, and a shorter
        // name would wrap around to a huge position.
        ASSERT_GE(method.size(), suffix.size()) << method;
        EXPECT_EQ(method.substr(method.size() - suffix.size()), suffix);
    };
    for (uint32_t classNumber : { builtinlib::classes::XML, builtinlib::classes::XMLList }) {
        ScriptObject* proto = builtin(classNumber)->prototypePtr();
        for (const char* name : kFamily)
            expectNamed(get(proto, name), name);
    }
    for (const char* name : { "settings", "setSettings", "defaultSettings" })
        expectNamed(get(builtin(builtinlib::classes::XML), name), name);
}

TEST_F(XmlClassInitialiserTest, ReceiverRules)
{
    ScriptObject* xmlProto = builtin(builtinlib::classes::XML)->prototypePtr();
    ScriptObject* listProto = builtin(builtinlib::classes::XMLList)->prototypePtr();
    ScriptObject* qnameProto = builtin(builtinlib::classes::QName)->prototypePtr();
    // A plain Object and a plain XML instance serve as receivers: the first is foreign to all
    // three classes, the second is right for XML and wrong for XMLList and QName.
    const Atom plain = builtin(builtinlib::classes::Object)->newPlainInstance()->toAtom();
    const Atom xml = builtin(builtinlib::classes::XML)->newPlainInstance()->toAtom();
    // Each row picks a function from a prototype, calls it on a chosen receiver and expects either
    // an error class with its id or an answer as text.
    struct Case {
        const char* what;
        ScriptObject* proto;
        const char* function;
        Atom receiver;
        std::vector<Atom> args;
        std::string errorClass; // "" when the call answers
        int32_t id;
        std::string answer; // the answer's text when it answers
    };
    const Atom child = str("child");
    // A prototype is an accepted receiver for its own toString, which then gives an empty string.
    // toJSON answers "XML" even for a plain object, while a wrong receiver is refused with 1034,
    // or with 1004 by QName.
    const Case cases[] = {
        { "wrong receiver", xmlProto, "child", plain, { child }, "TypeError", 1034, "" },
        { "wrong receiver, hand-written", xmlProto, "toString", plain, {}, "TypeError", 1034, "" },
        { "an XML is no XMLList", listProto, "children", xml, {}, "TypeError", 1034, "" },
        { "prototype prints empty", xmlProto, "toString", xmlProto->toAtom(), {}, "", 0, "" },
        { "list prototype prints empty", listProto, "toString", listProto->toAtom(), {}, "", 0, "" },
        { "prototype owns its functions", xmlProto, "hasOwnProperty", xmlProto->toAtom(), { child }, "", 0,
            "true" },
        { "prototype lacks others", listProto, "hasOwnProperty", listProto->toAtom(), { str("nope") }, "", 0,
            "false" },
        { "prototype hides its functions", xmlProto, "propertyIsEnumerable", xmlProto->toAtom(), { child },
            "", 0, "false" },
        { "toJSON of anything", xmlProto, "toJSON", plain, { str("k") }, "", 0, "XML" },
        { "QName prototype prints empty", qnameProto, "toString", qnameProto->toAtom(), {}, "", 0, "" },
        { "QName toString refuses others", qnameProto, "toString", plain, {}, "TypeError", 1004, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The function is read from the prototype but called on the row's receiver, so the two
        // need not belong together.
        const Outcome out = call(get(c.proto, c.function), c.receiver, c.args);
        EXPECT_EQ(out.errorClass, c.errorClass);
        EXPECT_EQ(out.id, c.id);
        // A row that expects an error has no answer to compare.
        if (c.errorClass.empty()) {
            EXPECT_EQ(text(out.value), c.answer);
        }
    }
    // An XML value is no QName either. The full message can be compared because the debugger is
    // attached.
    const Outcome refused = call(get(qnameProto, "toString"), xml);
    EXPECT_EQ(refused.message,
        "Error #1004: Method QName.prototype.toString was invoked on an incompatible object.");
}

// The prototype functions reach the methods they stand for: length of an
// XML value is 1, and namespace keeps its argument count through apply, so
// a list of two items refuses it by the method's own name.
TEST_F(XmlClassInitialiserTest, CallsReachTheirMethods)
{
    auto* xml = static_cast<XMLClass*>(builtin(builtinlib::classes::XML));
    auto* list = static_cast<XMLListClass*>(builtin(builtinlib::classes::XMLList));
    // Made through the native conversions, so the calls below work on values with real nodes.
    const Atom element = xml->toXML(str("<a/>"))->toAtom();
    const Atom two = list->toXMLList(str("<a/><b/>"))->toAtom();

    // The function comes from the prototype and the element is only the receiver, so the result
    // shows that the call was forwarded.
    const Outcome length = call(get(xml->prototypePtr(), "length"), element);
    EXPECT_EQ(length.id, 0);
    EXPECT_EQ(length.value, intToAtom(1));
    // With no argument and with one, the list of two is refused with the same error, so the count
    // does not change which method answers.
    for (const std::vector<Atom>& args : { std::vector<Atom> {}, std::vector<Atom> { str("p") } }) {
        const Outcome out = call(get(list->prototypePtr(), "namespace"), two, args);
        EXPECT_EQ(out.id, 1086);
        EXPECT_NE(out.message.find("namespace"), std::string::npos) << out.message;
    }
    // On a single element without arguments the same method succeeds and gives a Namespace value,
    // so the refusal above is due to the number of items.
    const Outcome ofElement = call(get(xml->prototypePtr(), "namespace"), element);
    EXPECT_EQ(ofElement.id, 0);
    EXPECT_TRUE(atomIsNamespace(ofElement.value));
}

} // namespace
} // namespace tvmplus::xml_init_test
