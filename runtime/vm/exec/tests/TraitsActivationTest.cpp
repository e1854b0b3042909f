// runtime/vm/exec/tests/TraitsActivationTest.cpp
//
// Activation Traits of a block's methods receive the compiled initialisers
// that the block's activation table names, once, when the Traits that
// declares the methods is prepared for compiled code.
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

namespace tvmplus {
namespace {

void compiledActivationInit()
{
}

class TraitsActivationTest : public ParserFixture { };

TEST_F(TraitsActivationTest, ActivationsTakeTheirCompiledInitialiser)
{
    // every_trait: method 14 ("helper", a method of the script) needs an
    // activation; method 7 does not.
    const BlockBytes b = testBlock("every_trait");
    constexpr uint32_t kMethods = 16;
    static ActivationInitEntry inits[kMethods];
    static int32_t flags[kMethods];
    for (ActivationInitEntry& e : inits)
        e = { -1, 0, nullptr };
    inits[14] = { 3, 0, &compiledActivationInit };
    inits[7] = { 4, 0, &compiledActivationInit };
    flags[3] = 1; // the initialiser takes the argument vector
    CompiledBlockDescriptor* descriptor = descriptorFor(b.bytes, b.size);
    descriptor->activationInits = inits;
    descriptor->methodFlags = flags;
    descriptor->methodCount = kMethods;
    PoolObject* pool = parse(b.bytes, b.size, descriptor);
    ASSERT_NE(pool, nullptr);

    MethodInfo* helper = pool->getMethodInfo(14);
    Traits* activation = helper->activationTraits();
    ASSERT_NE(activation, nullptr);
    EXPECT_EQ(activation->init(), nullptr);
    Traits* script = pool->getScriptTraits(0);
    script->initActivations(core());
    MethodInfo* init = activation->init();
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->compiledFunction(), &compiledActivationInit);
    EXPECT_TRUE(init->hasFlag(MethodInfo::kInitializer));
    EXPECT_EQ(init->declaringTraits(), activation);
    EXPECT_TRUE(init->furtherFlags() & MethodInfo::kTakesArgumentVector);
    // A second preparation keeps the initialiser.
    script->initActivations(core());
    EXPECT_EQ(activation->init(), init);
    // A method without an activation gets nothing.
    EXPECT_EQ(pool->getMethodInfo(7)->activationTraits(), nullptr);
}

} // namespace
} // namespace tvmplus
