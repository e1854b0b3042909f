// runtime/builtins/tests/ReflectionTest.cpp: the type description builder,
// the reflection functions of package tvmplus over the booted library's
// classes, and the describeType XML.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gen/builtin/JSON.h"
#include "gen/builtin/XML.h"
#include "runtime/builtins/classes/TypeDescription.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/builtins/tests/ReflectionProgramFixture.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TypeDescriptionBuilder.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/PoolEnv.h"

namespace tvmplus::reflection_test {
namespace {

using prototype_test::Outcome;
using namespace describe_flags;
namespace classes = builtinlib::classes;

// Asks the reflection functions about builtin and script classes and checks the descriptions they
// return, first as objects, then as XML text. reflect() is the path the calls share: it gets the
// reflection script's global, finds the function's method binding by name and dispatches through
// the global's vtable. describeJSON() and describeXML() add flags that choose what is included or
// hidden, and member() picks one record out of a description. The builder test goes below this
// layer to the interned keys, and another test feeds the XML-writing script functions hand-written
// JSON.
constexpr uint32_t kAllFlags = 1535; // every flag but USE_ITRAITS
// The URI expected on methods that Array and Object declare in their script namespace instead of
// the public one.
constexpr const char* kTx3Uri = "http://tessic.org/vexa/tx3";

class ReflectionTest : public reflection_program::ReflectionProgramFixture {
protected:
    // The global object of the reflection script, its initialiser run.
    ScriptObject* reflectionGlobal()
    {
        DomainEnv* domainEnv = toplevel()->builtinManifest()->scriptEnv()->poolEnv()->domainEnv();
        // The script is looked up by one of the functions it defines; the other reflection
        // functions are then found on the same global.
        MethodEnv* env
            = DefinitionLookup::findScriptEnvByName(domainEnv, core()->internStringLatin1("describeType"));
        EXPECT_NE(env, nullptr);
        return ScriptEnvironment::ensureInitialized(env);
    }
    // A function of package tvmplus called as a script calls it.
    Outcome reflect(const char* name, std::vector<Atom> args)
    {
        ScriptObject* global = reflectionGlobal();
        // traits() gives a const pointer here, while the bindings are asked for through a
        // non-const one.
        Traits* traits = const_cast<Traits*>(global->traits());
        // Found by local name alone. The binding must be a method, because its id is used next as
        // the dispatch id in the global's vtable.
        const Binding b = traits->getTraitsBindings()->findBindingByName(core()->internStringLatin1(name));
        EXPECT_EQ(bindingKind(b), kBindMethod) << name;
        return callMethod(global->vtable(), bindingId(b), global->toAtom(), std::move(args));
    }
    std::string className(Atom value) { return text(reflect("getQualifiedClassName", { value }).value); }
    // Kept as an atom, since a type without a superclass answers null.
    Atom superclassName(Atom value) { return reflect("getQualifiedSuperclassName", { value }).value; }
    Atom describeJSON(Atom value, uint32_t flags)
    {
        const Outcome out = reflect("describeTypeJSON", { value, uintToAtom(flags) });
        EXPECT_EQ(out.errorId, 0) << out.message;
        return out.value;
    }
    std::string describeXML(Atom value, uint32_t flags = kAllFlags)
    {
        const Outcome out = reflect("describeType", { value, uintToAtom(flags) });
        EXPECT_EQ(out.errorId, 0) << out.message;
        // describeType returns an XML object, so its text is obtained by calling toXMLString on it
        // as a script would.
        return text(callTx3(out.value, "toXMLString"));
    }
    Atom callTx3(Atom receiver, const char* name)
    {
        ScriptObject* o = atomPointer<ScriptObject>(receiver);
        // The method is called by its public name through callProperty, with the receiver in slot
        // 0 and no arguments. An error is not reported here: the caller gets the value held by the
        // outcome.
        const Multiname m(core()->publicNamespace(), core()->internStringLatin1(name));
        Atom argv[1] = { receiver };
        return outcomeOf([&] { return o->callProperty(&m, 0, argv); }).value;
    }
    Atom get(Atom object, const char* name)
    {
        return atomPointer<ScriptObject>(object)->getAtomProperty(str(name));
    }
    // The record of the member named name in description["traits"][list].
    Atom member(Atom description, const char* list, const char* name)
    {
        // Null stands for two cases, a list that is absent and a list without that name; callers
        // that need the record assert that it is not null before they read from it.
        const Atom records = get(get(description, "traits"), list);
        if (atomIsNull(records))
            return kNullObjectAtom;
        auto* array = atomPointer<ScriptObject>(records);
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i) {
            const Atom r = array->getUintProperty(i);
            if (text(get(r, "name")) == name)
                return r;
        }
        return kNullObjectAtom;
    }
    Atom instanceOf(uint32_t classNumber, std::vector<Atom> args = {})
    {
        // args is taken by value so that the receiver slot can be put in front; the count passed
        // on then subtracts it again.
        args.insert(args.begin(), kNullObjectAtom);
        return classOf(classNumber)->construct(int32_t(args.size() - 1), args.data());
    }
};

TEST_F(ReflectionTest, BuilderInternsEachKeyOnceAndOnlyWhenAsked)
{
    // The size of the string table shows what a builder interns: making and destroying one without
    // asking for a key must leave the count as it was.
    const uint32_t before = core()->stringTable().count();
    {
        TypeDescriptionBuilder unused(toplevel());
    }
    EXPECT_EQ(core()->stringTable().count(), before);

    TypeDescriptionBuilder builder(toplevel());
    String* first = builder.key(TypeDescriptionBuilder::kWriteonly);
    const uint32_t afterFirst = core()->stringTable().count();
    // At most one String is added. The count may also stay the same, as the text could already
    // have been interned by the library.
    EXPECT_LE(afterFirst, before + 1);
    // Asking again must return the same pointer and leave the count alone, which shows that the
    // key is kept after its first use.
    EXPECT_EQ(builder.key(TypeDescriptionBuilder::kWriteonly), first);
    EXPECT_EQ(core()->stringTable().count(), afterFirst);
    EXPECT_EQ(textOf(first), "writeonly");
    EXPECT_EQ(textOf(builder.key(TypeDescriptionBuilder::kAny)), "*");
    EXPECT_EQ(builder.key(TypeDescriptionBuilder::kEmpty)->length(), 0);
}

TEST_F(ReflectionTest, QualifiedClassNames)
{
    // applyTypeArgs takes an array of type arguments, here a single one, and gives the class
    // Vector.<String>, which can be constructed like any other class.
    Atom stringType = classOf(classes::String)->toAtom();
    auto* vectorOfString = static_cast<ClassClosure*>(
        atomPointer<ScriptObject>(classOf(classes::Vector)->applyTypeArgs(1, &stringType)));
    Atom noArgs[1] = { kNullObjectAtom };
    // The integer rows sit at the edge of the signed 29-bit range: -268435456, or -2^28, is
    // reported as int, but 268435456, one past the top of that range, as Number. A class is
    // reported under the same name as its instances.
    const struct {
        const char* name;
        Atom value;
        const char* expected;
    } cases[] = {
        { "5", intToAtom(5), "int" },
        { "2^28", core()->doubleToAtom(268435456.0), "Number" },
        { "-2^28", intToAtom(-268435456), "int" },
        { "1.5", core()->doubleToAtom(1.5), "Number" },
        { "null", kNullObjectAtom, "null" },
        { "undefined", kUndefinedAtom, "void" },
        { "a string", str("s"), "String" },
        { "true", kTrueAtom, "Boolean" },
        { "an array", instanceOf(classes::Array), "Array" },
        { "the Array class", classOf(classes::Array)->toAtom(), "Array" },
        { "a Vector.<String>", vectorOfString->construct(0, noArgs), "__TX3__.vec::Vector.<String>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(className(c.value), c.expected);
    }
}

TEST_F(ReflectionTest, QualifiedSuperclassNames)
{
    EXPECT_EQ(text(superclassName(instanceOf(classes::Date))), "Object");
    EXPECT_EQ(text(superclassName(instanceOf(classes::TypeError))), "Error");
    // A class object is treated as the type it stands for: TypeError gives Error, not the Class
    // that a class object itself derives from.
    EXPECT_EQ(text(superclassName(classOf(classes::TypeError)->toAtom())), "Error");
    // Object has nothing above it, so both the instance and the class answer null.
    EXPECT_TRUE(atomIsNull(superclassName(instanceOf(classes::Object))));
    EXPECT_TRUE(atomIsNull(superclassName(classOf(classes::Object)->toAtom())));
}

TEST_F(ReflectionTest, DescriptionOfAnInstanceAndOfItsClass)
{
    const Atom error = instanceOf(classes::TypeError);
    const Atom d = describeJSON(error, kAllFlags);
    EXPECT_EQ(text(get(d, "name")), "TypeError");
    EXPECT_EQ(get(d, "isDynamic"), kTrueAtom);
    EXPECT_EQ(get(d, "isStatic"), kFalseAtom);
    const Atom bases = get(get(d, "traits"), "bases");
    // The bases run from the nearest to the root and leave out the type itself. The list turns
    // into text with commas, so one comparison checks both members and order.
    EXPECT_EQ(text(bases), "Error,Object");

    // errorID has a getter only; message is a variable.
    const Atom errorID = member(d, "accessors", "errorID");
    ASSERT_FALSE(atomIsNull(errorID));
    EXPECT_EQ(text(get(errorID, "access")), "readonly");
    EXPECT_EQ(text(get(errorID, "type")), "int");
    EXPECT_EQ(text(get(errorID, "declaredBy")), "Error");
    // A public member has a null uri; one in another namespace carries its URI, as the Array
    // methods in the next test do.
    EXPECT_TRUE(atomIsNull(get(errorID, "uri")));
    EXPECT_EQ(text(get(member(d, "variables", "message"), "access")), "readwrite");

    // The class side: static, a constant, and USE_ITRAITS gives the instance side.
    const Atom numberClass = classOf(classes::Number)->toAtom();
    // Without USE_ITRAITS a class value is described as the class object it is, with static
    // members and the bases Class and Object.
    const Atom c = describeJSON(numberClass, kAllFlags);
    EXPECT_EQ(text(get(c, "name")), "Number");
    EXPECT_EQ(get(c, "isStatic"), kTrueAtom);
    EXPECT_EQ(text(get(get(c, "traits"), "bases")), "Class,Object");
    // A constant is listed among the variables and is told apart by its readonly access.
    const Atom maxValue = member(c, "variables", "MAX_VALUE");
    ASSERT_FALSE(atomIsNull(maxValue));
    EXPECT_EQ(text(get(maxValue, "access")), "readonly");
    EXPECT_EQ(text(get(maxValue, "type")), "Number");
    // The added flag switches the same class value to the type of its instances, so isStatic turns
    // false. The next line gives the flag with a plain instance, which has no such type to switch
    // to, and the whole description is null.
    EXPECT_EQ(get(describeJSON(numberClass, kAllFlags | kUseItraits), "isStatic"), kFalseAtom);
    EXPECT_TRUE(atomIsNull(describeJSON(error, kAllFlags | kUseItraits)));
    // The null and void types have no class: a description without members.
    for (const Atom value : { kNullObjectAtom, kUndefinedAtom }) {
        const Atom nothing = describeJSON(value, kAllFlags);
        EXPECT_EQ(text(get(nothing, "name")), value == kUndefinedAtom ? "void" : "null");
        EXPECT_TRUE(atomIsNull(get(get(nothing, "traits"), "methods")));
    }
    // kIncludeBases alone is not enough: the bases are kept inside traits, and without the flag
    // that includes traits that object is null.
    EXPECT_TRUE(atomIsNull(get(describeJSON(error, kIncludeBases), "traits")));
}

TEST_F(ReflectionTest, MethodsParametersAndObjectsMembers)
{
    const Atom array = instanceOf(classes::Array);
    // indexOf(searchElement, fromIndex = 0) in the TX3 namespace, which
    // Object uses too: HIDE_NSURI_METHODS hides it.
    const Atom d = describeJSON(array, kAllFlags);
    EXPECT_TRUE(atomIsNull(member(d, "methods", "indexOf")));
    // Clearing the one bit keeps every other setting, so the difference from d comes from the
    // hiding flag alone.
    const Atom shown = describeJSON(array, kAllFlags & ~kHideNsUriMethods);
    const Atom indexOf = member(shown, "methods", "indexOf");
    ASSERT_FALSE(atomIsNull(indexOf));
    EXPECT_EQ(text(get(indexOf, "declaredBy")), "Array");
    EXPECT_EQ(text(get(indexOf, "returnType")), "int");
    EXPECT_EQ(text(get(indexOf, "uri")), kTx3Uri);
    const Atom params = get(indexOf, "parameters");
    auto* list = atomPointer<ScriptObject>(params);
    // Asserted because the two elements are read next. Their order is that of the signature:
    // searchElement has no default and is required, fromIndex has one and is optional.
    ASSERT_EQ(list->getLengthProperty(), 2u);
    EXPECT_EQ(get(list->getUintProperty(0), "optional"), kFalseAtom);
    EXPECT_EQ(get(list->getUintProperty(1), "optional"), kTrueAtom);

    // Object's own methods (in the TX3 namespace) show only without
    // HIDE_OBJECT and HIDE_NSURI_METHODS; Object stays among the bases.
    EXPECT_TRUE(atomIsNull(member(d, "methods", "hasOwnProperty")));
    EXPECT_EQ(text(get(get(d, "traits"), "bases")), "Object");
    // Two separate rules hide this method, one for members of Object and one for members with a
    // namespace URI, so both bits have to be cleared.
    const Atom all = describeJSON(array, kAllFlags & ~(kHideObject | kHideNsUriMethods));
    const Atom own = member(all, "methods", "hasOwnProperty");
    ASSERT_FALSE(atomIsNull(own));
    EXPECT_EQ(text(get(own, "uri")), kTx3Uri);
    EXPECT_EQ(text(get(own, "declaredBy")), "Object");
}

TEST_F(ReflectionTest, DescribeTypeXml)
{
    // The output is searched as text, so the order of attributes, the line breaks and the
    // indentation are all part of what is expected.
    const std::string instance = describeXML(instanceOf(classes::TypeError));
    EXPECT_NE(instance.find("<type name=\"TypeError\" base=\"Error\" isDynamic=\"true\" isFinal=\"false\" "
                            "isStatic=\"false\">"),
        std::string::npos)
        << instance;
    EXPECT_NE(
        instance.find("<extendsClass type=\"Error\"/>\n  <extendsClass type=\"Object\"/>"), std::string::npos)
        << instance;
    EXPECT_NE(
        instance.find("<accessor name=\"errorID\" access=\"readonly\" type=\"int\" declaredBy=\"Error\"/>"),
        std::string::npos)
        << instance;
    // A factory element describes the instances of a class and must not appear when the value is
    // itself an instance.
    EXPECT_EQ(instance.find("<factory"), std::string::npos);

    // The description of a class holds both sides: its own static side on the outer element, and
    // that of its instances inside factory.
    const std::string cls = describeXML(classOf(classes::Array)->toAtom(), kAllFlags & ~kHideNsUriMethods);
    EXPECT_NE(cls.find("base=\"Class\""), std::string::npos) << cls;
    EXPECT_NE(cls.find("isStatic=\"true\""), std::string::npos);
    EXPECT_NE(cls.find("<factory type=\"Array\">"), std::string::npos);
    // Parameter indexes count from 1 in the XML, though the JSON list starts at 0. The six spaces
    // before the second line are three levels of two: parameter inside method, factory and type.
    EXPECT_NE(cls.find("<parameter index=\"1\" type=\"*\" optional=\"false\"/>\n"
                       "      <parameter index=\"2\" type=\"*\" optional=\"true\"/>"),
        std::string::npos)
        << cls;

    // Without INCLUDE_TRAITS, and with USE_ITRAITS on an instance, o.traits is null.
    for (const uint32_t flags : { uint32_t(kIncludeBases), kAllFlags | kUseItraits }) {
        // reflect() is called directly because describeXML() expects success, and here the error
        // id is the result being tested.
        const Outcome out = reflect("describeType", { instanceOf(classes::Date), uintToAtom(flags) });
        EXPECT_EQ(out.errorId, 1009) << flags;
    }
}

// Each script function called through its own entry, on descriptions
// written as JSON text.
TEST_F(ReflectionTest, ScriptFunctionsThroughTheirEntries)
{
    // The descriptions come from the library's own JSON parser, called on the JSON class. The null
    // second argument means that no reviver is used.
    auto parse = [&](const char* text) {
        ClassClosure* json = builtinlib::JSON_class(toplevel());
        return callMethod(json->vtable(), builtinlib::JSONDispatch::class_parse, json->toAtom(),
            { str(text), kNullObjectAtom })
            .value;
    };
    // Each row names a function, the description it receives and the XML expected once it has
    // worked on an empty t element. In the last row a readonly variable becomes a constant element
    // without an access attribute, and the null lists add nothing.
    const struct {
        const char* function;
        const char* json;
        const char* expected;
    } cases[] = {
        { "describeParams", R"([{"type":"int","optional":false},{"type":"*","optional":true}])",
            "<t>\n  <parameter index=\"1\" type=\"int\" optional=\"false\"/>\n"
            "  <parameter index=\"2\" type=\"*\" optional=\"true\"/>\n</t>" },
        { "describeMetadata", R"([{"name":"M","value":[{"key":"","value":"v"}]}])",
            "<t>\n  <metadata name=\"M\">\n    <arg key=\"\" value=\"v\"/>\n  </metadata>\n</t>" },
        { "finish", R"({"uri":"u","metadata":null})", "<t uri=\"u\"/>" },
        { "describeTraits",
            R"({"bases":["B"],"interfaces":["I"],"constructor":null,"variables":[{"name":"v","type":"int",)"
            R"("access":"readonly","uri":null,"metadata":null}],"accessors":null,"methods":null,"metadata":[]})",
            "<t>\n  <extendsClass type=\"B\"/>\n  <implementsInterface type=\"I\"/>\n"
            "  <constant name=\"v\" type=\"int\"/>\n</t>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // A new t element is made for each row, since the functions add to the element they are
        // given and one row's children would show up in the next. Slot 0 is the receiver; the
        // markup is the one argument counted.
        Atom text[2] = { kNullObjectAtom, str("<t/>") };
        const Atom x = builtinlib::XML_new(toplevel(), 1, text);
        const Outcome out = reflect(c.function, { x, parse(c.json) });
        ASSERT_EQ(out.errorId, 0) << out.message;
        // The result is read from x, not from what the function returned. The local array named
        // text hides the fixture's method, hence this->.
        EXPECT_EQ(this->text(callTx3(x, "toXMLString")), c.expected);
    }
}

TEST_F(ReflectionTest, ScriptClassMembers)
{
    // From here on the type is written in script, so the description comes from the program's own
    // traits and not from those of a builtin class.
    const Atom sample = make("Sample");
    EXPECT_EQ(className(sample), "Sample");
    EXPECT_EQ(text(superclassName(sample)), "Object");
    const Atom d = describeJSON(sample, kAllFlags);
    EXPECT_EQ(get(d, "isDynamic"), kTrueAtom);

    // The rows cover the three kinds of access: kind is a constant and thus readonly, label can be
    // read but not written, and sink can be written but not read. A member without a declared type
    // shows *.
    const struct {
        const char* list;
        const char* name;
        const char* access;
        const char* type;
    } members[] = {
        { "variables", "x", "readwrite", "int" },
        { "variables", "kind", "readonly", "String" },
        { "variables", "cache", "readwrite", "*" },
        { "accessors", "label", "readonly", "String" },
        { "accessors", "sink", "writeonly", "*" },
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.name);
        const Atom r = member(d, m.list, m.name);
        ASSERT_FALSE(atomIsNull(r));
        EXPECT_EQ(text(get(r, "access")), m.access);
        EXPECT_EQ(text(get(r, "type")), m.type);
        EXPECT_TRUE(atomIsNull(get(r, "uri")));
    }
    EXPECT_EQ(text(get(member(d, "accessors", "sink"), "declaredBy")), "Sample");

    // Two tags in their order, with their arguments.
    auto* tags = atomPointer<ScriptObject>(get(member(d, "accessors", "label"), "metadata"));
    ASSERT_EQ(tags->getLengthProperty(), 2u);
    EXPECT_EQ(text(get(tags->getUintProperty(0), "name")), "Doc");
    EXPECT_EQ(text(get(tags->getUintProperty(1), "name")), "Marker");
    const Atom arg = atomPointer<ScriptObject>(get(tags->getUintProperty(0), "value"))->getUintProperty(0);
    EXPECT_EQ(text(get(arg, "key")), "text");
    EXPECT_EQ(text(get(arg, "value")), "label");
    // A member without tags has null here, not a list of length 0.
    EXPECT_TRUE(atomIsNull(get(member(d, "variables", "x"), "metadata")));

    const std::string xml = describeXML(sample);
    // Each fragment is searched for on its own, so the order of members in the output is left
    // open. Inside a fragment the layout is fixed: the two tags of label must follow each other
    // directly, and scale must show its optional second parameter after the required first.
    for (const char* part : {
             "<constant name=\"kind\" type=\"String\"/>",
             "<accessor name=\"sink\" access=\"writeonly\" type=\"*\" declaredBy=\"Sample\"/>",
             "<metadata name=\"Doc\">\n      <arg key=\"text\" value=\"label\"/>\n    </metadata>\n"
             "    <metadata name=\"Marker\"/>",
             "<method name=\"scale\" declaredBy=\"Sample\" returnType=\"Number\">\n"
             "    <parameter index=\"1\" type=\"int\" optional=\"false\"/>\n"
             "    <parameter index=\"2\" type=\"int\" optional=\"true\"/>",
         })
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\nin\n" << xml;
}

} // namespace
} // namespace tvmplus::reflection_test
