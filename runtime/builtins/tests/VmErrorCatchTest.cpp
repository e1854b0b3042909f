// runtime/builtins/tests/VmErrorCatchTest.cpp: errors that the VM's own
// layers raise (method environments, entry points of compiled code,
// coercions, traits, namespaces) reach a script catch clause as instances
// of their error classes, with errorID and the "Error #..." message.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/builtins/tests/BuiltinsFixture.h"
#include "runtime/vm/core/BuiltinTypeCoercion.h"
#include "runtime/vm/core/NamespaceOperations.h"
#include "runtime/vm/core/TraitRecordReader.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/DomainMemory.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"

namespace tvmplus::builtins_test {
namespace {

class VmErrorCatchTest : public BuiltinsFixture {
protected:
    VmErrorCatchTest()
    {
        // Widget.draw(a:int): one required parameter.
        widget = newClass("Widget", { { .kind = kTraitMethod, .name = "draw", .params = { "int" } } });
        draw = method(methodsMade() - 1);
        if (!draw->declaringTraits())
            draw->makeMethodOf(widget);
        VTable* vtable = vtableFor(widget);
        const ScopeTraitsChain* types
            = ScopeTraitsChain::create(gc(), widget, nullptr, nullptr, 0, nullptr, nullptr);
        ScopeChain* scope = ScopeChain::create(
            gc(), vtable, PoolEnv::create(gc(), pool(), nullptr), types, nullptr, nullptr);
        env = MethodEnv::create(gc(), draw, scope);
    }

    Traits* widget = nullptr;
    MethodInfo* draw = nullptr;
    MethodEnv* env = nullptr;
};

// Each error is raised inside a hand-written body's try and caught there,
// as a compiled catch clause would catch it.
TEST_F(VmErrorCatchTest, VmErrorsAreCaughtAsInstancesOfTheirClasses)
{
    ASSERT_EQ(env->toplevel(), top);
    Traits* base = newClass("Base", { { .kind = kTraitMethod, .name = "f" } });
    Traits* sub = makeClass("Sub", base, { { .kind = kTraitMethod, .name = "f" } }); // override omitted
    struct Case {
        const char* what;
        std::function<void()> raise;
        const char* className;
        int32_t id;
        const char* message; // null: only the "Error #<id>: " start is checked
    };
    const Case cases[] = {
        { "argument count", [&] { env->argcError(3); }, "ArgumentError", 1063, nullptr },
        { "entry-point coercion", [&] { coerceToClassType(core(), intToAtom(12), widget); }, "TypeError",
            1034, "Error #1034: Type Coercion failed: cannot convert 12 to Widget." },
        { "argument coercion", [&] { coerceToBuiltinType(core(), intToAtom(12), widget, top); }, "TypeError",
            1034, "Error #1034: Type Coercion failed: cannot convert 12 to Widget." },
        { "domain memory", [&] { domainMemoryRangeError(env); }, "RangeError", 1506,
            "Error #1506: The specified range is invalid." },
        { "corrupt block", [&] { aotThrowVerifyError(env); }, "VerifyError", 1107, nullptr },
        { "traits build", [&] { sub->resolveWithBases(top); }, "VerifyError", 1053, nullptr },
        { "namespace prefix",
            [&] {
                const Atom args[] = { str("p"), str("") };
                NamespaceOperations::construct(core(), top, 2, args);
            },
            "TypeError", 1098, "Error #1098: Illegal prefix p for no namespace." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodyScope scope(env);
        const Atom thrown = scope.tryCatch(c.raise);
        EXPECT_EQ(core()->currentMethodFrame(), scope.frame()) << "the catch restores the body's frame";
        const Caught e = describe(thrown);
        EXPECT_EQ(e.className, c.className);
        EXPECT_EQ(e.id, c.id);
        const std::string start = "Error #" + std::to_string(c.id) + ": ";
        EXPECT_EQ(e.message.substr(0, start.size()), start) << e.message;
        if (c.message) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

// 1063 names the method, the required count and the count given.
TEST_F(VmErrorCatchTest, ArgumentCountErrorCarriesItsCounts)
{
    const Caught e = caught([&] { env->argcError(3); });
    EXPECT_EQ(e.className, "ArgumentError");
    EXPECT_EQ(e.id, 1063);
    const std::string tail = ". Expected 1, got 3.";
    ASSERT_GE(e.message.size(), tail.size()) << e.message;
    EXPECT_EQ(e.message.substr(e.message.size() - tail.size()), tail) << e.message;
}

} // namespace
} // namespace tvmplus::builtins_test
