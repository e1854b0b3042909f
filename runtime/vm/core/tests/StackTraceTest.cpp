// runtime/vm/core/tests/StackTraceTest.cpp: call-stack entries and the text
// of stack traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/tests/DebuggerFixture.h"

namespace tvmplus {
namespace {

class StackTraceTest : public DebuggerFixture {
protected:
    std::string formatted(StackTrace* trace) { return textOf(StackTrace::format(trace, core())); }
};

TEST_F(StackTraceTest, EntriesLinkAndUnlinkInOrder)
{
    EXPECT_EQ(core()->callStackTop(), nullptr);
    {
        CallStackEntry outer(core(), latin1("[verify]"));
        EXPECT_EQ(outer.depth(), 1);
        EXPECT_EQ(core()->callStackTop(), &outer);
        {
            ScriptFrame inner(core(), env(method("f")));
            EXPECT_EQ(inner.entry.depth(), 2);
            EXPECT_EQ(inner.entry.caller(), &outer);
            EXPECT_EQ(core()->callStackTop(), &inner.entry);
        }
        EXPECT_EQ(core()->callStackTop(), &outer);
        CallStackEntry unnamed(core(), nullptr); // not linked until it enters a method
        EXPECT_FALSE(unnamed.isLinked());
        EXPECT_EQ(core()->callStackTop(), &outer);
    }
    EXPECT_EQ(core()->callStackTop(), nullptr);
}

TEST_F(StackTraceTest, EntriesUnlinkWhenAnExceptionUnwinds)
{
    CallStackEntry bottom(core(), latin1("[bottom]"));
    try {
        ScriptFrame a(core(), env(method("a")));
        ScriptFrame b(core(), env(method("b")));
        core()->throwAtom(kUndefinedAtom);
    } catch (const ScriptException&) {
    }
    EXPECT_EQ(core()->callStackTop(), &bottom);
}

TEST_F(StackTraceTest, FakeFrameOnlyNamesAMethod)
{
    MethodInfo* m = method("shown");
    CallStackEntry entry(core(), latin1("[native]"));
    entry.setLine(4);
    entry.initFakeFrame(m);
    EXPECT_FALSE(entry.isLinked());
    EXPECT_EQ(entry.method(), m);
    EXPECT_EQ(entry.line(), 0);
    EXPECT_EQ(entry.name(), nullptr);
    EXPECT_EQ(core()->callStackTop(), nullptr);
}

TEST_F(StackTraceTest, CaptureTakesEveryEntryInnermostFirst)
{
    EXPECT_EQ(core()->newStackTrace(), nullptr);
    MethodInfo* run = method("Main/run");
    ScriptFrame main(core(), env(run));
    main.entry.setLine(12);
    main.entry.setFileName(latin1("/src;Main.as"));
    CallStackEntry native(core(), latin1("[verify]"));

    StackTrace* trace = core()->newStackTrace();
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(trace->count(), 2);
    EXPECT_EQ(trace->frame(0).method, StackTrace::kUnusableFrame);
    EXPECT_EQ(textOf(trace->frame(0).fileName), "[verify]");
    EXPECT_EQ(trace->frame(1).method, run);
    EXPECT_EQ(trace->frame(1).line, 12);
    // The native activity is left out of the text.
    EXPECT_EQ(formatted(trace), "\tat Main/run()[/src/Main.as:12]");
}

TEST_F(StackTraceTest, FileNamesTakeTheSeparatorOfThePath)
{
    struct Case {
        const char* fileName;
        const char* expected;
    };
    const Case kCases[] = {
        { "C:\\dev\\src;com\\app;Main.as", "C:\\dev\\src\\com\\app\\Main.as" },
        { "/home/dev/src;com/app;Main.as", "/home/dev/src/com/app/Main.as" },
        { "/src/;;Main.as", "/src/Main.as" },
        { "C:\\src\\;Main.as", "C:\\src\\Main.as" },
        { "com;app;Main.as", "com/app/Main.as" },
        { "Main.as", "Main.as" },
        { "a;;b", "a/b" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fileName);
        StackTrace* trace = StackTrace::create(gc(), 1);
        trace->setFrame(0, method("f"), 3, latin1(c.fileName));
        EXPECT_EQ(formatted(trace), std::string("\tat f()[") + c.expected + ":3]");
    }
}

TEST_F(StackTraceTest, FramesWithoutFileOrNameAndSkippedFrames)
{
    StackTrace* trace = StackTrace::create(gc(), 5);
    trace->setFrame(0, nullptr, 0, nullptr);
    trace->setFrame(1, method("first"), 9, nullptr);
    trace->setFrame(2, StackTrace::kUnusableFrame, 0, latin1("[native]"));
    trace->setFrame(3, method(nullptr), 2, latin1("x.as"));
    trace->setFrame(4, method("last"), -1, latin1("y.as"));
    EXPECT_EQ(formatted(trace), "\tat first()\n\tat ?()[x.as:2]\n\tat last()[y.as:-1]");
}

TEST_F(StackTraceTest, TextShowsAtMostSixtyFourFramesAndIsKept)
{
    StackTrace* trace = StackTrace::create(gc(), 70);
    for (int32_t i = 0; i < 70; ++i)
        trace->setFrame(i, method(("m" + std::to_string(i)).c_str()), i, nullptr);
    String* text = StackTrace::format(trace, core());
    const std::string s = textOf(text);
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 63);
    EXPECT_NE(s.find("\tat m63()"), std::string::npos);
    EXPECT_EQ(s.find("m64"), std::string::npos);
    EXPECT_EQ(StackTrace::format(trace, core()), text);

    EXPECT_EQ(textOf(StackTrace::format(StackTrace::create(gc(), 0), core())), "");
}

} // namespace
} // namespace tvmplus
