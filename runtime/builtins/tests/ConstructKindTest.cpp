// runtime/builtins/tests/ConstructKindTest.cpp: the instance-creation hook
// each class of the builtin library gets from its creator, and restricted
// inheritance across bytecode blocks. The builtin block is booted without
// running its initialisers; the class objects are then made in class-number
// order, each defined in a scope whose last value is its base class object,
// as the library's script initialiser would make them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gen/builtin/Array.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/Class.h"
#include "gen/builtin/Error.h"
#include "gen/builtin/Object.h"
#include "gen/builtin/TypeError.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/builtins/classes/SemiSealedArrayObject.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/TqbParser.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::construct_test {
namespace {

using library_boot_test::ClassResolution;
using library_boot_test::NoCodeContexts;
using KindCore = library_boot_test::LibraryHostCore;

// The library's bodies are not compiled into this test: nothing runs.
class NoBodies final : public ExecutionManager {
public:
    Atom invoke(MethodEnv*, int32_t, Atom*) override { return kUndefinedAtom; }
};

std::string plainText(const String* s)
{
    std::string out;
    for (int32_t i = 0; i < s->length(); ++i)
        out.push_back(char(s->charCodeAt(i)));
    return out;
}

// What a caught script error carried.
struct Caught {
    std::string className; // "" when nothing was thrown
    int32_t id = 0;
};

class ConstructKindTest : public ::testing::Test {
protected:
    ConstructKindTest()
        : m_core(std::make_unique<KindCore>(m_collector.gc(), ClassResolution::None))
    {
        installBuiltinClasses(m_core.get());
        ExecutionManager::install(&m_bodies);
        BuiltinObjectCreators::instance().registerNativeClasses(
            &builtinlib::descriptor, builtinlib::nativeClasses);
        const BuiltinLibrary library { &builtinlib::descriptor, builtinlib::nativeMethods,
            builtinlib::nativeClasses, builtinlib::packageNames };
        core()->initBuiltinPool(0, library);
        NoCodeContexts factory;
        top = core()->initToplevel(factory);
        pool = core()->builtinPool();
        poolEnv = PoolEnv::create(gc(), pool, nullptr);
    }
    ~ConstructKindTest() override
    {
        m_core.reset();
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
    }
    KindCore* core() { return m_core.get(); }
    VHgc::GC* gc() { return core()->gc(); }

    // Class objects 2 and up of the builtin block, each registered under
    // its number (the toplevel keeps them alive and raises errors with
    // them); Object and Class were made when the toplevel was.
    void makeBuiltinClasses()
    {
        made[builtinlib::classes::Object] = builtinlib::Object_class<ClassClosure>(top);
        made[builtinlib::classes::Class] = builtinlib::Class_class<ClassClosure>(top);
        for (uint32_t n = builtinlib::classes::Function; n < builtinlib::kClassCount; ++n) {
            Traits* ct = pool->getClassTraits(n);
            if (ct->instanceTraits()->isInterface())
                continue;
            made[n] = makeClass(ct, classOf(ct->instanceTraits()->base()));
            top->setBuiltinClass(n, made[n]);
        }
    }

    // The class object of ct defined with base as last scope value (none
    // for a class without base), made by the builtin creators.
    ClassClosure* makeClass(Traits* ct, ClassClosure* base)
    {
        Traits* t = ct->instanceTraits();
        VTable* iv = VTable::create(gc(), t, base ? base->ivtable() : nullptr, top);
        // Class objects are instances of Class: their VTables extend its
        // instance VTable, as the VM makes them.
        VTable* cv = VTable::create(gc(), ct, builtinlib::Class_class<ClassClosure>(top)->ivtable(), top);
        cv->setIvtable(iv);
        if (base) {
            Traits* baseType = const_cast<Traits*>(base->traits());
            const ScopeTraitsChain* types
                = ScopeTraitsChain::fromTraitsArray(gc(), ct, nullptr, &baseType, 1, 0, nullptr, nullptr);
            ScopeChain* scope = ScopeChain::create(gc(), cv, poolEnv, types, nullptr, nullptr);
            scope->setScope(gc(), 0, base->toAtom());
            cv->resolve(scope);
        }
        return static_cast<ClassClosure*>(BuiltinObjectCreators::instance().createClassObject(ct, cv));
    }

    // The class object made for instance Traits t, or null.
    ClassClosure* classOf(const Traits* t)
    {
        if (!t)
            return nullptr;
        for (ClassClosure* cc : made) {
            if (cc && cc->instanceTraits() == t)
                return cc;
        }
        return nullptr;
    }

    // A class named name in a block of its own whose base is base's
    // instance type; its class object is made like any class's.
    ClassClosure* subclassInOtherBlock(const char* name, ClassClosure* base, bool dynamic = true)
    {
        // One instance record: name, no base name, no flags, interfaces,
        // initialiser or declarations.
        static const uint8_t record[] = { 1, 0, 0, 0, 0, 0 };
        PoolObject* other = PoolObject::create(core(), record, sizeof record, 0, true);
        other->setMultinameCount(2);
        other->setMultiname(1, Multiname(core()->publicNamespace(), core()->internStringLatin1(name)));
        Traits* classType = pool->getClassTraits(builtinlib::classes::Class)->instanceTraits();
        Traits* t = Traits::newTraits(gc(), other, const_cast<Traits*>(base->instanceTraits()),
            uint16_t(base->instanceTraits()->sizeofInstance()), 0, record, TraitsKind::Instance);
        t->setNames(core()->publicNamespace(), core()->internStringLatin1(name), nullptr);
        if (dynamic)
            t->setFlag(Traits::kDynamic);
        Traits* ct = Traits::newTraits(
            gc(), other, classType, uint16_t(classType->sizeofInstance()), 0, record, TraitsKind::Class);
        ct->setNames(core()->publicNamespace(), core()->internStringLatin1((std::string(name) + "$").c_str()),
            nullptr);
        ct->setInstanceTraits(t);
        ct->setInit(MethodInfo::createInitializerOf(gc(), ct));
        t->resolveWithBases(top);
        return makeClass(ct, base);
    }

    Atom construct(ClassClosure* cc)
    {
        Atom receiver = kNullObjectAtom;
        return cc->construct(0, &receiver);
    }
    template <typename Body> Caught caught(Body&& body)
    {
        try {
            body();
        } catch (const ScriptException& e) {
            auto* error = atomIsObject(e.atom())
                ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(e.atom()))
                : nullptr;
            if (!error)
                return { "(not an error)", 0 };
            return { plainText(error->traits()->name()), error->errorID() };
        }
        return {};
    }

    Toplevel* top = nullptr;
    PoolObject* pool = nullptr;
    PoolEnv* poolEnv = nullptr;
    // By class number; the toplevel keeps them alive.
    ClassClosure* made[builtinlib::kClassCount] = {};

private:
    CollectorForTests m_collector;
    std::unique_ptr<KindCore> m_core;
    NoBodies m_bodies;
};

using Hook = ClassClosure::CreateInstanceProc;

// Every class of the builtin block gets the hook its native declaration
// selects; classes without one inherit their base class object's.
TEST_F(ConstructKindTest, EachBuiltinClassGetsItsDeclaredHook)
{
    ASSERT_NE(top, nullptr);
    makeBuiltinClasses();

    const Hook plain = ClassClosure::createPlainInstance;
    const Hook impossible = ClassClosure::impossibleCreateInstance;
    const Hook cant = ClassClosure::cantInstantiateCreateInstance;
    const Hook error = ErrorClass::createErrorInstance<ErrorObject>;
    struct Case {
        uint32_t number;
        Hook hook;
    };
    const Case cases[] = {
        // construct "override"
        { builtinlib::classes::Object, plain },
        { builtinlib::classes::Namespace, impossible },
        { builtinlib::classes::Boolean, impossible },
        { builtinlib::classes::Number, impossible },
        { builtinlib::classes::int_, impossible },
        { builtinlib::classes::uint, impossible },
        { builtinlib::classes::String, impossible },
        { builtinlib::classes::Vector, impossible },
        { 11, impossible },
        { 12, impossible },
        { 13, impossible },
        { 14, impossible },
        { builtinlib::classes::Math, impossible },
        { 33, impossible },
        { 34, impossible },
        { builtinlib::classes::XML, impossible },
        { builtinlib::classes::XMLList, impossible },
        { builtinlib::classes::QName, impossible },
        // construct "instance"
        { builtinlib::classes::Class, impossible },
        { builtinlib::classes::Function, impossible },
        { builtinlib::classes::MethodClosure, impossible },
        // construct "none" and "native"
        { 35, cant },
        { 47, cant },
        { 50, cant },
        { 55, cant },
        { 56, cant },
        // an instance class without construct key
        { builtinlib::classes::Array, ArrayClass::createArrayInstance },
        { builtinlib::classes::Error, error },
        { builtinlib::classes::TypeError, ErrorClass::createErrorInstance<TypeErrorObject> },
        { builtinlib::classes::ArgumentError, ErrorClass::createErrorInstance<ArgumentErrorObject> },
        { 42, ClassClosure::createNativeInstance<ProxyObject> },
        { 43, ClassClosure::createNativeInstance<DictionaryObject> },
        { 48, ClassClosure::createNativeInstance<MutexObject> },
        { 49, ClassClosure::createNativeInstance<ConditionObject> },
        { 54, ClassClosure::createNativeInstance<ByteArrayObject> },
        // no native declaration: the base class object's hook
        { 29, error },
        { 30, error },
        { 31, error },
        { 32, error },
        { 36, plain },
        { 51, plain },
    };
    for (const Case& c : cases) {
        ClassClosure* cc = top->builtinClass(c.number);
        ASSERT_NE(cc, nullptr) << c.number;
        SCOPED_TRACE(plainText(cc->traits()->name()));
        EXPECT_EQ(cc->createInstanceProc(), c.hook);
        // The instance VTable waits for the first instance.
        EXPECT_EQ(cc->ivtable()->createInstanceProc(), ClassClosure::reinitNullPrototypeCreateInstance);
    }
}

// new makes the native instance of an allocating class, delegating to the
// class's prototype, and from then on calls the class's own hook.
TEST_F(ConstructKindTest, AllocatingClassesMakeTheirNativeInstances)
{
    ASSERT_NE(top, nullptr);
    makeBuiltinClasses();
    ClassClosure* array = builtinlib::Array_class<ClassClosure>(top);
    const Atom made = construct(array);
    ASSERT_TRUE(atomIsObject(made));
    auto* instance = dynamic_cast<ArrayObject*>(atomPointer<ScriptObject>(made));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->vtable(), array->ivtable());
    EXPECT_EQ(instance->getDelegate(), array->prototypePtr());
    EXPECT_EQ(array->ivtable()->createInstanceProc(), array->createInstanceProc());

    // An error class without native declaration makes error objects.
    ClassClosure* ioError = top->builtinClass(29);
    ASSERT_NE(ioError, nullptr);
    const Atom error = construct(ioError);
    ASSERT_TRUE(atomIsObject(error));
    EXPECT_NE(dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(error)), nullptr);
}

// Classes without script instances refuse new with ArgumentError 2012;
// override and instance classes reached through the hook raise 1107.
TEST_F(ConstructKindTest, ClassesWithoutInstancesRefuseNew)
{
    ASSERT_NE(top, nullptr);
    makeBuiltinClasses();
    struct Case {
        uint32_t number;
        const char* error;
        int32_t id;
    };
    const Case cases[] = {
        { 35, "ArgumentError", 2012 }, // JSON
        { 55, "ArgumentError", 2012 }, // ObjectOutput
        { 47, "ArgumentError", 2012 }, // ObjectEncoding
    };
    for (const Case& c : cases) {
        ClassClosure* cc = top->builtinClass(c.number);
        ASSERT_NE(cc, nullptr) << c.number;
        const Caught got = caught([&] { construct(cc); });
        EXPECT_EQ(got.className, c.error) << c.number;
        EXPECT_EQ(got.id, c.id) << c.number;
        // newInstanceNoArgs goes through the same construct operation.
        EXPECT_EQ(caught([&] { cc->newInstanceNoArgs(); }).id, c.id) << c.number;
    }
}

// Native code makes instances of a class without script instances by
// passing its own creator; the class's hook is not consulted.
TEST_F(ConstructKindTest, ConstructNativeUsesTheCallersCreator)
{
    ASSERT_NE(top, nullptr);
    makeBuiltinClasses();
    ClassClosure* output = top->builtinClass(55); // ObjectOutput
    Atom receiver = kNullObjectAtom;
    const Atom made
        = output->constructNative(ClassClosure::createNativeInstance<ObjectOutputObject>, 0, &receiver);
    ASSERT_TRUE(atomIsObject(made));
    EXPECT_EQ(receiver, made);
    auto* instance = dynamic_cast<ObjectOutputObject*>(atomPointer<ScriptObject>(made));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->vtable(), output->ivtable());
    EXPECT_EQ(output->createInstanceProc(), ClassClosure::cantInstantiateCreateInstance);
}

// A subclass from another block of a class that constructs for itself
// inherits the impossible hook; one of an allocating class its allocator.
TEST_F(ConstructKindTest, SubclassesInheritTheirBaseClassHook)
{
    ASSERT_NE(top, nullptr);
    makeBuiltinClasses();
    ClassClosure* date = top->builtinClass(33);
    ClassClosure* subDate = subclassInOtherBlock("MyDate", date);
    ASSERT_NE(subDate, nullptr);
    EXPECT_EQ(subDate->createInstanceProc(), ClassClosure::impossibleCreateInstance);
    const Caught got = caught([&] { construct(subDate); });
    EXPECT_EQ(got.className, "TypeError");
    EXPECT_EQ(got.id, 1107);

    ClassClosure* subArray = subclassInOtherBlock("MyArray", builtinlib::Array_class<ClassClosure>(top));
    EXPECT_EQ(subArray->createInstanceProc(), ArrayClass::createSubclassInstance);
    const Atom made = construct(subArray);
    ASSERT_TRUE(atomIsObject(made));
    EXPECT_NE(dynamic_cast<ArrayObject*>(atomPointer<ScriptObject>(made)), nullptr);
    EXPECT_EQ(atomPointer<ScriptObject>(made)->vtable(), subArray->ivtable());
}

// A sealed subclass of Array: under compatibility flag 0x10000 its
// instances have no indexed storage (element stores raise ReferenceError
// 1056, length writes are ignored); without it they are semi-sealed (push
// fills them and raises the length, but the element never reads back).
TEST_F(ConstructKindTest, SealedArraySubclassesFollowTheCompatibilityFlag)
{
    ASSERT_NE(top, nullptr);
    makeBuiltinClasses();
    ClassClosure* array = builtinlib::Array_class<ClassClosure>(top);
    const uint32_t saved = core()->currentCompatibilityFlags();
    auto arrayOf = [](Atom made) { return static_cast<ArrayObject*>(atomPointer<ScriptObject>(made)); };

    core()->setDefaultCompatibilityBits(saved | ArrayClass::kSealedSubclassFlag);
    ClassClosure* newer = subclassInOtherBlock("NewerSealed", array, false);
    EXPECT_EQ(newer->createInstanceProc(), ArrayClass::createSubclassInstance);
    ArrayObject* plain = arrayOf(construct(newer));
    for (auto store : { +[](ArrayObject* a) { a->setUintProperty(0, intToAtom(1)); },
             +[](ArrayObject* a) { a->push(intToAtom(1)); } }) {
        const Caught got = caught([&] { store(plain); });
        EXPECT_EQ(got.className, "ReferenceError");
        EXPECT_EQ(got.id, 1056);
    }
    plain->setLength(5);
    EXPECT_EQ(plain->getLength(), 0u);

    core()->setDefaultCompatibilityBits(saved & ~ArrayClass::kSealedSubclassFlag);
    ClassClosure* older = subclassInOtherBlock("OlderSealed", array, false);
    EXPECT_EQ(older->createInstanceProc(), ArrayClass::createSemiSealedInstance);
    ArrayObject* semi = arrayOf(construct(older));
    EXPECT_NE(dynamic_cast<SemiSealedArrayObject*>(semi), nullptr);
    EXPECT_EQ(semi->push(intToAtom(7)), 1u);
    EXPECT_EQ(semi->getLength(), 1u);
    EXPECT_FALSE(semi->hasUintProperty(0));
    Atom read = kNullObjectAtom;
    const Caught got = caught([&] { read = semi->getUintProperty(0); });
    EXPECT_TRUE(got.id == 1069 || (got.id == 0 && read == kUndefinedAtom)) << got.id;
    semi->setLength(0);
    EXPECT_EQ(semi->getLength(), 1u);
    EXPECT_EQ(caught([&] { semi->setUintProperty(3, intToAtom(1)); }).id, 1056);
    core()->setDefaultCompatibilityBits(saved);
}

// A class whose native class restricts inheritance can be extended in its
// own block only: a subclass from another block cannot be instantiated,
// whether its hook was inherited or chosen by a native creator.
TEST_F(ConstructKindTest, RestrictedBaseRefusesSubclassesFromOtherBlocks)
{
    ASSERT_NE(top, nullptr);
    makeBuiltinClasses();
    ClassClosure* dictionary = top->builtinClass(43);
    Traits* restricted = const_cast<Traits*>(dictionary->instanceTraits());
    EXPECT_FALSE(restricted->hasFlag(Traits::kRestrictedInheritance)); // no builtin class restricts
    restricted->setFlag(Traits::kRestrictedInheritance);

    ClassClosure* sub = subclassInOtherBlock("MyDictionary", dictionary);
    EXPECT_EQ(sub->createInstanceProc(), ClassClosure::cantInstantiateCreateInstance);
    const Caught got = caught([&] { construct(sub); });
    EXPECT_EQ(got.className, "ArgumentError");
    EXPECT_EQ(got.id, 2012);
    // Its own subclasses in that block inherit the refusal.
    ClassClosure* subSub = subclassInOtherBlock("MyDictionary2", sub);
    EXPECT_EQ(subSub->createInstanceProc(), ClassClosure::cantInstantiateCreateInstance);

    // The hook adjustment itself: a subclass in the restricted class's own
    // block keeps its hook; without an instance VTable nothing changes.
    const Hook own = ClassClosure::createNativeInstance<DictionaryObject>;
    Traits* errorType = const_cast<Traits*>(builtinlib::Error_class<ClassClosure>(top)->instanceTraits());
    errorType->setFlag(Traits::kRestrictedInheritance);
    EXPECT_EQ(ClassClosure::checkRestrictedInheritance(
                  builtinlib::TypeError_class<ClassClosure>(top)->ivtable(), own),
        own);
    errorType->clearFlag(Traits::kRestrictedInheritance);
    EXPECT_EQ(ClassClosure::checkRestrictedInheritance(sub->ivtable(), own),
        ClassClosure::cantInstantiateCreateInstance);
    EXPECT_EQ(ClassClosure::checkRestrictedInheritance(nullptr, own), own);

    // Without the flag, the other block's subclass is made as usual.
    restricted->clearFlag(Traits::kRestrictedInheritance);
    ClassClosure* free = subclassInOtherBlock("MyDictionary3", dictionary);
    EXPECT_EQ(free->createInstanceProc(), own);
}

// A class defined with no scope values gets the plain hook; a base scope
// value that is not a class object is corrupt code (VerifyError 1107).
TEST_F(ConstructKindTest, InheritedHookNeedsAClassObjectInScope)
{
    ASSERT_NE(top, nullptr);
    makeBuiltinClasses();
    ClassClosure* walker = top->builtinClass(36);
    ASSERT_NE(walker, nullptr);
    // Base present, but the scope's last value is a plain object.
    Traits* ct = pool->getClassTraits(36);
    VTable* iv = VTable::create(gc(), ct->instanceTraits(), walker->ivtable()->base(), top);
    VTable* cv = VTable::create(gc(), ct, builtinlib::Class_class<ClassClosure>(top)->ivtable(), top);
    cv->setIvtable(iv);
    Traits* objectType = pool->getClassTraits(builtinlib::classes::Object)->instanceTraits();
    const ScopeTraitsChain* types
        = ScopeTraitsChain::fromTraitsArray(gc(), ct, nullptr, &objectType, 1, 0, nullptr, nullptr);
    ScopeChain* scope = ScopeChain::create(gc(), cv, poolEnv, types, nullptr, nullptr);
    scope->setScope(gc(), 0, builtinlib::Object_class<ClassClosure>(top)->newPlainInstance()->toAtom());
    cv->resolve(scope);
    const Caught got = caught([&] { ClassClosure::inheritedCreateInstanceProc(cv); });
    EXPECT_EQ(got.className, "VerifyError");
    EXPECT_EQ(got.id, 1107);
}

// The restricted flag of a native-class row reaches the instance Traits
// of its class, and only of its class.
class RestrictedRowTest : public CoreFixture { };

TEST_F(RestrictedRowTest, RowFlagMarksTheInstanceTraits)
{
    std::vector<NativeClassEntry> rows;
    for (const NativeClassEntry* row = builtinlib::nativeClasses;
         row->classIndex != NativeClassEntry::kEndOfTable; ++row)
        rows.push_back(*row);
    rows.push_back(rows.back());
    rows.back().classIndex = NativeClassEntry::kEndOfTable;
    for (NativeClassEntry& row : rows) {
        if (row.classIndex == 43) // Dictionary
            row.restrictedFlags = NativeClassEntry::kRestrictedInheritance;
    }
    BlockBindings bindings(&builtinlib::descriptor, builtinlib::nativeMethods, rows.data());
    PoolObject* pool = TqbParser::decodeBlock(core(), builtinlib::kBlock, builtinlib::kBlockSize, nullptr,
        nullptr, &bindings, BlockBindings::kLibraryApiVersion);
    ASSERT_NE(pool, nullptr);
    for (uint32_t n = 0; n < builtinlib::kClassCount; ++n) {
        const Traits* ct = pool->getClassTraits(n);
        EXPECT_EQ(ct->instanceTraits()->hasFlag(Traits::kRestrictedInheritance), n == 43) << n;
        EXPECT_FALSE(ct->hasFlag(Traits::kRestrictedInheritance)) << n;
    }
}

} // namespace
} // namespace tvmplus::construct_test
