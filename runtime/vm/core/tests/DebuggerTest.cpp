// runtime/vm/core/tests/DebuggerTest.cpp: line and method events, stepping
// and the console trace.
#include <gtest/gtest.h>

#include <string>

#include "runtime/vm/core/tests/DebuggerFixture.h"

namespace tvmplus {
namespace {

using Break = RecordingDebugger::Break;

// Drives a debugger by hand with line and method events and checks the breaks, step bounds and
// console text that result. A test attaches the recorder, opens ScriptFrames to set the call
// depth, and calls debugLine as running script would. Handlers in onBreak choose the next step
// from inside a break, and the recorded { depth, line } pairs show where that step ended. A return
// is played by closing the callee's scope first and then calling returnInto on the caller.
class DebuggerTest : public DebuggerFixture {
protected:
    // A method returning into caller, which was at callerLine: the caller's
    // line reads -1 and the line event repeats it.
    // The console text with the leading millisecond count of each line
    // replaced by "<ms>".
    std::string consoleLines() const
    {
        std::string out;
        bool lineStart = true;
        for (size_t i = 0; i < console.text.size(); ++i) {
            const char c = console.text[i];
            // Digits count as a time stamp only at the start of a line. "417 ROVEDU: LINE    5"
            // becomes "<ms> ROVEDU: LINE    5": the first three digits collapse into one mark and
            // the line number 5 is copied.
            if (lineStart && c >= '0' && c <= '9') {
                // Stops on the last digit of the run, because the loop's own ++i then moves past
                // it.
                while (
                    i + 1 < console.text.size() && console.text[i + 1] >= '0' && console.text[i + 1] <= '9')
                    ++i;
                out += "<ms>";
                lineStart = false;
                continue;
            }
            out += c;
            lineStart = c == '\n';
        }
        return out;
    }

    // The line is set to -1 before the event, since an event that repeats the entry's current line
    // is ignored. The callee's ScriptFrame must be gone by then, so that caller is the top entry
    // again.
    void returnInto(CallStackEntry& caller, int32_t callerLine, Debugger& debugger)
    {
        caller.setLine(-1);
        debugger.debugLine(callerLine);
    }
};

TEST_F(DebuggerTest, StepStates)
{
    RecordingDebugger& debugger = attachDebugger();
    debugger.stepInto();
    EXPECT_TRUE(debugger.isStepping());
    EXPECT_EQ(debugger.stepMinDepth(), -1);
    EXPECT_EQ(debugger.stepMaxDepth(), 0); // no entry

    // Two live frames give a current depth of 2, from which the bounds below follow: stepping into
    // leaves the minimum at -1, stepping over sets both bounds to 2, and stepping out lowers the
    // minimum to 1, the caller's depth.
    ScriptFrame main(core(), env(method("main")));
    ScriptFrame f(core(), env(method("f")));
    debugger.stepInto();
    EXPECT_EQ(debugger.stepMinDepth(), -1);
    EXPECT_EQ(debugger.stepMaxDepth(), 2);
    debugger.stepOver();
    EXPECT_EQ(debugger.stepMinDepth(), 2);
    EXPECT_EQ(debugger.stepMaxDepth(), 2);
    debugger.stepOut();
    EXPECT_EQ(debugger.stepMinDepth(), 1);
    EXPECT_EQ(debugger.stepMaxDepth(), 2);
}

TEST_F(DebuggerTest, StepOverDoesNotStopInCallees)
{
    RecordingDebugger& debugger = attachDebugger();
    ScriptFrame main(core(), env(method("main")));
    debugger.requestBreak = true;
    // This handler stays installed, so each break starts another step over. That is why one
    // requested break leads to three recorded ones.
    debugger.onBreak = [](RecordingDebugger& d) {
        d.requestBreak = false;
        d.stepOver();
    };
    debugger.debugLine(1); // breakpoint
    debugger.debugLine(2); // the step ends on the next line of the frame
    {
        ScriptFrame callee(core(), env(method("f")));
        debugger.debugLine(10);
        debugger.debugLine(11);
    }
    returnInto(main.entry, 2, debugger);
    debugger.debugLine(3);
    EXPECT_EQ(debugger.breaks, (std::vector<Break> { { 1, 1 }, { 1, 2 }, { 1, 3 } }));
}

TEST_F(DebuggerTest, StepOverEndsInTheCallerAfterAReturn)
{
    RecordingDebugger& debugger = attachDebugger();
    ScriptFrame main(core(), env(method("main")));
    debugger.debugLine(1);
    {
        ScriptFrame callee(core(), env(method("f")));
        debugger.requestBreak = true;
        debugger.onBreak = [](RecordingDebugger& d) {
            d.requestBreak = false;
            d.stepOver();
            d.onBreak = nullptr;
        };
        // The step starts at depth 2 and no further line runs there, so it can only end outside
        // the callee.
        debugger.debugLine(10); // breakpoint in the callee, then step over its last line
    }
    returnInto(main.entry, 1, debugger);
    EXPECT_EQ(debugger.breaks, (std::vector<Break> { { 2, 10 }, { 1, 1 } }));
}

TEST_F(DebuggerTest, StepIntoStopsAtTheCalleesFirstLine)
{
    RecordingDebugger& debugger = attachDebugger();
    ScriptFrame main(core(), env(method("main")));
    debugger.requestBreak = true;
    debugger.onBreak = [](RecordingDebugger& d) {
        d.requestBreak = false;
        d.stepInto();
        d.onBreak = nullptr;
    };
    debugger.debugLine(1);
    // The callee's frame is opened after the step was started at depth 1, so the break at { 2, 10
    // } shows that the step follows a call downwards.
    ScriptFrame callee(core(), env(method("f")));
    debugger.debugLine(10);
    EXPECT_EQ(debugger.breaks, (std::vector<Break> { { 1, 1 }, { 2, 10 } }));
    EXPECT_FALSE(debugger.isStepping()); // a break clears the step
}

TEST_F(DebuggerTest, StepOutStopsAtTheReturnIntoTheCaller)
{
    RecordingDebugger& debugger = attachDebugger();
    ScriptFrame main(core(), env(method("main")));
    debugger.debugLine(5);
    {
        ScriptFrame callee(core(), env(method("f")));
        debugger.requestBreak = true;
        debugger.onBreak = [](RecordingDebugger& d) {
            d.requestBreak = false;
            d.stepOut();
            d.onBreak = nullptr;
        };
        debugger.debugLine(10);
        debugger.debugLine(11);
        debugger.debugLine(12);
    }
    returnInto(main.entry, 5, debugger);
    EXPECT_EQ(debugger.breaks, (std::vector<Break> { { 2, 10 }, { 1, 5 } }));
}

// A break that comes while a step runs (a breakpoint in a callee) can hand
// the step back; the step then ends where it would have.
TEST_F(DebuggerTest, ResumedStepContinuesAfterANestedBreak)
{
    RecordingDebugger& debugger = attachDebugger();
    ScriptFrame main(core(), env(method("main")));
    debugger.requestBreak = true;
    debugger.onBreak = [](RecordingDebugger& d) {
        d.requestBreak = false;
        d.stepOver();
        d.onBreak = nullptr;
    };
    debugger.debugLine(1);
    {
        ScriptFrame callee(core(), env(method("f")));
        debugger.requestBreak = true;
        debugger.onBreak = [](RecordingDebugger& d) {
            d.requestBreak = false;
            d.resumeSavedStep();
            d.onBreak = nullptr;
        };
        debugger.debugLine(10);
        // A minimum of 1 is the bound of the step begun in main. A new step over from the callee
        // would have set it to 2.
        EXPECT_EQ(debugger.stepMinDepth(), 1);
        debugger.debugLine(11);
    }
    returnInto(main.entry, 1, debugger);
    debugger.debugLine(2);
    EXPECT_EQ(debugger.breaks, (std::vector<Break> { { 1, 1 }, { 2, 10 }, { 1, 2 } }));
}

TEST_F(DebuggerTest, SameLineTwiceIsTracedAndTestedOnce)
{
    RecordingDebugger& debugger = attachDebugger(3);
    ScriptFrame main(core(), env(method("main")));
    debugger.debugLine(5);
    debugger.debugLine(5);
    EXPECT_EQ(debugger.breakQueries, 1);
    EXPECT_EQ(consoleLines(), "<ms> ROVEDU: LINE    5\t\t ??? \n");

    console.text.clear();
    debugger.setFile(latin1("Main.as"));
    debugger.debugLine(6);
    EXPECT_EQ(consoleLines(), "<ms> ROVEDU: LINE    6\t\t Main.as\n");
    // A return into the frame is neither traced nor asked about.
    console.text.clear();
    returnInto(main.entry, 6, debugger);
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(debugger.breakQueries, 2);
}

TEST_F(DebuggerTest, LineEventsWithoutAFrameDoNothing)
{
    RecordingDebugger& debugger = attachDebugger(3);
    // A break is requested on purpose, so the empty list shows that the missing frame alone holds
    // it back.
    debugger.requestBreak = true;
    debugger.debugLine(1);
    debugger.setFile(latin1("x.as"));
    EXPECT_TRUE(debugger.breaks.empty());
    EXPECT_EQ(console.text, "");
}

TEST_F(DebuggerTest, TraceLevels)
{
    // Level 1: methods only; level 2 and below write no lines.
    RecordingDebugger& debugger = attachDebugger(1);
    ScriptFrame main(core(), env(method("Main/run")));
    debugger.debugMethod(main.entry.env());
    debugger.debugLine(3);
    EXPECT_EQ(consoleLines(), "<ms> ROVEDU: MTHD Main/run ()\n");

    console.text.clear();
    debugger.traceMethod(method(""), 0);
    EXPECT_EQ(consoleLines(), "<ms> ROVEDU: MTHD <unknown> ()\n");

    console.text.clear();
    // This replaces the level 1 debugger, whose reference is no longer valid from here on. The
    // frame opened earlier stays linked and serves the new one.
    RecordingDebugger& silent = attachDebugger(0);
    silent.debugMethod(main.entry.env());
    silent.debugLine(4);
    EXPECT_EQ(console.text, "");
}

TEST_F(DebuggerTest, NativeMethodsSkipTheEntryHook)
{
    RecordingDebugger& debugger = attachDebugger();
    MethodEnv* bytecode = env(method("bytecode"));
    MethodEnv* native = env(method("native", MethodInfo::kNative));
    // Carries the native flag as well, yet is reported on entry: the ahead-of-time flag makes the
    // difference between it and the plain native method.
    MethodEnv* compiled = env(method("compiled", MethodInfo::kNative, MethodInfo::kCompiledAheadOfTime));
    debugger.debugMethod(bytecode);
    debugger.debugMethod(native);
    debugger.debugMethod(compiled);
    EXPECT_EQ(debugger.entered, (std::vector<MethodEnv*> { bytecode, compiled }));
}

} // namespace
} // namespace tvmplus
