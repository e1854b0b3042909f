// runtime/vm/exec/tests/CoreServicesTest.cpp
//
// What the core offers its host about running code: captured script frames,
// traces without a debugger, the call-stack top after an out-of-memory
// abort, and which exceptions the debugger hears of.
#include <new>
#include <string>
#include <vector>

#include "runtime/gc/EnterFrame.h"
#include "runtime/vm/core/CoreUnwindGuard.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/StackCapture.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/tests/DebuggerBlockFixture.h"

namespace tvmplus::verifier_test {
namespace {

class CoreServicesTest : public DebuggerBlockFixture {
protected:
    // The trace of what name throws, or "none".
    std::string traceOf(const std::string& name)
    {
        try {
            call(name);
        } catch (const ScriptException& e) {
            StackTrace* trace = e.exception()->stackTrace();
            return trace ? textOf(StackTrace::format(trace, core())) : "none";
        }
        return "no throw";
    }
};

TEST_F(CoreServicesTest, CapturedFramesAreTheScriptOnesInnermostFirst)
{
    MethodInfo* found[4] = {};
    EXPECT_TRUE(hasNoScriptFrames(core()));
    EXPECT_EQ(captureFrames(core(), found, 2), 0);
    {
        CodeContextFrameGuard native(core(), nullptr);
        EXPECT_TRUE(hasNoScriptFrames(core()));
        MethodFrameGuard a(envOf("sourcesA"));
        MethodFrameGuard b(envOf("sourcesB"));
        CodeContextFrameGuard between(core(), nullptr);
        MethodFrameGuard c(envOf("framed"));
        EXPECT_FALSE(hasNoScriptFrames(core()));
        EXPECT_EQ(captureFrames(core(), found, 2), 3);
        EXPECT_EQ(found[0], method("framed"));
        EXPECT_EQ(found[1], method("sourcesB"));
        EXPECT_EQ(found[2], nullptr);
        EXPECT_EQ(captureFrames(core(), found, 4), 3);
        EXPECT_EQ(found[2], method("sourcesA"));
    }
}

// The host's telemetry sampler: while attached the core keeps its call
// stack, and a raised sample request is taken at the next safe point, once.
TEST_F(CoreServicesTest, ATelemetrySamplerTakesARequestedSampleAtTheNextSafePoint)
{
    struct Target final : TvmCore::TelemetrySampleTarget {
        void takeTelemetrySample() override
        {
            ++taken;
            core->clearSampleRequest();
        }
        TvmCore* core = nullptr;
        int taken = 0;
    } target;
    target.core = core();
    const bool keptBefore = core()->keepsCallStack();
    core()->setTelemetrySampler(&target);
    EXPECT_TRUE(core()->keepsCallStack());
    core()->sampleCheck();
    EXPECT_EQ(target.taken, 0);
    core()->requestSample();
    core()->sampleCheck();
    core()->sampleCheck();
    EXPECT_EQ(target.taken, 1);
    core()->setTelemetrySampler(nullptr);
    EXPECT_EQ(core()->keepsCallStack(), keptBefore);
    core()->requestSample();
    core()->sampleCheck(); // nothing attached: the request is only a flag
    EXPECT_EQ(target.taken, 1);
    core()->clearSampleRequest();
}

TEST_F(CoreServicesTest, TracesWithoutADebuggerNeedTheirCompatibilityBit)
{
    core()->setDebugger(nullptr);
    core()->setDefaultCompatibilityBits(TvmCore::compatibilityBitsForVersion(9));
    EXPECT_EQ(traceOf("throwsHere"), "\tat global/throwsHere()");
    core()->setDefaultCompatibilityBits(TvmCore::compatibilityBitsForVersion(6));
    EXPECT_EQ(traceOf("throwsHere"), "none");
}

TEST_F(CoreServicesTest, AnAbortThroughTheGuardRestoresTheCallStackTop)
{
    ASSERT_NE(VHgc::EnterFrame::current(), nullptr);
    CallStackEntry bottom(core(), latin1("bottom"));
    // An entry the abort left linked (its frame was never left).
    alignas(CallStackEntry) static unsigned char lost[sizeof(CallStackEntry)];
    {
        CoreUnwindGuard guard(core());
        EXPECT_EQ(guard.frame(), VHgc::EnterFrame::current());
        new (lost) CallStackEntry(core(), latin1("lost"));
        // What the abort does to the guard on its way out (the other
        // objects of the entry frame, the collector's scope among them,
        // stay as they are).
        guard.unwind();
    }
    EXPECT_EQ(core()->callStackTop(), &bottom);
    // Without an abort the guard changes nothing.
    {
        CoreUnwindGuard guard(core());
        CallStackEntry inner(core(), latin1("inner"));
    }
    EXPECT_EQ(core()->callStackTop(), &bottom);
}

TEST_F(CoreServicesTest, AThrowAnInterpretedHandlerCatchesIsToldOnlyWhenAllAre)
{
    EXPECT_EQ(text(call("catchesOwnThrow")), "\"caught\"");
    EXPECT_TRUE(debugger.notified.empty());
    core()->setPassAllExceptionsToDebugger(1);
    call("catchesOwnThrow");
    EXPECT_EQ(debugger.notified, std::vector<bool> { true });
    core()->setPassAllExceptionsToDebugger(0);
    traceOf("throwsHere");
    EXPECT_EQ(debugger.notified, (std::vector<bool> { true, false }));
}

} // namespace
} // namespace tvmplus::verifier_test
