// runtime/builtins/tests/ClassClosureTest.cpp: class objects, their hooks,
// coercion, construction and text forms.
#include <gtest/gtest.h>

#include "runtime/builtins/classes/ObjectOutputClass.h"
#include "runtime/builtins/tests/BuiltinsFixture.h"
#include "runtime/vm/core/BuiltinTypeBinding.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"

namespace tvmplus::builtins_test {
namespace {

// Exercises class objects as scripts and native code reach them: text forms, conversion calls,
// construction, instance tests and the hidden constructor property. Tests take fresh classes from
// the fixture and then look at the instance, the prototype or the error that results. Construction
// turns on the hook stored in the instance VTable, which changes with the first instance and when
// the prototype is cleared. Errors are compared as Caught values, whose class name, id and message
// come from a real ErrorObject. The last test needs no class object and pins entries of the
// generated manifest.
class ClassClosureTest : public BuiltinsFixture { };

TEST_F(ClassClosureTest, TextFormsAndDebugNames)
{
    EXPECT_EQ(text(objectClass->formatObjectString()), "[class Object]");
    ClassClosure* foo = plainClass("Foo");
    EXPECT_EQ(text(foo->formatObjectString()), "[class Foo]");
    // A typed vector's Traits carry its display name.
    ClassClosure* vec = plainClass("Vector.<int>");
    EXPECT_EQ(text(vec->formatObjectString()), "[class Vector.<int>]");

    StringBuffer buffer(gc());
    {
        TextWriter writer(&buffer, core());
        // The debug name keeps the "$" of the class-side Traits, unlike the "[class Foo]" text
        // form.
        foo->writeDebugName(writer);
    }
    // The text is built from pointer and length, so the check does not lean on a terminating zero
    // in the buffer.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.bytes()), size_t(buffer.length())), "Foo$");
}

TEST_F(ClassClosureTest, CallingAClassConverts)
{
    ClassClosure* foo = plainClass("Foo");
    ClassClosure* bar = plainClass("Bar");
    Atom receiver = kNullObjectAtom;
    const Atom instance = foo->construct(0, &receiver);

    // Slot 0 of an argument array is the receiver and argc leaves it out, so argc 1 goes with two
    // atoms.
    Atom one[2] = { kNullObjectAtom, instance };
    EXPECT_EQ(foo->call(1, one), instance);
    // null passes any class type.
    Atom none[2] = { kNullObjectAtom, kNullObjectAtom };
    EXPECT_EQ(foo->call(1, none), kNullObjectAtom);

    // Bar does not extend Foo, so the conversion raises instead of answering null as asInstance
    // does.
    Atom unrelated[2] = { kNullObjectAtom, bar->construct(0, &receiver) };
    const Caught wrongType = caught([&] { foo->call(1, unrelated); });
    EXPECT_EQ(wrongType.className, "TypeError");
    EXPECT_EQ(wrongType.id, 1034);

    struct Case {
        int32_t argc;
        const char* expected;
    };
    for (const Case& c :
        { Case { 0, "Error #1112: Argument count mismatch on class coercion.  Expected 1, got 0." },
            Case { 2, "Error #1112: Argument count mismatch on class coercion.  Expected 1, got 2." } }) {
        // Three slots cover the largest case, a receiver and two arguments; with argc 0 the same
        // atoms are present but must not be counted.
        Atom argv[3] = { kNullObjectAtom, instance, instance };
        const Caught e = caught([&] { foo->call(c.argc, argv); });
        EXPECT_EQ(e.className, "ArgumentError");
        EXPECT_EQ(e.message, c.expected);
    }
}

TEST_F(ClassClosureTest, FirstInstanceGivesAClassWithoutPrototypeObjectPrototype)
{
    ClassClosure* foo = plainClass("Foo");
    ASSERT_NE(foo->prototypePtr(), nullptr);
    // Until the first instance the VTable holds this hook, which settles the prototype and then
    // hands over to the class's own hook.
    EXPECT_EQ(foo->ivtable()->createInstanceProc(), &ClassClosure::reinitNullPrototypeCreateInstance);
    Atom receiver = kNullObjectAtom;
    ScriptObject* a = atomPointer<ScriptObject>(foo->construct(0, &receiver));
    EXPECT_EQ(a->getDelegate(), foo->prototypePtr());
    // The class's own hook takes over after the first instance.
    EXPECT_EQ(foo->ivtable()->createInstanceProc(), &ClassClosure::createPlainInstance);

    // Clearing the prototype puts the first-instance hook back, and scripts reading the prototype
    // then see undefined rather than null.
    foo->setPrototype(nullptr);
    EXPECT_EQ(foo->getPrototype(), kUndefinedAtom);
    EXPECT_EQ(foo->ivtable()->createInstanceProc(), &ClassClosure::reinitNullPrototypeCreateInstance);
    ScriptObject* b = atomPointer<ScriptObject>(foo->construct(0, &receiver));
    // The second construct finds no prototype and falls back to Object's, both as the delegate of
    // the new instance and as the class's own prototype from then on.
    EXPECT_EQ(b->getDelegate(), objectClass->prototypePtr());
    EXPECT_EQ(foo->prototypePtr(), objectClass->prototypePtr());
}

TEST_F(ClassClosureTest, HooksThatRefuseInstances)
{
    struct Case {
        const char* name;
        VTable::CreateInstanceProc hook;
        const char* errorClass;
        const char* message;
    };
    // The two refusals differ in kind: the impossible hook raises 1107 as a TypeError with a fixed
    // text, while the other raises ArgumentError 2012 with the name of the class in it.
    const Case cases[] = {
        { "Sealed", &ClassClosure::impossibleCreateInstance, "TypeError",
            "Error #1107: The TQB data is corrupt, attempt to read out of bounds." },
        { "Closed", &ClassClosure::cantInstantiateCreateInstance, "ArgumentError",
            "Error #2012: Closed class cannot be instantiated." },
    };
    for (const Case& c : cases) {
        // Creator is a plain function pointer, so the lambda may capture nothing; that is why the
        // case's hook is set afterwards.
        ClassClosure* cls = makeClassObject(newClass(c.name, {}, true), sizeof(ClassClosure),
            [](VTable* cv) { return ClassClosure::create(cv, nullptr); });
        // The creator's choice goes through the instance VTable.
        cls->ivtable()->setCreateInstanceProc(c.hook);
        Atom receiver = kNullObjectAtom;
        const Caught e = caught([&] { cls->construct(0, &receiver); });
        EXPECT_EQ(e.className, c.errorClass) << c.name;
        EXPECT_EQ(e.message, c.message) << c.name;
    }
}

TEST_F(ClassClosureTest, ObjectOutputIsMadeOnlyByNativeCreators)
{
    ClassClosure* output = makeClassObject(
        newClass("ObjectOutput", {}, false), sizeof(ObjectOutputClass), ObjectOutputClass::createClassObject);
    ASSERT_NE(output->prototypePtr(), nullptr);
    EXPECT_EQ(output->prototypePtr()->getDelegate(), objectClass->prototypePtr());

    Atom receiver = kNullObjectAtom;
    const Caught e = caught([&] { output->construct(0, &receiver); });
    EXPECT_EQ(e.className, "ArgumentError");
    EXPECT_EQ(e.message, "Error #2012: ObjectOutput class cannot be instantiated.");
    // newInstanceNoArgs takes no way around the refusal: it raises the same error as construct.
    EXPECT_EQ(caught([&] { output->newInstanceNoArgs(); }).id, 2012);

    // The creator passed here is used in place of the class's refusing hook, yet the instance
    // still delegates to the class's own prototype.
    const Atom made = output->constructNative(&ClassClosure::createPlainInstance, 0, &receiver);
    EXPECT_EQ(atomPointer<ScriptObject>(made)->getDelegate(), output->prototypePtr());
}

TEST_F(ClassClosureTest, InstancesAndAcceptedKinds)
{
    ClassClosure* foo = plainClass("Foo");
    // Sub takes Foo's instance Traits as its base, which makes its instances count as Foo's but
    // not the other way round.
    ClassClosure* sub = plainClass("Sub", const_cast<Traits*>(foo->instanceTraits()));
    Atom receiver = kNullObjectAtom;
    const Atom s = sub->construct(0, &receiver);
    EXPECT_TRUE(foo->isInstance(s));
    EXPECT_EQ(foo->asInstance(s), s);
    EXPECT_FALSE(sub->isInstance(foo->construct(0, &receiver)));
    // A value of the wrong class gives null here, where calling the class would raise TypeError
    // 1034.
    EXPECT_EQ(sub->asInstance(foo->construct(0, &receiver)), kNullObjectAtom);

    // Masks by atom kind: which codes take the value unchanged.
    EXPECT_EQ(acceptedTypeMask(intToAtom(3)), (1u << kBuiltinNumber) | (1u << kBuiltinObject));
    EXPECT_EQ(acceptedTypeMask(str("x")), (1u << kBuiltinString) | (1u << kBuiltinObject));
    // A null string sets the null bit alone, not the String and Object bits that "x" sets.
    EXPECT_EQ(acceptedTypeMask(kNullStringAtom), 1u << kBuiltinNull);
    EXPECT_EQ(acceptedTypeMask(kUndefinedAtom), 1u << kBuiltinVoid);
    EXPECT_EQ(acceptedTypeMask(kTrueAtom), (1u << kBuiltinBoolean) | (1u << kBuiltinObject));
}

TEST_F(ClassClosureTest, InitPrototypeConstructorIsHidden)
{
    ClassClosure* foo = plainClass("Foo");
    foo->initPrototypeConstructor();
    const Atom name = str("constructor");
    EXPECT_EQ(foo->prototypePtr()->getAtomProperty(name), foo->toAtom());
    // The constructor property can be read by name, but enumerating the prototype must pass it by.
    EXPECT_FALSE(foo->prototypePtr()->getPropertyIsEnumerable(name));
}

// Numbers that code outside the generated headers relies on (the VM's
// error classes, movies' class references).
TEST_F(ClassClosureTest, BuiltinClassNumbers)
{
    struct Case {
        uint32_t n;
        const char* qualifiedName;
    };
    for (const Case& c : { Case { 0, "Object" }, Case { 17, "Error" }, Case { 20, "RangeError" },
             Case { 24, "TypeError" }, Case { 28, "ArgumentError" }, Case { 32, "vexa.errors:EOFError" },
             Case { 37, "XML" }, Case { 39, "QName" }, Case { 12, "__TX3__.vec:Vector$int" },
             Case { 55, "vexa.utils:ObjectOutput" }, Case { 56, "vexa.net:DynamicPropertyOutput" } }) {
        EXPECT_STREQ(builtinlib::kClassManifest[c.n].qualifiedName, c.qualifiedName) << c.n;
        // The entry's recorded index must equal its position in the manifest, since other code
        // uses the number for direct lookup.
        EXPECT_EQ(builtinlib::kClassManifest[c.n].index, c.n);
    }
}

} // namespace
} // namespace tvmplus::builtins_test
