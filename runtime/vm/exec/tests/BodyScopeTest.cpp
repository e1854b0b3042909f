// runtime/vm/exec/tests/BodyScopeTest.cpp: a hand-written body over the
// facade, as a body author writes one.
#include <gtest/gtest.h>

#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/tests/AccessFixture.h"

namespace tvmplus::access_test {
namespace {

// public function bump(by:int):int: count += by, then run(); a call of a
// property that is no function is caught and answered as -1.
int32_t Derived_bump(ScriptObject* self, int32_t by, MethodEnv* env)
{
    BodyScope s(env);
    const Atom me = self->toAtom();
    s.set(me, "count", s.get<int32_t>(me, "count") + by);
    if (s.call(me, "run", { s.atom(by) }) != me)
        return -2;
    if (s.tryCatch([&] { s.call(me, "count"); }) != kUndefinedAtom)
        return -1;
    return s.get<int32_t>(me, "count");
}

using BodyScopeTest = AccessFixture;

TEST_F(BodyScopeTest, BodyReadsWritesCallsAndCatchesByName)
{
    ScriptObject* self = atomPointer<ScriptObject>(object(derivedVTable));
    const Multiname count = publicName("count");
    aotSetProperty(frame(), &count, self->toAtom(), intToAtom(2));

    MethodFrame* before = core()->currentMethodFrame();
    EXPECT_EQ(Derived_bump(self, 3, running), -1);
    EXPECT_EQ(core()->currentMethodFrame(), before);
    EXPECT_EQ(aotGetProperty(frame(), &count, self->toAtom()), intToAtom(5));
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_EQ(manager.calls[0].env, derivedVTable->methodEnv(dispatchId(derived, "run")));
    EXPECT_EQ(manager.calls[0].argc, 1);
}

TEST_F(BodyScopeTest, ConversionsAndUncaughtErrorsAreTheScriptOnes)
{
    BodyScope s(running);
    EXPECT_EQ(s.to<int32_t>(s.atom(7.9)), 7);
    EXPECT_EQ(s.to<uint32_t>(s.atom(-1)), 4294967295u);
    EXPECT_TRUE(s.to<bool>(s.atom("x")));
    EXPECT_EQ(textOf(s.to<String*>(s.atom(2.5))), "2.5");
    EXPECT_EQ(raised([&] { s.get(kNullObjectAtom, "count"); }).id, 1009);
    EXPECT_EQ(raised([&] { s.construct(s.atom(3)); }).id, 1007);
}

} // namespace
} // namespace tvmplus::access_test
