// runtime/builtins/tests/ObjectClassTest.cpp: calling and constructing
// Object, and the natives behind Object.prototype's functions.
#include <gtest/gtest.h>

#include "runtime/builtins/tests/BuiltinsFixture.h"
#include "runtime/vm/core/AtomHashtable.h"

namespace tvmplus::builtins_test {
namespace {

// Calls the Object class and its natives straight from C++ and checks the atoms, text and error
// ids that come back. The constructor first sets up the String and Number types that the natives
// consult when the receiver is a primitive. Each test then makes its own plain objects through
// objectClass, so no test depends on another's properties. What the tests expect of a number or
// string receiver rests on the traits and the prototype link made in the constructor.
class ObjectClassTest : public BuiltinsFixture {
protected:
    ObjectClassTest()
    {
        // Primitive types: Number declares toString, String length.
        numberTraits = newClass("Number", { { kTraitMethod, "toString" } });
        stringTraits = newClass("String", { { kTraitGetter, "length" } });
        // The order is String, Namespace, Boolean, Number. All four are Traits pointers, so a
        // swapped pair would still compile.
        top->setPrimitiveTraits(stringTraits, newClass("Namespace"), newClass("Boolean"), numberTraits);
        numberClass
            = makeClassObject(numberTraits, sizeof(ClassClosure), ClassClosure::createDefaultClassClosure);
        // Builds the chain 5 -> Number.prototype -> Object.prototype, which the _isPrototypeOf
        // checks on 5 walk.
        numberClass->prototypePtr()->setDelegate(objectClass->prototypePtr());
        classSource.prototypes[builtinlib::classes::Number] = numberClass->prototypePtr();
    }
    Traits* numberTraits = nullptr;
    Traits* stringTraits = nullptr;
    ClassClosure* numberClass = nullptr;
};

TEST_F(ObjectClassTest, ObjectMakesNoWrappers)
{
    // Slot 0 is the receiver and the count passed leaves it out, so a count of 1 means argv[1] is
    // the only argument.
    Atom argv[2] = { kNullObjectAtom, str("text") };
    EXPECT_EQ(objectClass->construct(1, argv), str("text"));
    argv[1] = intToAtom(5);
    EXPECT_EQ(objectClass->call(1, argv), intToAtom(5));
    // Null and undefined arguments do not come back as they are: each gives a fresh object that
    // delegates to Object.prototype.
    for (Atom empty : { kNullObjectAtom, kUndefinedAtom }) {
        argv[1] = empty;
        const Atom made = objectClass->construct(1, argv);
        // Must be an ASSERT, because the next line reads the atom as an object pointer.
        ASSERT_TRUE(atomIsObject(made));
        EXPECT_EQ(atomPointer<ScriptObject>(made)->getDelegate(), objectClass->prototypePtr());
    }
    // With a count of 0 the undefined still lying in argv[1] is not an argument.
    EXPECT_TRUE(atomIsObject(objectClass->construct(0, argv)));
    // Object.prototype has no delegate; the Object class delegates to
    // Class.prototype.
    EXPECT_EQ(objectClass->prototypePtr()->getDelegate(), nullptr);
    EXPECT_EQ(objectClass->getDelegate(), classClass->prototypePtr());
}

// The direct maker makes what construct without arguments and a reservation
// for the same count make: class, delegate, and a table of the same size,
// or none where the reservation leaves it to the first store.
TEST_F(ObjectClassTest, NewObjectIsConstructWithItsTableReserved)
{
    // The largest counts are where 32-bit size arithmetic would wrap: 2^28 times 16, for instance,
    // is 2^32, which becomes 0. Both ways of making the object must agree there too.
    for (const uint32_t members : { 0u, 1u, 2u, 3u, 5u, 8u, 60u, 1000u, 1u << 28, UINT32_MAX }) {
        SCOPED_TRACE(members);
        Atom argv[1] = { kNullObjectAtom };
        ScriptObject* reserved = atomPointer<ScriptObject>(objectClass->construct(0, argv));
        reserved->reserveDynamicMembers(members);
        ScriptObject* made = objectClass->newObject(members);
        EXPECT_EQ(made->vtable(), reserved->vtable());
        EXPECT_EQ(made->getDelegate(), objectClass->prototypePtr());
        // Size and capacity are compared before the store below, which may itself create the
        // table.
        EXPECT_EQ(made->memorySize(), reserved->memorySize());
        EXPECT_EQ(made->getTable()->capacity(), reserved->getTable()->capacity());
        made->setAtomProperty(str("x"), intToAtom(1));
        EXPECT_EQ(made->getAtomProperty(str("x")), intToAtom(1));
    }
}

TEST_F(ObjectClassTest, HasOwnProperty)
{
    ScriptObject* o = objectClass->newPlainInstance();
    o->setAtomProperty(str("x"), intToAtom(1));
    // A property really named "null" lets a null name pointer find something on o, while bare,
    // which lacks it, must answer false.
    o->setAtomProperty(str("null"), intToAtom(2));
    ScriptObject* bare = objectClass->newPlainInstance();
    struct Case {
        const char* what;
        Atom value;
        String* name;
        bool expected;
    };
    // Primitives answer from the traits declared in the constructor, so 5 has toString but not
    // "nothing". Undefined and null give false and raise no error.
    const Case cases[] = {
        { "dynamic property", o->toAtom(), core()->internStringLatin1("x"), true },
        { "absent property", o->toAtom(), core()->internStringLatin1("y"), false },
        { "null name is \"null\"", o->toAtom(), nullptr, true },
        { "null name, no such property", bare->toAtom(), nullptr, false },
        { "string length", str("abc"), core()->internStringLatin1("length"), true },
        { "number's own method", intToAtom(5), core()->internStringLatin1("toString"), true },
        { "number, no such member", intToAtom(5), core()->internStringLatin1("nothing"), false },
        { "undefined", kUndefinedAtom, core()->internStringLatin1("x"), false },
        { "null", kNullObjectAtom, core()->internStringLatin1("x"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(objectClass->_hasOwnProperty(c.value, c.name), c.expected) << c.what;
}

TEST_F(ObjectClassTest, EnumerabilityAndPrototypes)
{
    Namespace* ns = core()->publicNamespace();
    const Atom nsAtom = pointerToAtom(ns, kNamespaceKind);
    // Both names count as enumerable although the fixture's Namespace class is created without any
    // traits.
    EXPECT_TRUE(objectClass->_propertyIsEnumerable(nsAtom, core()->internStringLatin1("uri")));
    EXPECT_TRUE(objectClass->_propertyIsEnumerable(nsAtom, core()->internStringLatin1("prefix")));
    // Being an own property is not enough: HasOwnProperty finds this same length on a string.
    EXPECT_FALSE(objectClass->_propertyIsEnumerable(str("abc"), core()->internStringLatin1("length")));

    ScriptObject* o = objectClass->newPlainInstance();
    o->setAtomProperty(str("x"), intToAtom(1));
    String* x = core()->internStringLatin1("x");
    EXPECT_TRUE(objectClass->_propertyIsEnumerable(o->toAtom(), x));
    // A dynamic property starts out enumerable, and clearing the flag leaves the property in
    // place.
    objectClass->_setPropertyIsEnumerable(o->toAtom(), x, false);
    EXPECT_FALSE(objectClass->_propertyIsEnumerable(o->toAtom(), x));

    // An int has no dynamic property x whose flag could change, so the setter raises an error
    // where the queries just answer false.
    const Caught e = caught([&] { objectClass->_setPropertyIsEnumerable(intToAtom(5), x, false); });
    EXPECT_EQ(e.className, "ReferenceError");
    EXPECT_EQ(e.id, 1056);

    // Object.prototype and Number.prototype are both prototypes of 5.
    EXPECT_TRUE(objectClass->_isPrototypeOf(objectClass->prototypePtr()->toAtom(), intToAtom(5)));
    EXPECT_TRUE(objectClass->_isPrototypeOf(numberClass->prototypePtr()->toAtom(), intToAtom(5)));
    // o inherits from Object.prototype but is not itself on the chain of 5.
    EXPECT_FALSE(objectClass->_isPrototypeOf(o->toAtom(), intToAtom(5)));
    EXPECT_FALSE(objectClass->_isPrototypeOf(objectClass->prototypePtr()->toAtom(), kNullObjectAtom));
}

TEST_F(ObjectClassTest, ToStringByKind)
{
    EXPECT_EQ(text(objectClass->_toString(intToAtom(5))), "[object int]");
    // A fraction cannot be held as an int atom, so 1.5 reports Number where 5 reports int.
    EXPECT_EQ(text(objectClass->_toString(core()->doubleToAtom(1.5))), "[object Number]");
    EXPECT_EQ(text(objectClass->_toString(str("s"))), "[object String]");
    EXPECT_EQ(text(objectClass->_toString(objectClass->toAtom())), "[class Object]");
    EXPECT_EQ(text(objectClass->_toString(objectClass->newPlainInstance()->toAtom())), "[object Object]");
    // Unlike _hasOwnProperty, _toString raises on null and undefined, with a different id for
    // each.
    EXPECT_EQ(caught([&] { objectClass->_toString(kNullObjectAtom); }).id, 1009);
    EXPECT_EQ(caught([&] { objectClass->_toString(kUndefinedAtom); }).id, 1010);
}

} // namespace
} // namespace tvmplus::builtins_test
