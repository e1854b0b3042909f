// runtime/vm/exec/tests/AotActivationTest.cpp
//
// Activation objects made by compiled code: each is an object of the
// method's activation Traits, and its initialiser runs once per object with
// the object as receiver. A compiled initialiser named by the block's
// activation table has its environment registered in the pool's table at
// the index the entry gives.
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/AotCreation.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/tests/CompiledCallFixture.h"

namespace tvmplus::invoke_test {
namespace {

// A function of the block that needs an activation; the table gives it a
// compiled initialiser whose own method index is kInitIndex (that of an
// interface method, which never has an environment of its own).
constexpr uint32_t kCounter = 43;
constexpr uint32_t kInitIndex = 19;

struct InitRuns {
    int count = 0;
    ScriptObject* receiver = nullptr;
};
InitRuns gInitRuns;

// Compiled code takes an object receiver as its pointer.
void counterInit(ScriptObject* self, MethodEnv*)
{
    ++gInitRuns.count;
    gInitRuns.receiver = self;
}

uintptr_t invokeCounterInit(MethodEnv* env, int32_t, uint64_t* c)
{
    using Body = decltype(&counterInit);
    reinterpret_cast<Body>(compiledEntryOf(env))(cellAs<ScriptObject*>(c), env);
    return uintptr_t(kUndefinedAtom);
}

// Activations are real objects, whose VTable and Traits the test reads.
class RealInstances final : public ObjectCreators {
public:
    ScriptObject* createInstance(VTable* vtable, ScriptObject* delegate) override
    {
        return ScriptObject::create(vtable, delegate);
    }
    VTable* vtableOf(ScriptObject* o) override { return o->vtable(); }
};

class AotActivationTest : public CompiledCallFixture {
protected:
    AotActivationTest()
    {
        gInitRuns = InitRuns();
        ObjectCreators::install(&creators);
        static ActivationInitEntry inits[kTableSize];
        for (ActivationInitEntry& e : inits)
            e = { -1, 0, nullptr };
        inits[kCounter] = { int32_t(kInitIndex), 0, procOf(&counterInit) };
        descriptor()->activationInits = inits;
        invokers()[kInitIndex] = thunkOf(&invokeCounterInit);
    }
    ~AotActivationTest() override
    {
        descriptor()->activationInits = nullptr;
        invokers()[kInitIndex] = nullptr;
        ObjectCreators::install(nullptr);
    }
    CompiledBlockDescriptor* descriptor() { return const_cast<CompiledBlockDescriptor*>(pool->descriptor()); }
    NativeThunk* invokers() { return const_cast<NativeThunk*>(descriptor()->compiledInvokers); }

    // The environment of the script's method index, its activation given
    // the method's scope as the script's set-up gives it.
    MethodEnv* scriptMethodEnv(uint32_t index)
    {
        Traits* script = pool->getScriptTraits(0);
        if (!script->declaringScope())
            script->setDeclaringScope(types);
        MethodInfo* method = pool->getMethodInfo(index);
        MethodEnv* env = MethodEnv::create(gc(), method, scope);
        Traits* activation = method->activationTraits();
        if (activation && !activation->declaringScope()) {
            const ScopeTraitsChain* own = ScopeTraitsChain::create(
                gc(), activation, method->declaringScope(), nullptr, 0, nullptr, activation);
            activation->setDeclaringScope(own);
            method->setActivationScope(own);
        }
        return env;
    }
    RealInstances creators;
};

TEST_F(AotActivationTest, CompiledInitialiserRunsOncePerActivationAndIsRegistered)
{
    // The script's preparation installs the table's initialiser.
    pool->getScriptTraits(0)->initActivations(core());
    MethodEnv* env = scriptMethodEnv(kCounter);
    Traits* activationTraits = env->method()->activationTraits();
    ASSERT_NE(activationTraits, nullptr);

    ScriptObject* first = aotNewActivation(env);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->traits(), activationTraits);
    EXPECT_EQ(gInitRuns.count, 1);
    EXPECT_EQ(gInitRuns.receiver, first);
    MethodEnv* init = first->vtable()->init();
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->method()->compiledFunction(), procOf(&counterInit));
    EXPECT_EQ(poolEnv->methodEnv(kInitIndex), init);

    // Each activation is new and initialised once; the registration stays.
    ScriptObject* second = aotNewActivation(env);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(gInitRuns.count, 2);
    EXPECT_EQ(gInitRuns.receiver, second);
    EXPECT_EQ(poolEnv->methodEnv(kInitIndex), init);
}

// A method without an activation has no activation object.
TEST_F(AotActivationTest, MethodWithoutActivationMakesNone)
{
    EXPECT_EQ(aotNewActivation(envOf(kSum9)), nullptr);
}

} // namespace
} // namespace tvmplus::invoke_test
