// runtime/vm/exec/tests/InterfaceDispatchTest.cpp
//
// Interface buckets: every method of an eight-method interface (so at least
// two share one of the seven buckets) finds the implementing class's own
// environment, and a subclass finds its override and the environments
// as the subclass's VTable holds them for the inherited methods.
#include <map>

#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TraitsBindingsIterator.h"
#include "runtime/vm/exec/InterfaceDispatch.h"
#include "runtime/vm/exec/tests/CompiledCallFixture.h"

namespace tvmplus::invoke_test {
namespace {

class InterfaceDispatchTest : public CompiledCallFixture {
protected:
    Traits* instanceNamed(const char* name)
    {
        return pool->namedTraitsByName(core()->internStringLatin1(name));
    }

    VTable* resolvedVTable(Traits* t, VTable* base)
    {
        t->resolveWithBases(toplevel);
        VTable* v = VTable::create(gc(), t, base, toplevel);
        const ScopeTraitsChain* chain = ScopeTraitsChain::create(gc(), t, nullptr, nullptr, 0, nullptr, t);
        v->resolve(ScopeChain::create(gc(), v, poolEnv, chain, nullptr, nullptr));
        return v;
    }

    // Interface method name -> its MethodInfo.
    std::map<std::string, MethodInfo*> interfaceMethods(Traits* iface)
    {
        std::map<std::string, MethodInfo*> out;
        TraitsBindingsIterator it(iface);
        const String* name;
        const Namespace* ns;
        Binding b;
        while (it.next(name, ns, b))
            if (bindingKind(b) == kBindMethod)
                out[textOf(name)] = iface->getTraitsBindings()->method(bindingId(b));
        return out;
    }

    // The dispatch id of a public method of t.
    uint32_t slotOf(Traits* t, const std::string& name)
    {
        const Binding b = t->getTraitsBindings()->findBinding(
            core()->internStringLatin1(name.c_str()), core()->publicNamespace());
        return bindingId(b);
    }
};

TEST_F(InterfaceDispatchTest, SharedBucketsAndOverridesFindTheirOwnEnvironments)
{
    Traits* object = instanceNamed("Object");
    Traits* shape = instanceNamed("Shape");
    Traits* square = instanceNamed("Square");
    VTable* objectV = resolvedVTable(object, nullptr);
    VTable* shapeV = resolvedVTable(shape, objectV);
    VTable* squareV = resolvedVTable(square, shapeV);
    const auto methods = interfaceMethods(instanceNamed("IShape"));
    ASSERT_EQ(methods.size(), 8u);

    // Ask the subclass first for half of them, so that some of its buckets
    // are built before the base's and some after.
    for (const auto& [name, method] : methods) {
        SCOPED_TRACE(name);
        if (name < "m4") {
            EXPECT_EQ(interfaceMethodEnv(squareV, method), squareV->methodEnv(slotOf(square, name)));
        }
        EXPECT_EQ(interfaceMethodEnv(shapeV, method), shapeV->methodEnv(slotOf(shape, name)));
        EXPECT_EQ(interfaceMethodEnv(squareV, method), squareV->methodEnv(slotOf(square, name)));
    }
    // The override is the subclass's own method; the others are the base's.
    MethodEnv* override = interfaceMethodEnv(squareV, methods.at("m3"));
    EXPECT_NE(override, interfaceMethodEnv(shapeV, methods.at("m3")));
    EXPECT_NE(override->method(), interfaceMethodEnv(shapeV, methods.at("m3"))->method());
    EXPECT_EQ(interfaceMethodEnv(squareV, methods.at("m0"))->method(),
        interfaceMethodEnv(shapeV, methods.at("m0"))->method());

    // Eight methods in seven buckets: some bucket is a conflict table.
    int tables = 0;
    for (uint32_t b = 0; b < VTable::kInterfaceBucketCount; ++b)
        if (dynamic_cast<InterfaceConflictTable*>(
                reinterpret_cast<VHgc::GCFinalizedObject*>(shapeV->interfaceBucket(b))))
            ++tables;
    EXPECT_GE(tables, 1);
}

} // namespace
} // namespace tvmplus::invoke_test

namespace tvmplus::invoke_test {
namespace {

// The Toplevel's calls by dispatch id reach the method in that VTable slot.
TEST_F(InterfaceDispatchTest, TheToplevelCallsThroughTheVTableSlot)
{
    Traits* object = instanceNamed("Object");
    Traits* shape = instanceNamed("Shape");
    VTable* shapeV = resolvedVTable(shape, resolvedVTable(object, nullptr));
    MethodCallPath* path = vtableMethodCallPath();
    Atom argv[1] = { kUndefinedAtom };
    // The slot's method runs as bytecode and is verified first; its class
    // was never given scope types, so the refusal names that method.
    const auto error = errorOf([&] { path->callMethod(shapeV, slotOf(shape, "m5"), 0, argv); });
    EXPECT_EQ(error.first, 1101);
    EXPECT_NE(error.second.find("m5"), std::string::npos) << error.second;
    EXPECT_EQ(errorOf([&] { path->callMethod(shapeV, 999, 0, argv); }).first, 1107);
}

} // namespace
} // namespace tvmplus::invoke_test
