// runtime/builtins/tests/FunctionObjectTest.cpp: calling, constructing,
// applying and printing function objects, and the Function, Class and
// ObjectOutput class objects' refusals.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "gen/builtin/BuiltinCommon.h"
#include "gen/vmtest/TestBlocks.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/tests/BuiltinsFixture.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/TqbParser.h"

namespace tvmplus::builtins_test {
namespace {

// Methods of the VM tests' "functions" block.
constexpr uint32_t kMethodPair = 13; // two untyped parameters
constexpr uint32_t kMethodAnonymous = 15; // none

// Records each invocation and answers what the test sets.
class RecordingManager final : public ExecutionManager {
public:
    struct Call {
        MethodEnv* env;
        std::vector<Atom> argv; // receiver first
    };
    Atom invoke(MethodEnv* env, int32_t argc, Atom* argv) override
    {
        // argc leaves out the receiver, so argc + 1 atoms are copied. They are copied because the
        // caller's array need not outlive the call, while tests look at the record afterwards.
        calls.push_back({ env, std::vector<Atom>(argv, argv + argc + 1) });
        return result;
    }
    std::vector<Call> calls;
    // Returned from every invocation until a test changes it, so a test that needs a particular
    // answer sets it before the call.
    Atom result = kUndefinedAtom;
};

// Makes function objects from a real decoded block but puts RecordingManager where methods would
// be executed. No method body runs: a test reads the environment and arguments that arrived and
// chooses the value that comes back. The constructor prepares the pool, vtable and global object
// that function() relies on.
class FunctionObjectTest : public BuiltinsFixture {
protected:
    FunctionObjectTest()
    {
        ExecutionManager::install(&manager);
        for (const testblocks::TestBlock& b : testblocks::kTestBlocks) {
            if (std::string_view(b.name) == "functions") {
                // Static storage keeps the descriptor alive after the constructor returns. Each
                // test refills the same object with the same block.
                static CompiledBlockDescriptor descriptor;
                descriptor.block = b.bytes;
                descriptor.blockLength = b.size;
                BlockBindings bindings(&descriptor, nullptr, nullptr, BlockBindings::Bytes::Temporary);
                // The pool stays null if no block has the wanted name; the first test asserts on
                // it.
                pool = TqbParser::decodeBlock(core(), b.bytes, b.size, nullptr, nullptr, &bindings, 0);
            }
        }
        // The functions' scope is typed Object, so any object is a
        // receiver they take unchanged.
        functionVTable = VTable::create(gc(), object, nullptr, top);
        functionVTable->setIvtable(objectClass->ivtable());
        global = objectClass->newPlainInstance();
        // Registered in the toplevel's Array slot, so this is the class that apply accepts as an
        // array. The pointer is kept so that a test can derive a subclass from it.
        arrayClass = plainClass("Array");
        top->setBuiltinClass(builtinlib::classes::Array, arrayClass);
    }
    // The manager is a member of the fixture, so it is uninstalled here, before the members are
    // destroyed; otherwise the installed pointer would dangle into the next test.
    ~FunctionObjectTest() override { ExecutionManager::install(nullptr); }

    // Builds a callable function for one method of the block: a scope chain with the global in
    // slot 0, a method environment over that chain, and the function object itself. The
    // constructor must have decoded the pool first.
    FunctionObject* function(uint32_t methodIndex)
    {
        PoolEnv* poolEnv = PoolEnv::create(gc(), pool, nullptr);
        const ScopeTraitsChain* types
            = ScopeTraitsChain::create(gc(), object, nullptr, nullptr, 0, object, nullptr);
        ScopeChain* scope = ScopeChain::create(gc(), functionVTable, poolEnv, types, nullptr, nullptr);
        // Slot 0 holds the global object, which is what a call passes on when its receiver is null
        // or undefined.
        scope->setScope(gc(), 0, global->toAtom());
        MethodInfo* method = pool->getMethodInfo(methodIndex);
        // The MethodInfo belongs to the pool, so a second request for the same index meets one
        // that already has a declaring scope. It is made a function just once.
        if (!method->declaringScope())
            method->makeFunction(top, types);
        // The block's own Object, the receiver type of its functions, is
        // not the core's builtin Object: mark it so objects pass as such.
        method->resolveSignature(top);
        if (Traits* receiverType = method->getSignature()->paramTraits(0))
            receiverType->setBuiltinType(kBuiltinObject);
        // A scope chain has to be built on the method's own declaring scope. The chain above fits
        // only if that scope is the types object made in this call; otherwise null is passed and
        // the next step builds a matching chain.
        MethodEnv* env = MethodEnv::create(gc(), method, method->declaringScope() == types ? scope : nullptr);
        if (!env->scope())
            env = MethodEnv::create(gc(), method,
                ScopeChain::create(
                    gc(), functionVTable, poolEnv, method->declaringScope(), nullptr, nullptr));
        // A chain made in the fallback has slots of its own, so the global is stored again. A
        // chain of size 0 has no slot to write to.
        if (env->scope()->getSize() > 0)
            env->scope()->setScope(gc(), 0, global->toAtom());
        FunctionObject* f = FunctionObject::create(functionVTable, env);
        // FunctionObject has a setPrototype that takes an atom, so the qualified name selects the
        // base class's version for an object. The fresh prototype also lets tests tell it apart
        // from Object.prototype.
        f->ClassClosure::setPrototype(objectClass->newPlainInstance());
        return f;
    }

    RecordingManager manager;
    PoolObject* pool = nullptr;
    VTable* functionVTable = nullptr;
    ScriptObject* global = nullptr;
    ClassClosure* arrayClass = nullptr;
};

TEST_F(FunctionObjectTest, CallsRunTheEnvironmentWithTheGlobalForAMissingReceiver)
{
    ASSERT_NE(pool, nullptr);
    FunctionObject* f = function(kMethodPair);
    for (Atom receiver : { kNullObjectAtom, kUndefinedAtom }) {
        Atom argv[3] = { receiver, intToAtom(1), intToAtom(2) };
        f->call(2, argv);
        ASSERT_FALSE(manager.calls.empty());
        EXPECT_EQ(manager.calls.back().env, f->env());
        EXPECT_EQ(
            manager.calls.back().argv, (std::vector<Atom> { global->toAtom(), intToAtom(1), intToAtom(2) }));
    }
    // The length counts declared parameters without the receiver, so the method with two
    // parameters answers 2.
    EXPECT_EQ(f->getLength(), 2);
    EXPECT_EQ(function(kMethodAnonymous)->getLength(), 0);
    // The number in the text is the method's index in the block, here kMethodPair, 13.
    EXPECT_EQ(text(f->formatObjectString()), "[object Function-13]");
}

TEST_F(FunctionObjectTest, NewKeepsTheNewObjectUnlessAnObjectOrNullIsReturned)
{
    FunctionObject* f = function(kMethodAnonymous);
    ScriptObject* other = objectClass->newPlainInstance();
    struct Case {
        const char* what;
        Atom returned;
        bool newObject; // else the returned value
    };
    // Null is the odd case: it is not an object, yet it replaces the new object, while undefined,
    // 5 and "s" are dropped in its favour.
    const Case cases[] = {
        { "nothing", kUndefinedAtom, true },
        { "a number", intToAtom(5), true },
        { "a string", str("s"), true },
        { "null", kNullObjectAtom, false },
        { "an object", other->toAtom(), false },
    };
    for (const Case& c : cases) {
        manager.result = c.returned;
        // Even with no arguments the array needs its receiver slot, so a single atom is passed
        // with argc 0.
        Atom receiver = kNullObjectAtom;
        const Atom made = f->construct(0, &receiver);
        if (c.newObject) {
            ASSERT_TRUE(atomIsObject(made)) << c.what;
            EXPECT_EQ(atomPointer<ScriptObject>(made)->getDelegate(), f->prototypePtr()) << c.what;
            // The object handed back is the one the body received as its receiver, not a second
            // one made after the call.
            EXPECT_EQ(manager.calls.back().argv[0], made) << c.what;
        } else {
            EXPECT_EQ(made, c.returned) << c.what;
        }
    }

    // Setting the prototype to undefined: new objects delegate to
    // Object.prototype, which becomes the function's prototype.
    manager.result = kUndefinedAtom;
    f->setPrototype(kUndefinedAtom);
    Atom receiver = kNullObjectAtom;
    EXPECT_EQ(
        atomPointer<ScriptObject>(f->construct(0, &receiver))->getDelegate(), objectClass->prototypePtr());
    EXPECT_EQ(f->prototypePtr(), objectClass->prototypePtr());
    // A number is refused with an error, whereas undefined just above was accepted as a request
    // for the default.
    EXPECT_EQ(caught([&] { f->setPrototype(intToAtom(3)); }).id, 1049);
}

TEST_F(FunctionObjectTest, ApplyAndCall)
{
    FunctionObject* f = function(kMethodPair);
    ScriptObject* self = objectClass->newPlainInstance();

    // A null argument array means no arguments: the receiver is passed alone, although the method
    // declares two parameters.
    f->apply(self->toAtom(), kNullObjectAtom);
    EXPECT_EQ(manager.calls.back().argv, (std::vector<Atom> { self->toAtom() }));

    // An Array (a subclass instance too) spreads; here a dynamic instance
    // of the fixture's Array class with indexed properties and a length.
    ClassClosure* subArray = plainClass("SubArray", const_cast<Traits*>(arrayClass->instanceTraits()));
    Atom receiver = kNullObjectAtom;
    ScriptObject* array = atomPointer<ScriptObject>(subArray->construct(0, &receiver));
    array->setUintProperty(0, intToAtom(7));
    array->setUintProperty(1, str("x"));
    // The length says how many indexed properties are read: 2 here, so index 0 gives 7 and index 1
    // gives "x".
    array->setAtomProperty(str("length"), intToAtom(2));
    f->apply(self->toAtom(), array->toAtom());
    EXPECT_EQ(manager.calls.back().argv, (std::vector<Atom> { self->toAtom(), intToAtom(7), str("x") }));

    // This class does not derive from the registered Array, so its instance is refused however
    // list-like its name is.
    ClassClosure* vector = plainClass("Vector.<int>");
    const Caught notArray = caught([&] { f->apply(self->toAtom(), vector->construct(0, &receiver)); });
    EXPECT_EQ(notArray.className, "TypeError");
    EXPECT_EQ(notArray.id, 1116);

    const Atom args[2] = { intToAtom(1), intToAtom(2) };
    // This overload takes the receiver apart from the arguments, and its count covers the
    // arguments alone. Two arguments therefore reach the manager as three atoms, with the global
    // in place of the undefined receiver.
    f->call(kUndefinedAtom, args, 2);
    EXPECT_EQ(
        manager.calls.back().argv, (std::vector<Atom> { global->toAtom(), intToAtom(1), intToAtom(2) }));
}

TEST_F(FunctionObjectTest, ClassAndFunctionClassObjects)
{
    Atom receiver = kNullObjectAtom;
    // The message names the class object's own type, Class$, with its trailing dollar sign.
    const Caught newOfClass = caught([&] { classClass->construct(0, &receiver); });
    EXPECT_EQ(newOfClass.className, "TypeError");
    EXPECT_EQ(newOfClass.message, "Error #1115: Class$ is not a constructor.");
    // Calling Class converts: a class object passes, others fail.
    Atom one[2] = { kNullObjectAtom, objectClass->toAtom() };
    EXPECT_EQ(classClass->call(1, one), objectClass->toAtom());

    // The size and the creator function belong together: the creator makes a FunctionClass, so the
    // class is declared with that size, and the static_cast depends on the same pairing.
    auto* functionClass = static_cast<FunctionClass*>(makeClassObject(
        newClass("Function$Test", {}, true), sizeof(FunctionClass), FunctionClass::createClassObject));
    ASSERT_NE(functionClass->prototypePtr(), nullptr);
    EXPECT_EQ(functionClass->prototypePtr()->getDelegate(), objectClass->prototypePtr());
    Atom withBody[2] = { kNullObjectAtom, str("return 1") };
    // Source text is not compiled at run time, so calling Function with a body raises an
    // EvalError.
    const Caught e = caught([&] { functionClass->call(1, withBody); });
    EXPECT_EQ(e.className, "EvalError");
    EXPECT_EQ(e.id, 1066);
}

TEST_F(FunctionObjectTest, CreatorsMakeRealObjects)
{
    BuiltinObjectCreators& creators = BuiltinObjectCreators::instance();
    FunctionObject* f = function(kMethodAnonymous);
    EXPECT_EQ(creators.prototypeOf(f), f->prototypePtr());
    ScriptObject* p = objectClass->newPlainInstance();
    creators.setFunctionPrototype(f, p);
    EXPECT_EQ(f->prototypePtr(), p);
    // A hidden property can still be read by name; it is only left out of enumeration, as the two
    // checks below show.
    creators.setHiddenProperty(p, "constructor", f->toAtom());
    EXPECT_EQ(p->getAtomProperty(str("constructor")), f->toAtom());
    EXPECT_FALSE(p->getPropertyIsEnumerable(str("constructor")));
    EXPECT_EQ(creators.builtinClassObject(top, kBuiltinObject), objectClass);
    EXPECT_EQ(creators.newObject(top)->getDelegate(), objectClass->prototypePtr());
    // A class without native class information gets the default class
    // object, with a plain prototype.
    Traits* t = newClass("Plain", {}, true);
    ScriptObject* made = nullptr;
    {
        // The null argument is the native class information, and the size given is that of a plain
        // ClassClosure, which is the type the default path creates.
        Traits* ct = makeClass(
            "Plain$", classTraits, {}, TraitsKind::Class, nullptr, uint16_t(sizeof(ClassClosure)));
        ct->resolveWithBases(top);
        VTable* cv = VTable::create(gc(), ct, nullptr, top);
        // Only ct and cv are passed on below, so the instance side, t, is reached through this
        // link. It has to be set before the class object is created.
        cv->setIvtable(VTable::create(gc(), t, nullptr, top));
        made = creators.createClassObject(ct, cv);
    }
    // fromObject gives null for an object that is not a class closure, so this confirms the kind
    // before the prototype is read.
    ASSERT_NE(ClassClosure::fromObject(made), nullptr);
    EXPECT_EQ(creators.prototypeOf(made)->getDelegate(), objectClass->prototypePtr());
}

} // namespace
} // namespace tvmplus::builtins_test
