// runtime/builtins/tests/VectorClassTest.cpp: type application on Vector,
// construction of the vector classes and calling them as functions.
#include <gtest/gtest.h>

#include "gen/builtin/Array.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/tests/VectorTestSupport.h"
#include "runtime/vm/core/InstantiatedVectorTypes.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/exec/AotCalls.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::vector_test {
namespace {

// Checks how vector classes come into being and what they make: applying a type to the generic
// Vector yields a class, constructing that class yields a vector, and calling it converts a value.
// The helpers wrap those three steps in run, which hands back a value or an error number as an
// Outcome. The later tests reach the same classes by other routes, through a type name in a pool
// and through the lookup used by compiled code, and compare Traits pointers to show that one
// record is shared.
class VectorClassTest : public VectorFixture {
protected:
    // Type arguments go in without a receiver slot, unlike the arguments of construct and coerce,
    // so the count is simply the size of the list.
    Outcome apply(std::vector<Atom> types)
    {
        return run([&] { return genericVector()->applyTypeArgs(int32_t(types.size()), types.data()); });
    }
    // Slot 0 of the argument array is the receiver and is not counted. For { 3, true } the array
    // holds null, 3, true and the count passed is 2. The vector is taken by value because the
    // insertion changes it.
    Outcome construct(ClassClosure* cls, std::vector<Atom> args)
    {
        args.insert(args.begin(), kNullObjectAtom);
        return run([&] { return cls->construct(int32_t(args.size() - 1), args.data()); });
    }
    // Uses the same layout as construct, but goes through call, which converts an existing value.
    // An empty list still passes a valid array, holding the null receiver, with a count of 0.
    Outcome coerce(ClassClosure* cls, std::vector<Atom> args)
    {
        args.insert(args.begin(), kNullObjectAtom);
        return run([&] { return cls->call(int32_t(args.size() - 1), args.data()); });
    }
    Atom classAtom(uint32_t n) { return classOf(n)->toAtom(); }
};

TEST_F(VectorClassTest, TypeApplication)
{
    using namespace builtinlib::classes;
    // null is *; the three numeric types are the builtin classes.
    EXPECT_EQ(apply({ kNullObjectAtom }).value, classAtom(Vector_object));
    EXPECT_EQ(apply({ classAtom(int_) }).value, classAtom(Vector_int));
    EXPECT_EQ(apply({ classAtom(uint) }).value, classAtom(Vector_uint));
    EXPECT_EQ(apply({ classAtom(Number) }).value, classAtom(Vector_double));

    // Object is not special: an instantiated class, the same while it lives.
    const Outcome object = apply({ classAtom(Object) });
    ASSERT_EQ(object.errorId, 0) << object.message;
    EXPECT_NE(object.value, classAtom(Vector_object));
    // Applying the type a second time must give the identical atom, so the class is looked up and
    // not built again. The variable object still holds the first one here.
    EXPECT_EQ(apply({ classAtom(Object) }).value, object.value);
    auto* cls = atomPointer<ObjectVectorClass>(object.value);
    EXPECT_EQ(text(cls->formatClassString()->toAtom()), "[class Vector.<Object>]");
    // The instantiated class has its own Traits below those of Vector_object but shares that
    // class's prototype object, so a function put on the prototype is seen by both.
    EXPECT_EQ(cls->prototypePtr(), classOf(Vector_object)->prototypePtr());
    EXPECT_TRUE(cls->instanceTraits()->isSubtype(classOf(Vector_object)->instanceTraits()));

    // Refusals.
    const struct {
        // Two kinds of refusal: one argument that is not a class gives 1107, while a wrong number
        // of arguments, two or none, gives 1128 even where the arguments are good classes.
        std::vector<Atom> types;
        int32_t errorId;
    } refusals[] = { { { kUndefinedAtom }, 1107 }, { { intToAtom(3) }, 1107 }, { { str("int") }, 1107 },
        { { classOf(Object)->newPlainInstance()->toAtom() }, 1107 },
        { { classAtom(int_), classAtom(int_) }, 1128 }, { {}, 1128 } };
    for (const auto& r : refusals)
        EXPECT_EQ(apply(r.types).errorId, r.errorId) << r.types.size();

    // Functions are class closures underneath, yet never element types: a
    // function, a method closure and Function.prototype are refused too.
    ScriptObject* sink = static_cast<ArrayClass*>(classOf(Array))->newArray();
    MethodEnv* push = sink->vtable()->methodEnv(builtinlib::ArrayDispatch::push);
    const Atom methodClosure = ObjectCreators::current()->makeMethodClosure(push, sink->toAtom());
    // Makes sure the atom really is a method closure. Otherwise the 1107 below could come from
    // some other kind of value and prove nothing about closures.
    ASSERT_NE(atomPointer<ScriptObject>(methodClosure)->asMethodClosure(), nullptr);
    const Atom functions[] = { prototypeFunction(Array, "join")->toAtom(), methodClosure,
        classOf(Function)->prototypePtr()->toAtom() };
    for (const Atom f : functions)
        EXPECT_EQ(apply({ f }).errorId, 1107) << text(f);
    // The generic Vector has no element type yet, so constructing it directly is refused with
    // 1007.
    EXPECT_EQ(construct(genericVector(), {}).errorId, 1007);
}

// The name of an instantiated type, and the one record that compiled code,
// block type names and run-time application all reach.
TEST_F(VectorClassTest, InstantiatedTypesAreNamedOnce)
{
    ClassClosure* stringVector = vectorOf(builtinlib::classes::String);
    Traits* element = const_cast<Traits*>(classOf(builtinlib::classes::String)->instanceTraits());
    EXPECT_EQ(textOf(buildVectorTypeName(core(), element)), "Vector.<String>");
    // Compares Traits pointers, not names: a second record with an equal name would fail here.
    EXPECT_EQ(instantiatedVectorTraits(core(), toplevel(), element), stringVector->instanceTraits());
    EXPECT_EQ(textOf(stringVector->formatClassString()), "[class Vector.<String>]");

    // A class of a package, and one in a private namespace.
    Traits* qname = const_cast<Traits*>(classOf(builtinlib::classes::QName)->instanceTraits());
    // The namespace may have no uri, which is read as an empty string. The expected name then
    // drops the "::" as well: a uri of "a.b" would give "Vector.<a.b::QName>", an empty one
    // "Vector.<QName>".
    const std::string uri = qname->ns()->uri() ? textOf(qname->ns()->uri()) : "";
    EXPECT_EQ(textOf(buildVectorTypeName(core(), qname)),
        "Vector.<" + (uri.empty() ? std::string() : uri + "::") + "QName>");
    Namespace* hidden = Namespace::create(
        core()->gc(), kUndefinedAtom, core()->internStringLatin1("hidden"), Namespace::kPrivate, 0);
    Traits* secret = Traits::newParameterizedTraits(
        const_cast<Traits*>(classOf(builtinlib::classes::Object)->instanceTraits()),
        core()->internStringLatin1("Secret"), hidden, core()->objectTraits(), nullptr);
    // Not a namespace of its pool: index -1, written right before the name.
    const std::string name = textOf(buildVectorTypeName(core(), secret));
    // rfind with position 0 can match at the start only, so this is a prefix test. The checks
    // below cover the end of the name and the absence of a "::" after the index.
    EXPECT_EQ(name.rfind("Vector.<_PrivateNS_-1", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 7), "Secret>") << name;
    EXPECT_EQ(name.find("_PrivateNS_-1::"), std::string::npos) << name;
}

TEST_F(VectorClassTest, Construction)
{
    ClassClosure* intClass = classOf(kIntVector);
    // The first argument is the length and the second the fixed flag. With no arguments, as
    // further down, the result is empty and can still grow.
    const Outcome fixed = construct(intClass, { intToAtom(3), kTrueAtom });
    ASSERT_EQ(fixed.errorId, 0) << fixed.message;
    auto* v = atomPointer<BaseVectorObject>(fixed.value);
    EXPECT_EQ(elements(v), "0,0,0");
    EXPECT_TRUE(v->isFixed());
    EXPECT_EQ(v->vectorClass(), intClass);

    const Outcome none = construct(intClass, {});
    EXPECT_EQ(atomPointer<BaseVectorObject>(none.value)->elementCount(), 0u);
    EXPECT_FALSE(atomPointer<BaseVectorObject>(none.value)->isFixed());

    const struct {
        uint32_t cls;
        const char* name;
    } names[] = { { kIntVector, "Vector.<int>()" }, { kDoubleVector, "Vector.<Number>()" },
        { kObjectVector, "Vector.<Object>()" } };
    for (const auto& n : names) {
        // Up to two arguments are accepted, so three are one too many. The expected message
        // nevertheless says "Expected 0", because both parameters are optional.
        const Outcome three = construct(classOf(n.cls), { intToAtom(1), kTrueAtom, intToAtom(0) });
        EXPECT_EQ(three.errorId, 1063);
        EXPECT_TRUE(prototype_test::PrototypeFixture::namesOrBare(
            three, std::string("Argument count mismatch on ") + n.name + ". Expected 0, got 3."))
            << three.message;
    }
    // Native code makes them through newTypedVector.
    ScriptObject* made4 = genericVector()->newTypedVector(classOf(builtinlib::classes::int_), 4);
    EXPECT_EQ(static_cast<BaseVectorObject*>(made4)->vectorClass(), intClass);
    EXPECT_EQ(elements(made4), "0,0,0,0");
    // A null element class stands for *, the same meaning null has in type application, so the
    // result is a plain object vector.
    ScriptObject* any = genericVector()->newTypedVector(nullptr, 1);
    EXPECT_EQ(static_cast<BaseVectorObject*>(any)->vectorClass(), classOf(kObjectVector));

    // An instantiated class makes vectors of itself, null-filled.
    BaseVectorClass* strings = vectorOf(builtinlib::classes::String);
    // The slots of a String vector start as null, where those of an int vector above start as 0.
    const Outcome made = construct(strings, { intToAtom(2) });
    ASSERT_EQ(made.errorId, 0) << made.message;
    EXPECT_EQ(atomPointer<BaseVectorObject>(made.value)->vectorClass(), strings);
    EXPECT_EQ(elements(made.value), "null,null");
}

TEST_F(VectorClassTest, CallingConverts)
{
    ClassClosure* intClass = classOf(kIntVector);
    // A vector of the class is itself.
    BaseVectorObject* v = make(kIntVector, ints({ 1 }));
    // Atom equality shows that the same vector comes back, not a copy with equal elements.
    EXPECT_EQ(coerce(intClass, { v->toAtom() }).value, v->toAtom());
    // An Array, element by element.
    ArrayObject* array = arrayClassOf(toplevel())->newArray();
    // Three kinds of value, each converted to int: 1.7 is truncated to 1, the string "2" becomes 2
    // and true becomes 1.
    array->push(num(1.7));
    array->push(str("2"));
    array->push(kTrueAtom);
    const Outcome converted = coerce(intClass, { array->toAtom() });
    ASSERT_EQ(converted.errorId, 0) << converted.message;
    EXPECT_EQ(elements(converted.value), "1,2,1");
    EXPECT_EQ(atomPointer<BaseVectorObject>(converted.value)->vectorClass(), intClass);
    // Another vector type converts too.
    EXPECT_EQ(elements(coerce(intClass, { make(kDoubleVector, { num(-1.5) })->toAtom() }).value), "-1");

    // Null and a plain number are single arguments of the wrong kind and give 1034. A missing
    // argument is a count error, 1112.
    EXPECT_EQ(coerce(intClass, { kNullObjectAtom }).errorId, 1034);
    EXPECT_EQ(coerce(intClass, { intToAtom(3) }).errorId, 1034);
    EXPECT_EQ(coerce(intClass, {}).errorId, 1112);
    // An element the element type refuses stops the conversion.
    ArrayObject* mixed = arrayClassOf(toplevel())->newArray();
    // The int 1 is not an Array, so a vector of Arrays refuses it with 1034.
    mixed->push(intToAtom(1));
    EXPECT_EQ(coerce(vectorOf(builtinlib::classes::Array), { mixed->toAtom() }).errorId, 1034);
}

// A parameterized type name in a block resolves to the same record: only
// the generic Vector takes a parameter, none (index 0) meaning *.
TEST_F(VectorClassTest, BlockTypeNamesResolveToTheRunTimeType)
{
    // The pool gets placeholder bytes because its multinames are filled in by hand below. Static
    // storage keeps the bytes alive after the test returns.
    static const uint8_t kNoBytes[16] = {};
    PoolObject* pool = PoolObject::create(core(), kNoBytes, sizeof(kNoBytes), 0, true);
    Traits* string = const_cast<Traits*>(classOf(builtinlib::classes::String)->instanceTraits());
    // The pool shares String's domain, so the builtin names entered below can be found from it.
    pool->setDomain(string->pool()->domain());
    pool->setMultinameCount(6);
    const Traits* generic = core()->builtinTraits(kBuiltinVector);
    // Builds a parameterized name from the base's namespace and name. The parameter is an index
    // into the same multiname table, so applied(generic, 1) refers to entry 1, String, and reads
    // as Vector.<String>.
    const auto applied = [&](const Traits* base, int32_t parameter) {
        Multiname m(base->ns(), base->name());
        m.setFlags(m.flags() | Multiname::kParameterized);
        m.setTypeParameter(parameter);
        return m;
    };
    pool->setMultiname(1, Multiname(string->ns(), string->name()));
    pool->setMultiname(2, applied(generic, 1));
    pool->setMultiname(3, applied(generic, 0));
    // String is a valid type but takes no parameter, so resolving this entry must fail with 1014.
    pool->setMultiname(4, applied(string, 1));
    EXPECT_EQ(
        pool->resolveTypeName(2, toplevel(), false), vectorOf(builtinlib::classes::String)->instanceTraits());
    EXPECT_EQ(pool->resolveTypeName(3, toplevel(), false), classOf(kObjectVector)->instanceTraits());
    EXPECT_EQ(run([&] {
        pool->resolveTypeName(4, toplevel(), false);
        return kUndefinedAtom;
    }).errorId,
        1014);
}

// Compiled code names the same record as type application at run time.
TEST_F(VectorClassTest, CompiledCodeFindsTheRunTimeType)
{
    ClassClosure* dates = vectorOf(builtinlib::classes::Date);
    Traits* date = const_cast<Traits*>(classOf(builtinlib::classes::Date)->instanceTraits());
    // A frame made by hand, with the class initialiser's method environment stored as an integer
    // in its second member. The lookup gets its context from this frame, as no compiled method is
    // running.
    MethodFrame frame { nullptr, reinterpret_cast<uintptr_t>(classOf(kIntVector)->ivtable()->init()) };
    EXPECT_EQ(aotLookupVectorClass(&frame, date), dates->instanceTraits());
    // A null element again means * and leads to the builtin object vector class.
    EXPECT_EQ(aotLookupVectorClass(&frame, nullptr), classOf(kObjectVector)->instanceTraits());
}

} // namespace
} // namespace tvmplus::vector_test
