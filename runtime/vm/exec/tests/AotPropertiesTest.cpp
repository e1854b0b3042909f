// runtime/vm/exec/tests/AotPropertiesTest.cpp: the property, indexed,
// enumeration and call entry points as compiled code calls them.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/vm/exec/AotCalls.h"
#include "runtime/vm/exec/AotEnumeration.h"
#include "runtime/vm/exec/AotIndexed.h"
#include "runtime/vm/exec/AotLiterals.h"
#include "runtime/vm/exec/AotProperties.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/AotScopes.h"
#include "runtime/vm/exec/tests/AccessFixture.h"

namespace tvmplus::access_test {
namespace {

using AotPropertiesTest = AccessFixture;

// One object goes through all three kinds of access: a slot written and read back, a getter, and
// names or namespaces supplied at run time.
TEST_F(AotPropertiesTest, GetSetAndInitByNameThroughBindingsAndDynamicTable)
{
    const Atom o = object(derivedVTable);
    const Multiname count = publicName("count");
    aotSetProperty(frame(), &count, o, intToAtom(4));
    EXPECT_EQ(aotGetProperty(frame(), &count, o), intToAtom(4));

    // A getter runs on the receiver; the echoing manager answers it.
    const Multiname size = publicName("size");
    EXPECT_EQ(aotGetProperty(frame(), &size, o), o);
    ASSERT_EQ(manager.calls.size(), 1u);
    // The environment is looked up from the getter id in the binding, which shows that the read
    // was dispatched through the receiver's vtable.
    EXPECT_EQ(manager.calls[0].env, derivedVTable->methodEnv(getterMethodId(bindingOf(derived, "size"))));

    // Late names are interned strings of any atom.
    const Atom bagObject = object(bagVTable);
    Multiname late = publicName("ignored");
    // With this flag the name comes from the operand of each call, so the text "ignored" plays no
    // part in the lookups.
    late.setFlags(late.flags() | Multiname::kRuntimeName);
    // The write uses the integer 12 and the read below uses the string "12". Both turn into the
    // same name, so the read finds "twelve".
    aotSetPropertyLate(frame(), &late, intToAtom(12), bagObject, str("twelve"));
    EXPECT_EQ(aotGetPropertyLate(frame(), &late, str("12"), bagObject), str("twelve"));
    aotInitPropertyLate(frame(), &late, str("k"), bagObject, kTrueAtom);
    EXPECT_EQ(aotGetPropertyLate(frame(), &late, str("k"), bagObject), kTrueAtom);

    // A run-time namespace must be a namespace.
    EXPECT_EQ(raised([&] { aotGetPropertyRuntimeNs(frame(), &count, str("ns"), o); }).id, 1080);
    // The public namespace given at run time leads to the same slot as the plain lookup, so the 4
    // stored at the start comes back.
    EXPECT_EQ(aotGetPropertyRuntimeNs(frame(), &count, core()->publicNamespace()->toAtom(), o), intToAtom(4));
}

// Different entry points must agree on the error for an empty receiver, so each is wrapped as a
// body that takes only the receiver.
TEST_F(AotPropertiesTest, NullAndUndefinedReceiversRaise1009And1010)
{
    const Multiname name = publicName("count");
    struct Case {
        const char* what;
        std::function<void(Atom)> body;
    };
    const Case cases[] = {
        { "get", [&](Atom r) { aotGetProperty(frame(), &name, r); } },
        { "set", [&](Atom r) { aotSetProperty(frame(), &name, r, kTrueAtom); } },
        { "call",
            [&](Atom r) {
                // The receiver is argv[0] and is included in the count, so a count of 1 is a call
                // without arguments.
                Atom argv[1] = { r };
                aotCallProperty(frame(), &name, 1, argv);
            } },
        { "get indexed", [&](Atom r) { aotGetIntIndexed(frame(), 3, r); } },
        { "set indexed", [&](Atom r) { aotSetUintIndexed(frame(), 3, r, kTrueAtom); } },
        { "next name", [&](Atom r) { aotNextName(frame(), r, 1); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(raised([&] { c.body(kNullObjectAtom); }).id, 1009);
        EXPECT_EQ(raised([&] { c.body(kUndefinedAtom); }).id, 1010);
        EXPECT_EQ(raised([&] { c.body(kUndefinedAtom); }).classNumber, kClassTypeError);
    }
}

TEST_F(AotPropertiesTest, NegativeIntIndexReadsThePropertyNamedByItsDecimalString)
{
    // Array arrives with the builtin classes; a dynamic object keys "-1" by
    // name and 1 by index, so the two never meet.
    const Atom o = object(bagVTable);
    ScriptObject* obj = atomPointer<ScriptObject>(o);
    obj->setAtomProperty(str("-1"), str("minus one"));
    // The value is stored by index while "-1" is stored by name, so a read that lost the sign of
    // -1 would return "one".
    obj->setUintProperty(1, str("one"));
    EXPECT_EQ(aotGetIntIndexed(frame(), -1, o), str("minus one"));
    EXPECT_EQ(aotGetIntIndexed(frame(), 1, o), str("one"));
    // Writes follow the same rule: index -2 is stored under the name "-2", which the read by name
    // confirms.
    aotSetIntIndexed(frame(), -2, o, kTrueAtom);
    EXPECT_EQ(obj->getAtomProperty(str("-2")), kTrueAtom);
}

// Writes go by index up to 4294967295, but reads only up to 2147483647. So 2147483648 is written
// by index and read by name, while 4294967296, fractions, negatives and NaN go by name both ways.
TEST_F(AotPropertiesTest, DoubleIndicesGoByIndexOnlyForWholeNumbersInRange)
{
    // The probe keeps only the last access, as text giving the path and the key, so it has to be
    // checked after each single call.
    IndexProbe* p = probe<IndexProbe>(bagVTable);
    const Atom o = p->toAtom();
    struct Case {
        double index;
        const char* write;
        const char* read;
    };
    const Case cases[] = {
        { 0.0, "index 0", "index 0" },
        { 2147483647.0, "index 2147483647", "index 2147483647" },
        { 2147483648.0, "index 2147483648", "name 2147483648" },
        { 4294967295.0, "index 4294967295", "name 4294967295" },
        { 4294967296.0, "name 4294967296", "name 4294967296" },
        { 1.5, "name 1.5", "name 1.5" },
        { -1.0, "name -1", "name -1" },
        { std::nan(""), "name NaN", "name NaN" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        aotSetDoubleIndexed(frame(), o, kTrueAtom, c.index);
        EXPECT_EQ(p->last, c.write);
        aotGetDoubleIndexed(frame(), o, c.index);
        EXPECT_EQ(p->last, c.read);
    }
}

TEST_F(AotPropertiesTest, IndexedWritesToPrimitivesRaise1056NamingTheIndex)
{
    // The receiver is the integer 5 and the index is 7. The message has to quote the index, not
    // the receiver.
    const Raised r = raised([&] { aotSetIntIndexed(frame(), 7, intToAtom(5), kTrueAtom); });
    EXPECT_EQ(r.classNumber, kClassReferenceError);
    EXPECT_EQ(r.id, 1056);
    EXPECT_NE(r.message.find("property 7 on"), std::string::npos) << r.message;
    // Reads of a primitive go to its type's prototype: absent here.
    EXPECT_EQ(aotGetUintIndexed(frame(), 7, str("text")), kUndefinedAtom);
}

TEST_F(AotPropertiesTest, CallPropLexPassesTheReceiverOnlyToMethods)
{
    const Atom b = object(bagVTable);
    // The callable probe is stored as a dynamic property, so "f" is found as a value, whereas "go"
    // is found as a method of the type.
    CallProbe* f = probe<CallProbe>(bagVTable);
    atomPointer<ScriptObject>(b)->setAtomProperty(str("f"), f->toAtom());
    const Multiname fName = publicName("f");
    const Multiname go = publicName("go");

    // A method found on a scope object runs on that object.
    Atom argv[2] = { b, intToAtom(1) };
    EXPECT_EQ(aotCallPropLex(frame(), &go, 2, argv), b);
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_EQ(manager.calls[0].receiver, b);
    // Two atoms were passed, but the receiver in argv[0] is not counted as an argument, so the
    // callee sees 1.
    EXPECT_EQ(manager.calls[0].argc, 1);

    // A function value is called with null.
    Atom argv2[2] = { b, intToAtom(1) };
    // The object only served to find the function. The callee gets null as receiver and still
    // receives the one argument that follows.
    EXPECT_EQ(aotCallPropLex(frame(), &fName, 2, argv2), intToAtom(77));
    EXPECT_EQ(f->lastReceiver, kNullObjectAtom);
    EXPECT_EQ(f->lastArgc, 1);

    // The plain call passes the object.
    Atom argv3[1] = { b };
    // Same property and same object as before, but this entry hands the object on as receiver.
    // With only the receiver in argv the argument count is 0.
    aotCallProperty(frame(), &fName, 1, argv3);
    EXPECT_EQ(f->lastReceiver, b);
    EXPECT_EQ(f->lastArgc, 0);
}

TEST_F(AotPropertiesTest, CallsOfNonFunctionsAndConstructionErrors)
{
    const Atom o = object(derivedVTable);
    const Multiname count = publicName("count");
    Atom argv[1] = { o };
    // A slot holding no function.
    EXPECT_EQ(raised([&] { aotCallProperty(frame(), &count, 1, argv); }).id, 1006);
    // Here the value to call is given directly rather than found by name, and an integer gives the
    // same 1006 as the slot above.
    EXPECT_EQ(raised([&] { aotCallFunction(frame(), intToAtom(3), 1, argv); }).id, 1006);
    EXPECT_EQ(raised([&] { aotConstruct(frame(), str("x"), 1, argv); }).id, 1007);
    Atom types[2] = { kNullObjectAtom, kNullObjectAtom };
    EXPECT_EQ(raised([&] { aotApplyType(frame(), 2, types); }).id, 1127);
    const Multiname run = publicName("run");
    // "run" does exist, but it is a method and cannot be constructed, so the error is 1064 and not
    // one for a missing property.
    const Raised r = raised([&] { aotConstructProperty(frame(), &run, 1, argv); });
    EXPECT_EQ(r.id, 1064);
    // The expected text is taken from the method itself, so the check follows whatever form
    // getMethodName gives.
    const std::string method
        = textOf(derivedVTable->methodEnv(dispatchId(derived, "run"))->method()->getMethodName());
    EXPECT_NE(r.message.find("method " + method + " as"), std::string::npos) << r.message;
}

TEST_F(AotPropertiesTest, SuperAccessUsesTheBaseClassBindings)
{
    const Atom o = object(derivedVTable);
    const Atom other = object(derivedVTable);
    const Multiname run = publicName("run");
    const Multiname stop = publicName("stop");
    const Multiname count = publicName("count");

    // A read of a method through super binds the base's environment to
    // the receiver.
    auto* bound = atomPointer<BoundMethodProbe>(aotGetSuper(frame(), &run, o));
    // The receiver is of the derived class, yet the environment must come from the base's vtable.
    // Using the receiver's own vtable would call the override again.
    EXPECT_EQ(bound->env(), baseVTable->methodEnv(dispatchId(base, "run")));
    EXPECT_EQ(bound->receiver(), o);
    // A second receiver must get a closure bound to itself, not the one already made for the
    // first.
    EXPECT_EQ(atomPointer<BoundMethodProbe>(aotGetSuper(frame(), &run, other))->receiver(), other);

    // A call through super runs the base's method on the receiver.
    Atom argv[1] = { o };
    aotCallSuper(frame(), &stop, 1, argv);
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_EQ(manager.calls[0].env, baseVTable->methodEnv(dispatchId(base, "stop")));
    EXPECT_EQ(manager.calls[0].receiver, o);

    // Super changes only which class's bindings are searched. The value is stored in the receiver,
    // so the 9 reads back from the same object.
    aotSetSuper(frame(), &count, o, intToAtom(9));
    EXPECT_EQ(aotGetSuper(frame(), &count, o), intToAtom(9));

    const Multiname missing = publicName("missing");
    const Multiname size = publicName("size");
    struct Case {
        const char* what;
        std::function<void()> body;
        int32_t id;
    };
    // The error id depends on both the operation and what the base binds: a missing name gives
    // 1069 on a read, 1070 on a call and 1056 on a write.
    const Case cases[] = {
        { "assign a method", [&] { aotSetSuper(frame(), &run, o, kTrueAtom); }, 1037 },
        { "assign a getter", [&] { aotSetSuper(frame(), &size, o, kTrueAtom); }, 1074 },
        { "read nothing", [&] { aotGetSuper(frame(), &missing, o); }, 1069 },
        { "call nothing",
            [&] {
                Atom a[1] = { o };
                aotCallSuper(frame(), &missing, 1, a);
            },
            1070 },
        { "write nothing", [&] { aotSetSuper(frame(), &missing, o, kTrueAtom); }, 1056 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Raised r = raised(c.body);
        EXPECT_EQ(r.classNumber, kClassReferenceError);
        EXPECT_EQ(r.id, c.id);
        // The message must name the class whose bindings were searched, which is the base and not
        // the receiver's own class.
        EXPECT_NE(r.message.find("Base"), std::string::npos) << r.message;
    }
}

// Covers the order of the checks in a late delete, then the result, which is 1 when the property
// went and 0 when it stayed.
TEST_F(AotPropertiesTest, LateDeleteChecksTheNameThenTheReceiver)
{
    Multiname late = publicName("ignored");
    late.setFlags(late.flags() | Multiname::kRuntimeName);
    const Atom b = object(bagVTable);
    atomPointer<ScriptObject>(b)->setAtomProperty(str("x"), kTrueAtom);

    // An XMLList name is refused before any lookup, even on a primitive.
    const Atom list = object(resolved(xmlList, nullptr));
    // Both operands are unacceptable here: the name is an XMLList and the receiver is the integer
    // 5. Getting 1119 rather than the receiver's 1120 proves that the name is checked first.
    const Raised r = raised([&] { aotDeletePropertyLate(frame(), &late, list, intToAtom(5)); });
    EXPECT_EQ(r.classNumber, kClassTypeError);
    EXPECT_EQ(r.id, 1119);

    // The filtering operator takes XML and XMLList objects only.
    EXPECT_NO_THROW(checkFilter(running, list));
    EXPECT_EQ(raised([&] { checkFilter(running, b); }).id, 1123);

    // With an ordinary name the same receiver gets past the name check and fails on being a
    // primitive.
    const Raised primitive = raised([&] { aotDeletePropertyLate(frame(), &late, str("x"), intToAtom(5)); });
    EXPECT_EQ(primitive.classNumber, kClassReferenceError);
    EXPECT_EQ(primitive.id, 1120);

    // A fixed property stays without an error; a dynamic one goes.
    EXPECT_EQ(aotDeletePropertyLate(frame(), &late, str("go"), b), 0);
    // A result of 1 means the property is really gone, so the next read gives undefined.
    EXPECT_EQ(aotDeletePropertyLate(frame(), &late, str("x"), b), 1);
    EXPECT_EQ(atomPointer<ScriptObject>(b)->getAtomProperty(str("x")), kUndefinedAtom);
}

TEST_F(AotPropertiesTest, EnumerationStartsAtOneAndWalksThePrototypeChain)
{
    // Index 0 stands before the first property, so it has no name and no value.
    EXPECT_EQ(aotNextName(frame(), object(bagVTable), 0), kNullStringAtom);
    EXPECT_EQ(aotNextValue(frame(), object(bagVTable), 0), kUndefinedAtom);
    // At index 0 even a null receiver is accepted, whereas index 1 on null raises 1009 in the
    // receiver test above.
    EXPECT_EQ(aotNextName(frame(), kNullObjectAtom, 0), kNullStringAtom);

    ScriptObject* proto = ScriptObject::create(bagVTable, nullptr);
    proto->setAtomProperty(str("inherited"), intToAtom(2));
    ScriptObject* obj = ScriptObject::create(bagVTable, proto);
    obj->setAtomProperty(str("own"), intToAtom(1));

    std::vector<std::pair<std::string, Atom>> seen;
    Atom cursor = obj->toAtom();
    int32_t index = 0;
    // Both variables are passed by address. Once the object's own properties are used up, the
    // cursor moves on to the prototype, so name and value must be read from the cursor and not
    // from obj.
    while (aotHasNext2(running, &cursor, &index))
        seen.emplace_back(text(aotNextName(frame(), cursor, index)), aotNextValue(frame(), cursor, index));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("own"), intToAtom(1)));
    EXPECT_EQ(seen[1], std::make_pair(std::string("inherited"), intToAtom(2)));
    // At the end of the walk both variables are reset, to null and 0.
    EXPECT_EQ(cursor, kNullObjectAtom);
    EXPECT_EQ(index, 0);

    // A negative index changes nothing; null ends at once.
    Atom o = obj->toAtom();
    int32_t negative = -3;
    // This also returns 0, but unlike a finished walk it leaves the object and the index as they
    // were.
    EXPECT_EQ(aotHasNext2(running, &o, &negative), 0);
    EXPECT_EQ(o, obj->toAtom());
    EXPECT_EQ(negative, -3);

    // A namespace enumerates its uri and prefix.
    Atom ns = core()->publicNamespace()->toAtom();
    int32_t nsIndex = 0;
    ASSERT_EQ(aotHasNext2(running, &ns, &nsIndex), 1);
    EXPECT_EQ(text(aotNextName(frame(), ns, nsIndex)), "uri");
}

// A string has no table of its own to enumerate, so the walk begins at the prototype registered
// for its type and continues along that prototype's chain.
TEST_F(AotPropertiesTest, EnumeratingAStringWalksItsTypesPrototypesKeepingTheString)
{
    ScriptObject* objectPrototype = ScriptObject::create(bagVTable, nullptr);
    objectPrototype->setAtomProperty(str("b"), intToAtom(2));
    ScriptObject* stringPrototype = ScriptObject::create(bagVTable, objectPrototype);
    stringPrototype->setAtomProperty(str("a"), intToAtom(1));
    classSource.prototypes[kClassString] = stringPrototype;

    const Atom text = str("abc");
    std::vector<std::pair<std::string, Atom>> seen; // name, the object variable
    Atom cursor = text;
    int32_t index = 0;
    // While the walk is on the String prototype the cursor remains the string itself. It changes
    // to an object only when the walk reaches the next prototype, so "a" is seen with the string
    // and "b" with objectPrototype.
    while (aotHasNext2(running, &cursor, &index))
        seen.emplace_back(this->text(aotNextName(frame(), cursor, index)), cursor);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("a"), text));
    EXPECT_EQ(seen[1], std::make_pair(std::string("b"), objectPrototype->toAtom()));
    // The string and index 1 are enough to find the value again, since the lookup goes through the
    // same prototype.
    EXPECT_EQ(aotNextValue(frame(), text, 1), intToAtom(1));
}

TEST_F(AotPropertiesTest, ObjectLiteralsKeepTheFirstOfEqualNamesAndRefuseNonStringNames)
{
    // Operands alternate name and value, and the count covers atoms, so 6 means three pairs. "a"
    // appears with 1 and then with 3, and the 1 stays.
    const Atom operands[6] = { str("a"), intToAtom(1), str("b"), intToAtom(2), str("a"), intToAtom(3) };
    ScriptObject* o = atomPointer<ScriptObject>(aotNewObject(frame(), 6, operands));
    EXPECT_EQ(o->getAtomProperty(str("a")), intToAtom(1));
    EXPECT_EQ(o->getAtomProperty(str("b")), intToAtom(2));
    // An integer name is not converted to a string. It raises the same 1009 as the null string
    // below.
    const Atom bad[2] = { intToAtom(5), kTrueAtom };
    EXPECT_EQ(raised([&] { aotNewObject(frame(), 2, bad); }).id, 1009);
    const Atom nullName[2] = { kNullStringAtom, kTrueAtom };
    EXPECT_EQ(raised([&] { aotNewObject(frame(), 2, nullName); }).id, 1009);
}

TEST_F(AotPropertiesTest, FindPropertySearchesWithScopesLocalsThenTheGlobal)
{
    ScriptObject* global = ScriptObject::create(bagVTable, nullptr);
    global->setAtomProperty(str("g"), kTrueAtom);
    ScriptObject* with = ScriptObject::create(bagVTable, nullptr);
    with->setAtomProperty(str("w"), kTrueAtom);
    const Atom local = object(derivedVTable);
    // The outermost scope comes first: the global object is entry 0 and the innermost scope is
    // entry 2.
    const Atom scopes[3] = { global->toAtom(), local, with->toAtom() };

    struct Case {
        const char* name;
        // Entries from this index upwards are with-scopes, and -1 means there are none. With 2
        // only the last entry is one, with 1 the last two are.
        int32_t withBase;
        Atom expected;
    };
    // A with-scope is also searched for dynamic properties, while other entries above the global
    // answer only by the bindings of their type. That is why "w" is found with base 2 and not with
    // -1.
    const Case cases[] = {
        { "w", 2, with->toAtom() }, // dynamic property of a with-scope
        { "w", -1, 0 }, // not a with-scope: its type has no "w"
        { "count", 2, local }, // a binding of a local entry's type
        { "run", 1, local }, // a with-scope answers by its bindings too
        { "g", 2, global->toAtom() }, // the global object's own property
        { "go", -1, with->toAtom() }, // the innermost entry whose type binds it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Multiname m = publicName(c.name);
        // An expected value of 0 marks a name that nothing has. The strict search raises 1065 for
        // it, while the other one falls back to the global object.
        if (c.expected == 0) {
            EXPECT_EQ(
                raised([&] { aotFindPropertyStrict(nullptr, &m, running, c.withBase, 3, scopes); }).id, 1065);
            EXPECT_EQ(findProperty(running, &m, c.withBase, 3, scopes, false), global->toAtom());
        } else {
            EXPECT_EQ(aotFindPropertyStrict(nullptr, &m, running, c.withBase, 3, scopes), c.expected);
        }
    }
    // An attribute name nothing has: undefined when not strict.
    Multiname attribute = publicName("g");
    // The global object does have a "g", but the attribute flag keeps the name from matching it.
    attribute.setFlags(attribute.flags() | Multiname::kAttribute);
    EXPECT_EQ(findProperty(running, &attribute, -1, 3, scopes, false), kUndefinedAtom);
    const Raised r = raised([&] { aotFindPropertyStrict(nullptr, &attribute, running, -1, 3, scopes); });
    EXPECT_EQ(r.classNumber, kClassReferenceError);
    EXPECT_EQ(r.id, 1065);
}

} // namespace
} // namespace tvmplus::access_test
