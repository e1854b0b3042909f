// runtime/builtins/tests/TypeofTest.cpp: the typeof of compiled code on
// real callable objects. Class objects are callable too, yet only
// instances of the Function Traits (function objects and bound methods)
// are "function"; every class object, even Function's own, is "object".
#include <gtest/gtest.h>

#include <string_view>

#include "gen/vmtest/TestBlocks.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/builtins/tests/BuiltinsFixture.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/TqbParser.h"

namespace tvmplus::builtins_test {
namespace {

// Builds function objects, a method closure, class objects and a plain instance, passes each to
// aotTypeof and compares the text that comes back. The fixture decodes a compiled block to get a
// real method and registers a Traits with the core as the function Traits. The test then builds
// its callables on that same Traits, so the registration is in place before a typeof is asked.
constexpr uint32_t kMethodAnonymous = 15; // of the VM tests' "functions" block

class TypeofTest : public BuiltinsFixture {
protected:
    // If no block is named "functions", pool stays null, and the test's opening ASSERT_NE stops it
    // before pool is dereferenced.
    TypeofTest()
    {
        for (const testblocks::TestBlock& b : testblocks::kTestBlocks) {
            if (std::string_view(b.name) == "functions") {
                // Static storage lets the descriptor outlive this constructor, unlike bindings,
                // which ends with the if body. Its two fields are assigned again for each fixture
                // built.
                static CompiledBlockDescriptor descriptor;
                descriptor.block = b.bytes;
                descriptor.blockLength = b.size;
                BlockBindings bindings(&descriptor, nullptr, nullptr, BlockBindings::Bytes::Temporary);
                pool = TqbParser::decodeBlock(core(), b.bytes, b.size, nullptr, nullptr, &bindings, 0);
            }
        }
        functionTraits = sizedClass("Function", object, sizeof(FunctionObject));
        core()->setFunctionTraits(functionTraits);
    }
    // Takes the registration back, so the core does not keep pointing at this fixture's Traits
    // after the test.
    ~TypeofTest() override { core()->setFunctionTraits(nullptr); }

    std::string typeOf(MethodFrame* frame, ScriptObject* o) { return text(aotTypeof(frame, o->toAtom())); }

    PoolObject* pool = nullptr;
    Traits* functionTraits = nullptr;
};

TEST_F(TypeofTest, OnlyFunctionInstancesAreFunctions)
{
    ASSERT_NE(pool, nullptr);
    MethodEnv* env = MethodEnv::create(gc(), pool->getMethodInfo(kMethodAnonymous), nullptr);
    // The guard has to stay in scope to the end of the test: frame comes from it, and the loop
    // over the cases still uses that frame.
    MethodFrameGuard guard(env);
    MethodFrame* frame = guard.frame();

    VTable* functionVTable = VTable::create(gc(), functionTraits, nullptr, top);
    FunctionObject* function = FunctionObject::create(functionVTable, env);
    // The base is functionTraits, so the closure is a function by inheritance, while the function
    // object above has the registered Traits itself.
    Traits* closureTraits = sizedClass("MethodClosure", functionTraits, sizeof(MethodClosure));
    VTable* closureVTable = VTable::create(gc(), closureTraits, nullptr, top);
    // Serves twice: as the receiver bound into the closure and as the plain instance that must
    // answer "object".
    ScriptObject* receiver = objectClass->newPlainInstance();
    MethodClosure* closure = MethodClosure::create(closureVTable, nullptr, env, receiver->toAtom());
    // The class object whose instances are functions is not one itself.
    ClassClosure* functionClass
        = makeClassObject(functionTraits, sizeof(ClassClosure), ClassClosure::createDefaultClassClosure);

    struct Case {
        const char* what;
        ScriptObject* value;
        const char* expected;
    };
    const Case cases[] = {
        { "function object", function, "function" },
        { "method closure", closure, "function" },
        { "plain class object", plainClass("Shape"), "object" },
        { "Object's class object", objectClass, "object" },
        { "Class's class object", classClass, "object" },
        { "Function's class object", functionClass, "object" },
        { "error class object", typeErrorClass, "object" },
        { "plain instance", receiver, "object" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeOf(frame, c.value), c.expected) << c.what;
}

} // namespace
} // namespace tvmplus::builtins_test
